/*
 * Signed releases are served from a loopback server, and the feed backend's check and download run
 * against them, with one thing wrong in most cases. A Feed describes what is served, serve() signs
 * and publishes it and answers the manifest address, and run() turns check and download into one
 * line of text to compare. The later tests build a release record themselves to look at progress,
 * cut connections, cancelling and size limits alone. The last ones pin the default limits and the
 * redirect rules.
 */
#include "updater/feed_backend.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "feed_support/feed_fixture.hpp"

namespace vantrel {
namespace {

using namespace testing_support;

// The parts are separated by tabs. The version part must name the release that the manifest
// offers, or the download is refused.
constexpr std::string_view k_comment = "timestamp:1700000000\tfile:Vantrel.AppImage\tversion:0.3.19";

// What one case serves; each field starts as a valid release of 0.3.19.
struct Feed {
  std::string version = "0.3.19";
  // Braces are needed: a string is not made from a string_view by plain assignment in a member
  // initializer.
  std::string comment{k_comment};
  Algorithm algorithm = Algorithm::prehashed;
  std::vector<uint8_t> package = package_bytes(64 * 1024);
  // Left unset, the signed bytes themselves are served.
  std::optional<std::vector<uint8_t>> served;  // differs from what was signed
  const TestKey* signer = nullptr;             // the trusted key unless set
  std::optional<std::array<uint8_t, 8>> claimed_id;
  std::function<std::string(std::string)> edit_signature_file;
  std::optional<std::string> signature;  // replaces the Base64 value
  bool linux_entry = true;
  std::optional<std::string> manifest_text;
  std::optional<std::string> manifest_url;
  std::optional<std::string> package_url;
};

class FeedCases : public FeedFixture {
 protected:
  // Serves the case under names of its own; answers the endpoint.
  std::string serve(const Feed& feed, const std::string& name) {
    // File names come from the case's name, so cases on one server do not overwrite each other:
    // "case3" gives case3.AppImage and case3.json.
    const std::string package_name = name + ".AppImage";
    server().put(package_name, feed.served.value_or(feed.package));
    // The signature is made over feed.package even when other bytes are served; that difference is
    // what a changed download looks like to the backend.
    std::string file = sign_file(feed.signer ? *feed.signer : key(), feed.package, feed.comment,
                                 feed.algorithm, feed.claimed_id ? &*feed.claimed_id : nullptr);
    // The edit works on the readable signature file, before Base64. The signature field instead
    // replaces the encoded value, so a case can break either layer.
    if (feed.edit_signature_file) file = feed.edit_signature_file(file);
    nlohmann::ordered_json manifest{{"version", feed.version},
                                    {"notes", "Fixes"},
                                    {"pub_date", "2025-01-02T03:04:05Z"},
                                    {"platforms", nlohmann::ordered_json::object()}};
    // Without the entry, "platforms" stays an empty object: the manifest is still valid but offers
    // nothing for Linux.
    if (feed.linux_entry) {
      manifest["platforms"]["linux-x86_64"] = {
          {"url", feed.package_url.value_or(server().url("/files/" + package_name))},
          {"signature", feed.signature.value_or(base64(file))}};
    }
    // A given text replaces the whole manifest, so the other manifest fields then have no effect.
    // The package has been published all the same.
    server().put(name + ".json", feed.manifest_text.value_or(manifest.dump()));
    return feed.manifest_url.value_or(server().url("/files/" + name + ".json"));
  }

