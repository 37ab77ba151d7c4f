/*
 * Turns the bytes of a release manifest into a checked ReleaseManifest and decides whether it
 * offers an update. parse_release_manifest takes the fields one after another and stops at the
 * first bad one, so a caller gets a complete manifest or an error, never a partial one.
 * release_for then compares versions first and asks for a package only when the release is newer.
 */
#include "updater/feed_manifest.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>

#include "util/strict_json.hpp"

namespace vantrel {
namespace {

// Optional text: absent and null are the same.
Result<std::optional<std::string>> optional_text(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail(fmt::format("`{}` is not a string", key));
  return std::optional<std::string>(it->get<std::string>());
}

// Builds on optional_text, so null counts as missing, and a value of the wrong type keeps that
// function's error.
Result<std::string> required_text(const Json& object, std::string_view key) {
  auto text = optional_text(object, key);
  if (!text) return std::move(text).take_error();
  if (!*text) return fail(fmt::format("`{}` is missing", key));
  // An empty download address or signature is no package: taken, it failed only at the download.
  if ((*text)->empty()) return fail(fmt::format("`{}` is empty", key));
  return std::move(**text);
}

bool digits(std::string_view text, size_t at, size_t count, int& out) {
  if (at + count > text.size()) return false;
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + count, out);
  return ec == std::errc() && end == text.data() + at + count;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int m, int d) {
  // Counts years from March, which puts the leap day at the end of the year. For 1970-01-01 this
  // gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years need the shift to round down: January of
  // year 0 gives y -1, era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The days before a month counted from March: April is month 1, and (153 + 2) / 5 is 31, the
  // length of March.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, as it indexes the table; the caller tests that first. 2000 is a leap
// year, 1900 is not.
int days_in_month(int y, int m) {
  static constexpr std::array<int, 12> k_days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : k_days[static_cast<size_t>(m - 1)];
}

}  // namespace

Result<int64_t> parse_rfc3339_seconds(std::string_view text) {
  auto bad = [&] { return fail(fmt::format("`pub_date` {} is not an RFC 3339 date and time", text)); };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The shortest valid text has 20 characters, 19 for date and time plus "Z". digits checks its
  // own bounds, but the direct indexing after the size test relies on it, as does text[19] below.
  if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, month) ||
      text[7] != '-' || !digits(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(text, 11, 2, hour) ||
      text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
    return bad();
  // Second 60 admits a leap second, which counts as the first second of the next minute.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60)
    return bad();
  size_t at = 19;
  // The fraction needs at least one digit and is then dropped. If the text ends there, the zone is
  // empty and is refused below.
  if (text[at] == '.') {
    size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return bad();
  }
  int64_t offset = 0;
  std::string_view zone = text.substr(at);
  if (zone == "Z" || zone == "z") {
    offset = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    int oh = 0, om = 0;
    if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59) return bad();
    // The offset is local time minus UTC, so it is subtracted at the end:
    // 2025-01-02T03:04:05+01:00 has offset 3600 and gives 1735783445, which is 02:04:05 UTC.
    offset = (oh * 60 + om) * 60 * (zone[0] == '-' ? -1 : 1);
  } else {
    return bad();
  }
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

Result<ReleaseManifest> parse_release_manifest(std::string_view bytes) {
  auto parsed = parse_strict_json(bytes, {.max_depth = 16});
  if (!parsed) return fail(fmt::format("the release manifest is not JSON: {}", parsed.error()));
  const Json& root = *parsed;
  if (!root.is_object()) return fail("the release manifest is not an object");

  ReleaseManifest manifest;
  auto version = required_text(root, "version");
  if (!version) return std::move(version).take_error();
  // Parsed only as a check: the manifest keeps the text as written, and release_for parses it
  // again.
  if (auto semver = SemVer::parse(*version); !semver)
    return fail(fmt::format("the release version {} does not parse: {}", *version, semver.error()));
  manifest.version = std::move(*version);

  auto notes = optional_text(root, "notes");
  if (!notes) return std::move(notes).take_error();
  manifest.notes = std::move(*notes);

  auto date = optional_text(root, "pub_date");
  if (!date) return std::move(date).take_error();
  if (*date) {
    auto seconds = parse_rfc3339_seconds(**date);
    if (!seconds) return std::move(seconds).take_error();
    manifest.published_at = *seconds;
  }

  auto platforms = root.find("platforms");
  if (platforms == root.end() || !platforms->is_object()) return fail("`platforms` is not an object");
  auto entry = platforms->find(k_feed_platform);
  // A missing entry is no error here; package stays empty, and release_for reports it only for a
  // newer release.
  if (entry != platforms->end()) {
    if (!entry->is_object()) return fail(fmt::format("the {} entry is not an object", k_feed_platform));
    auto url = required_text(*entry, "url");
    if (!url) return std::move(url).take_error();
    auto signature = required_text(*entry, "signature");
    if (!signature) return std::move(signature).take_error();
    manifest.package = PlatformPackage{std::move(*url), std::move(*signature)};
  }
  return manifest;
}

CheckOutcome release_for(const ReleaseManifest& manifest, const SemVer& running,
                         std::string_view running_text) {
  auto offered = SemVer::parse(manifest.version);
  // After parse_release_manifest the version does parse; for a manifest built otherwise, an
  // unreadable one counts as nothing newer.
  if (!offered || compare_precedence(*offered, running) != std::strong_ordering::greater)
    return NoNewerRelease{};
  if (!manifest.package)
    return FeedFailure{FeedFailureKind::no_platform,
                       fmt::format("the release manifest has no {} entry", k_feed_platform), {}, {}};
  return ReleaseRecord{manifest.version,      std::string(running_text), manifest.notes,
                       manifest.published_at, manifest.package->url,     manifest.package->signature};
}

}  // namespace vantrel
