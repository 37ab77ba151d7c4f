/*
 * Parses version text into numbers and identifiers, prints it back and orders two versions.
 * Parsing peels the text from the right: build metadata first, then the pre-release, and what
 * remains must be three numbers. The ordering relies on the forms parsing lets through, above all
 * on numeric identifiers without leading zeros.
 */
#include "util/semver.hpp"

#include <fmt/format.h>

#include <charconv>

namespace vantrel {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Digits are checked first because from_chars would accept a prefix such as the 1 of 1x; after
// that it can fail only on overflow, as 18446744073709551616 does.
Result<uint64_t> numeric(std::string_view s, std::string_view what) {
  if (!all_digits(s)) return fail(fmt::format("invalid {} number", what));
  if (s.size() > 1 && s[0] == '0') return fail(fmt::format("leading zero in {} number", what));
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size())
    return fail(fmt::format("{} number is too large", what));
  return v;
}

// Keeps empty pieces: "1..2" gives "1", "" and "2", and an empty text gives one empty piece, so
// the callers' checks refuse stray dots.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t dot = s.find('.', start);
    out.push_back(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // Build metadata goes first because it may contain dashes: in 1.0.0+a-b the dash must not start
  // a pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    std::string_view build = core.substr(plus + 1);
    for (auto id : split_dots(build))
      if (!identifier_chars(id)) return fail("invalid build metadata");
    v.build = std::string(build);
    core = core.substr(0, plus);
  }
  // Only the first dash separates; 1.0.0-a-b has the single identifier a-b.
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    std::string_view pre = core.substr(dash + 1);
    for (auto id : split_dots(pre)) {
      if (!identifier_chars(id)) return fail("invalid pre-release");
      if (all_digits(id) && id.size() > 1 && id[0] == '0') return fail("leading zero in pre-release");
      v.pre.emplace_back(id);
    }
    core = core.substr(0, dash);
  }
  auto parts = split_dots(core);
  if (parts.size() != 3) return fail("expected major.minor.patch");
  auto major = numeric(parts[0], "major");
  if (!major) return std::move(major).take_error();
  auto minor = numeric(parts[1], "minor");
  if (!minor) return std::move(minor).take_error();
  auto patch = numeric(parts[2], "patch");
  if (!patch) return std::move(patch).take_error();
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string SemVer::text() const {
  std::string out = fmt::format("{}.{}.{}", major, minor, patch);
  for (size_t i = 0; i < pre.size(); ++i) out += (i == 0 ? "-" : ".") + pre[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre.empty() && b.pre.empty()) return std::strong_ordering::equal;
  if (a.pre.empty()) return std::strong_ordering::greater;
  if (b.pre.empty()) return std::strong_ordering::less;
  for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto& x = a.pre[i];
    const auto& y = b.pre[i];
    bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // Comparing length and then text gives numeric order without overflow, given no leading
      // zeros: 9 sorts before 10 because it is shorter.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // With all shared identifiers equal, the longer list is greater: alpha sorts before alpha.1.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace vantrel