  // "check: up to date", "check: <kind>: <message>", "download: ok",
  // "download: <kind>: <message>".
  std::string run(const Feed& feed, const std::string& name) {
    auto backend = make_backend();
    CheckOutcome checked = backend->check({serve(feed, name)});
    if (std::holds_alternative<NoNewerRelease>(checked)) return "check: up to date";
    if (const auto* failure = std::get_if<FeedFailure>(&checked)) {
      auto error = update_error_message(*failure);
      return fmt::format("check: {}: {}", error_kind_text(error.kind), error.message);
    }
    const auto& release = std::get<ReleaseRecord>(checked);
    // These are EXPECT and not ASSERT because a fatal assertion can only stand in a function that
    // returns void, and this one returns the text.
    EXPECT_EQ(release.version, feed.version);
    EXPECT_EQ(release.current_version, "0.3.18");
    EXPECT_EQ(release.notes, "Fixes");
    // The publication time in Unix seconds, read as UTC: midnight of that day is 1735776000, and 3
    // * 3600 + 4 * 60 + 5 = 11045 seconds are added.
    EXPECT_EQ(release.published_at, 1735787045);
    // The progress is thrown away, and the empty stop token can never ask for a stop, so a case
    // cannot end as cancelled through the test itself.
    DownloadOutcome got = backend->download(release, [](uint64_t, std::optional<uint64_t>) {}, {});
    if (const auto* failure = std::get_if<FeedFailure>(&got)) {
      auto error = update_error_message(*failure);
      return fmt::format("download: {}: {}", error_kind_text(error.kind), error.message);
    }
    // The package is compared with what was served, so an accepted download must also hand over
    // exactly those bytes.
    if (const auto* package = std::get_if<Package>(&got))
      return *package == feed.served.value_or(feed.package) ? "download: ok" : "download: other bytes";
    return "download: cancelled";
  }
};

TEST_F(FeedCases, EachFeedAndSignatureCaseIsAcceptedOrRefusedAsItShould) {
  // The stranger keeps an id of its own and is told apart by that. The impostor passes the id
  // comparison and can only fail at the signature check, which gives the other message.
  TestKey stranger = TestKey::generate();
  TestKey impostor = TestKey::generate();
  impostor.id = key().id;  // same id, another key
  boost::asio::io_context io;
  // This socket listens through the whole test but nothing is accepted until the end. A connection
  // attempt would wait in its queue and show up there.
  boost::asio::ip::tcp::acceptor plain(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const std::string plain_url = "http://127.0.0.1:" + std::to_string(plain.local_endpoint().port()) + "/p";

  struct Case {
    const char* name;
    std::function<void(Feed&)> arrange;
    const char* outcome;   // the start of the outcome text
    const char* fragment;  // and a part of it
  };
  // The altered field decides where a case ends: a bad manifest or manifest address already fails
  // in check, while a bad package, signature or package address passes check and fails in
  // download.
  const Case cases[] = {
      {"valid ED", [](Feed&) {}, "download: ok", ""},
      {"valid Ed", [](Feed& f) { f.algorithm = Algorithm::legacy; }, "download: ok", ""},
      {"a flipped package byte", [](Feed& f) { f.served = f.package; (*f.served)[1000] ^= 0x10; },
       "download: signature", "(the package's signature does not verify)"},
      {"another key id", [&](Feed& f) { f.signer = &stranger; },
       "download: signature", "signed with key"},
      {"same id with another key", [&](Feed& f) { f.signer = &impostor; },
       "download: signature", "does not verify"},
      {"an edited trusted comment",
       [](Feed& f) {
         // The number 14 is the length of "version:0.3.19", and the new text is just as long. The
         // signature over the comment was made before the edit, so it no longer fits, while the
         // package's own signature does.
         f.edit_signature_file = [](std::string s) {
           return s.replace(s.find("version:0.3.19"), 14, "version:0.3.20");
         };
       },
       "download: signature", "(the trusted comment's signature does not verify)"},
      {"no version in the trusted comment", [](Feed& f) { f.comment = "timestamp:1700000000"; },
       "download: signature", "(the signature names no version)"},
      {"another version in the trusted comment", [](Feed& f) { f.comment = "version:0.3.20"; },
       "download: signature", "(the signature names version 0.3.20, not 0.3.19)"},
      {"a signature that is not Base64", [](Feed& f) { f.signature = "not*base64"; },
       "download: signature", "(the signature is not valid base64)"},
      {"a signature of three lines",
       [](Feed& f) {
         // The last line break goes first, so that rfind finds the one before the last line:
         // "a\nb\nc\nd\n" becomes "a\nb\nc\n". Without the pop_back nothing but the search's own
         // end would be found and all four lines would stay.
         f.edit_signature_file = [](std::string s) {
           s.pop_back();
           return s.substr(0, s.rfind('\n') + 1);
         };
       },
       "download: signature", "(the signature is not a minisign signature file)"},
      {"no Linux entry", [](Feed& f) { f.linux_entry = false; },
       "check: platform", "The new release has no update for this platform yet"},
      {"a version that is not newer", [](Feed& f) { f.version = "0.3.18"; }, "check: up to date", ""},
      {"invalid manifest JSON", [](Feed& f) { f.manifest_text = R"({"version": "0.3.19",)"; },
       "check: network",
       "Couldn't reach the update server: the request failed (Could not fetch a valid release JSON "
       "from the remote)."},
      {"package 404", [&](Feed& f) { f.package_url = server().url("/status/404"); }, "download: network",
       "Couldn't reach the update server: the request failed (Download request failed with status: "
       "`404 Not Found`)."},
      {"package 504", [&](Feed& f) { f.package_url = server().url("/status/504"); }, "download: network",
       ": the connection timed out."},
      {"package 407", [&](Feed& f) { f.package_url = server().url("/status/407"); }, "download: network",
       ": the proxy refused the connection."},
      {"an untrusted certificate",
       [&](Feed& f) {
         f.manifest_url = "https://127.0.0.1:" + std::to_string(server().untrusted_port) + "/files/x.json";
       },
       "check: network", "Couldn't reach 127.0.0.1: the TLS certificate was rejected."},
      {"a refused port",
       [&](Feed& f) { f.manifest_url = "https://127.0.0.1:" + std::to_string(closed_port()) + "/x.json"; },
       "check: network", "Couldn't reach 127.0.0.1: the connection was refused."},
      {"a hang", [&](Feed& f) { f.package_url = server().url("/hang"); }, "download: network",
       "Couldn't reach 127.0.0.1: the connection timed out."},
      {"a reset", [&](Feed& f) { f.package_url = server().url("/reset"); }, "download: network",
       "Couldn't reach 127.0.0.1: the connection was cut off."},
      {"an http:// package address", [&](Feed& f) { f.package_url = plain_url; }, "download: other",
       "only https addresses are used"},
  };
  int index = 0;
  for (const auto& c : cases) {
    // A new Feed for each case, so that one case's changes do not reach the next.
    Feed feed;
    c.arrange(feed);
    std::string outcome = run(feed, "case" + std::to_string(index++));
    // The start fixes the stage and the kind, the fragment the reason; text between them, such as
    // a key id, may vary. An empty fragment is found at position 0 and so demands nothing.
    EXPECT_TRUE(outcome.starts_with(c.outcome)) << c.name << ": " << outcome;
    EXPECT_NE(outcome.find(c.fragment), std::string::npos) << c.name << ": " << outcome;
  }
  // Without this, accept would wait for a connection that must not come. Non-blocking, it returns
  // at once, and would_block means that the queue is empty.
  plain.non_blocking(true);
  boost::system::error_code ec;
  plain.accept(ec);
  EXPECT_EQ(ec, boost::asio::error::would_block) << "an http:// address was connected to";
}

TEST_F(FeedCases, EndpointsAreTriedInOrderUntilOneGivesAValidManifest) {
  const std::string valid = serve(Feed{}, "ordered");
  const std::string refused = "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json";
  auto backend = make_backend();
  // The valid manifest is third. The two failures before it must not end the check, and the
  // address after it must not be asked at all.
  auto checked = backend->check({server().url("/status/404"), refused, valid, server().url("/files/never.json")});
  ASSERT_TRUE(std::holds_alternative<ReleaseRecord>(checked));
  auto seen = server().requests();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "/files/never.json"), 0);

  // With none valid, the transport failure tells the most.
  auto failed = backend->check({refused, server().url("/status/404")});
  ASSERT_TRUE(std::holds_alternative<FeedFailure>(failed));
  // The refused port came first and the 404 last, so the reported failure is not simply that of
  // the last endpoint.
  EXPECT_EQ(std::get<FeedFailure>(failed).kind, FeedFailureKind::http_client);
}

TEST_F(FeedCases, TheProxyVariablesAreFollowed) {
  const std::string valid = serve(Feed{}, "proxied");
  // A proxy that refuses: the feed itself is up, so only the proxy can fail this.
  ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(closed_port())).c_str(), 1);
  ::setenv("no_proxy", "", 1);
  // The result is kept and the variables are put back before the first ASSERT: a failed one leaves
  // the test at once, and later tests would inherit the proxy.
  auto through_proxy = make_backend()->check({valid});
  ::unsetenv("https_proxy");
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ASSERT_TRUE(std::holds_alternative<FeedFailure>(through_proxy));
  EXPECT_EQ(std::get<FeedFailure>(through_proxy).kind, FeedFailureKind::http_client);
  // The same address works once the proxy is gone, so the failure above was not the feed's.
  EXPECT_TRUE(std::holds_alternative<ReleaseRecord>(make_backend()->check({valid})));
}

TEST_F(FeedCases, AManifestOverItsLimitIsNotRead) {
  Feed feed;
  // 3000 characters of notes put the text over the limit of 2048 bytes, though it is valid JSON.
  feed.manifest_text = nlohmann::json{{"version", "0.3.19"},
                                      {"notes", std::string(3000, 'n')},
                                      {"platforms", nlohmann::json::object()}}
                           .dump();
  const std::string url = serve(feed, "big-manifest");
  FeedLimits limits = fast_limits();
  limits.manifest_max_bytes = 2048;
  auto checked = make_backend(options(limits))->check({url});
  ASSERT_TRUE(std::holds_alternative<FeedFailure>(checked));
  // The kind tells whether the manifest was read: with its empty platforms, a manifest that got
  // through would fail as a platform error instead.
  EXPECT_EQ(update_error_message(std::get<FeedFailure>(checked)).kind, UpdateErrorKind::network);
}

class FeedDownload : public FeedCases {
 protected:
  // Publishes the package and builds its record by hand, with no check before the download. The
  // path kind picks how the server sends the same file: "files" with a length, "chunked" without
  // one, "stall" with a halt on the way.
  ReleaseRecord release_at(const std::string& path_kind, const std::string& name, const Feed& feed = {}) {
    serve(feed, name);
    // The record is signed with the trusted key and the standard comment, so the signature fits
    // whatever feed.package holds. Other changes made in the Feed do not reach this signature.
    return ReleaseRecord{"0.3.19", "0.3.18", std::nullopt, std::nullopt,
                         server().url("/" + path_kind + "/" + name + ".AppImage"),
                         base64(sign_file(key(), feed.package, k_comment))};
  }

  // Keeps each progress call as it came. The first number is the size of one chunk and not a
  // running total, so total() has to add them up.
  struct Progress {
    std::vector<std::pair<uint64_t, std::optional<uint64_t>>> calls;
    uint64_t total() const {
      uint64_t sum = 0;
      for (const auto& c : calls) sum += c.first;
      return sum;
    }
  };
};

TEST_F(FeedDownload, ProgressCountsEveryByteWithTheAnnouncedLengthOrNone) {
  Feed feed;
  feed.package = package_bytes(256 * 1024);
  for (const char* kind : {"files", "chunked"}) {
    Progress progress;
    auto got = make_backend()->download(
        release_at(kind, std::string("progress-") + kind, feed),
        [&](uint64_t chunk, std::optional<uint64_t> announced) { progress.calls.emplace_back(chunk, announced); },
        {});
    ASSERT_TRUE(std::holds_alternative<Package>(got)) << kind;
    // More than one call shows that progress is told on the way and not once at the end.
    EXPECT_GT(progress.calls.size(), 1u) << kind;
    EXPECT_EQ(progress.total(), feed.package.size()) << kind;
    for (const auto& [chunk, announced] : progress.calls) {
      EXPECT_GT(chunk, 0u);
      if (std::string_view(kind) == "files") {
        // The announced length is that of the whole package and the same in each call. A chunked
        // answer names no length, so there it must be missing, not 0.
        EXPECT_EQ(announced, feed.package.size());
      } else {
        EXPECT_FALSE(announced);
      }
    }
  }
}

TEST_F(FeedDownload, AConnectionClosedAt40PercentFailsAfterReportingWhatArrived) {
  Feed feed;
  // A round number, so that 40 percent is exactly 40000 bytes.
  feed.package = package_bytes(100 * 1000);
  Progress progress;
  serve(feed, "cut");
  ReleaseRecord release = release_at("files", "cut", feed);
  // Only the address changes; the signature still belongs to the full package.
  release.download_url = server().url("/cut/40/cut.AppImage");
  auto got = make_backend()->download(
      release, [&](uint64_t chunk, std::optional<uint64_t> a) { progress.calls.emplace_back(chunk, a); }, {});
  ASSERT_TRUE(std::holds_alternative<FeedFailure>(got));
  auto error = update_error_message(std::get<FeedFailure>(got));
  EXPECT_EQ(error.kind, UpdateErrorKind::network);
  EXPECT_NE(error.message.find("the connection was cut off"), std::string::npos) << error.message;
  // The bytes that arrived before the cut must all have been reported, although the download
  // fails.
  EXPECT_EQ(progress.total(), 40u * 1000);
}

TEST_F(FeedDownload, CancelAbortsADownloadThatTheServerStalls) {
  std::stop_source cancel;
  // Atomic, because the download's thread sets it while the test's thread reads it.
  std::atomic<bool> started{false};
  // Production stall limits: only the cancel can end this download.
  auto backend = make_backend(options(FeedLimits{}));
  std::optional<DownloadOutcome> got;
  std::thread downloader([&] {
    // The result is written in the thread and read only after the join, so it needs no lock.
    got = backend->download(release_at("stall", "stalled"),
                            [&](uint64_t, std::optional<uint64_t>) { started = true; }, cancel.get_token());
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The first progress call has come by now, so the stop meets a transfer under way and not one
  // that has yet to start.
  cancel.request_stop();
  downloader.join();
  EXPECT_TRUE(std::holds_alternative<DownloadCancelled>(*got));
}

TEST_F(FeedDownload, APackageOverTheCapFailsAtOnceAsANetworkFailure) {
  FeedLimits limits = fast_limits();
  limits.package_max_bytes = 60 * 1024;  // the package has 64 KiB
  int calls = 0;
  auto got = make_backend(options(limits))->download(
      release_at("files", "too-big"), [&](uint64_t, std::optional<uint64_t>) { ++calls; }, {});
  ASSERT_TRUE(std::holds_alternative<FeedFailure>(got));
  auto error = update_error_message(std::get<FeedFailure>(got));
  EXPECT_EQ(error.kind, UpdateErrorKind::network);
  // The limit is 61440 bytes and is printed as 60 KiB.
  EXPECT_NE(error.message.find("the answer is larger than the limit of 60 KiB"), std::string::npos)
      << error.message;
  // This path announces its length, so the package can be refused before any of it is reported.
  EXPECT_EQ(calls, 0);
}

TEST(FeedLimitsDefaults, MatchWhatTheUpdaterPromises) {
  // The other tests mostly run with shortened limits, so the defaults are checked on their own.
  FeedLimits limits;
  EXPECT_EQ(limits.connect_timeout, std::chrono::seconds(30));
  EXPECT_EQ(limits.stall_bytes_per_second, 1024);
  EXPECT_EQ(limits.stall_time, std::chrono::seconds(60));
  EXPECT_EQ(limits.max_redirects, 5);
  // 1u << 20 is 1 MiB for the manifest; 1u << 30 in the next line is 1 GiB for the package.
  EXPECT_EQ(limits.manifest_max_bytes, 1u << 20);
  EXPECT_EQ(limits.package_max_bytes, 1u << 30);
}

TEST_F(FeedCases, RedirectsAreFollowedFiveTimesAndOnlyToHttps) {
  server().put("target.json", "{}");
  // The redirects are tested on https_get itself, with the fixture's options, so no manifest or
  // signature is involved.
  HttpsOptions https = options().https;
  struct Case {
    std::string path;
    const char* fragment;  // empty: the body arrives
  };
  // Five and six redirects stand on either side of the limit: the fifth must still be followed,
  // the sixth not.
  const Case cases[] = {
      {"/redirect/5/files/target.json", ""},
      {"/redirect/6/files/target.json", "too many redirects"},
      {"/redirect-http/files/target.json", "redirected to an address that is not https"},
  };
  for (const auto& c : cases) {
    auto got = https_get(https, server().url(c.path), 1024);
    // An empty fragment marks the case that must succeed; it is tested by its first character,
    // since comparing the pointers would say nothing about the text.
    if (*c.fragment == '\0') {
      EXPECT_TRUE(std::holds_alternative<std::vector<uint8_t>>(got)) << c.path;
    } else {
      ASSERT_TRUE(std::holds_alternative<FeedFailure>(got)) << c.path;
      EXPECT_NE(error_chain_text(std::get<FeedFailure>(got)).find(c.fragment), std::string::npos)
          << c.path << ": " << error_chain_text(std::get<FeedFailure>(got));
    }
  }
}

}  // namespace
}  // namespace vantrel
