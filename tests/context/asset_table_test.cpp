/*
 * Follows a request path to the bytes and type of an embedded file. asset_table_get matches one
 * exact key and decodes it, while resolve_asset tries several candidates and returns the body
 * still encoded, with its plain length and type. That body is then read whole with decode_asset or
 * piece by piece with AssetDecoder. Damage and a missing key both come back as nullopt. The tests
 * share one read-only fixture table.
 */
#include "context/asset_table.hpp"

#include <gtest/gtest.h>

namespace vantrel {

const AssetTable& fixture_asset_table();

namespace {

// Must match the fixture's page byte for byte, last newline included, because whole bodies are
// compared with it.
const std::string k_page = "<!doctype html>\n<html lang=\"en\"><head><title>Fixture</title></head>"
                           "<body><div id=\"root\"></div></body></html>\n";

TEST(AssetTableGet, FindsExactKeysOnly) {
  const auto& table = fixture_asset_table();
  EXPECT_EQ(asset_table_get(table, "/index.html"), k_page);
  EXPECT_EQ(asset_table_get(table, "/assets/index-Ab12Cd34.js"), "console.log(\"app\");\n");
  // Keys are neither trimmed, nor changed in case, nor completed with a slash. Looking for near
  // matches is left to resolve_asset.
  for (const char* miss : {"index.html", "/index.htm", "/index.html ", "/INDEX.HTML", "", "/",
                           "/assets/index-Ab12Cd34.js/"})
    EXPECT_EQ(asset_table_get(table, miss), std::nullopt) << miss;
  EXPECT_EQ(asset_table_get(AssetTable{}, "/index.html"), std::nullopt);
}

TEST(AssetTableGet, RefusesAMalformedBody) {
  const auto& good = fixture_asset_table();
  // Same index, garbage bytes: every lookup decodes nothing.
  static const unsigned char garbage[1 << 16] = {0xFF, 0xFF, 0xFF};
  // Only the blob pointer of the copy changes, so the key is still found and nullopt has to come
  // from decoding.
  AssetTable broken = good;
  broken.blob = garbage;
  EXPECT_EQ(asset_table_get(broken, "/index.html"), std::nullopt);
}

TEST(AssetDecoder, HandsOutTheBodyInPiecesOfAnySizeAndRefusesWhatIsCut) {
  const auto& table = fixture_asset_table();
  auto asset = resolve_asset(table, "/");
  ASSERT_TRUE(asset.has_value());
  // The page has 109 bytes: 4096 can take it in one read, while 7 needs at least 16 reads and 1
  // needs 109, so the decoder must keep its place between calls.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
    AssetDecoder decoder(asset->stored);
    std::string out, buffer(piece, '\0');
    while (auto got = decoder.read(buffer)) {
      // Zero marks the end and nullopt a damaged body. Both leave the loop, and the comparison
      // below shows whether the whole page arrived.
      if (*got == 0) break;
      out.append(buffer, 0, *got);
    }
    EXPECT_EQ(out, k_page) << piece;
  }
  // A body cut short never reads as whole, nor does one with bytes after its end.
  std::string_view cut = asset->stored.substr(0, asset->stored.size() - 1);
  EXPECT_EQ(decode_asset(cut, asset->stored_plain_length), std::nullopt);
  std::string longer = std::string(asset->stored) + "x";
  EXPECT_EQ(decode_asset(longer, asset->stored_plain_length), std::nullopt);
  // The body is intact here, but the stated length is one too small, so the length is checked and
  // not just used to reserve space.
  EXPECT_EQ(decode_asset(asset->stored, asset->stored_plain_length - 1), std::nullopt);
}

struct Resolve {
  const char* path;
  const char* body_prefix;  // start of the delivered bytes
  const char* mime;
};

TEST(ResolveAsset, FollowsTheCandidateOrderAndTypesByContentThenPath) {
  // One trailing slash is dropped before the lookup: the script with "/" is found, with "//" it is
  // not and the index page answers. "/settings/index" is no key, but "/settings/index.html" is.
  // Escapes are decoded first, so "%2F" finds the script, while "/%FF" matches nothing and gets
  // the page.
  const Resolve cases[] = {
      {"/", "<!doctype html>", "text/html"},
      {"", "<!doctype html>", "text/html"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/settings", "<p>settings page", "text/html"},           // path + "/index.html"
      {"/settings/", "<p>settings page", "text/html"},
      {"/settings/index", "<p>settings page", "text/html"},     // path + ".html"
      {"/agents/board", "<!doctype html>", "text/html"},        // unknown: the page
      {"/assets/index-Ab12Cd34.js", "console.log", "text/javascript"},
      {"/assets/index-Ab12Cd34.js/", "console.log", "text/javascript"},
      {"/assets/index-Ab12Cd34.js//", "<!doctype html>", "text/html"},
      {"/assets/missing-00000000.js", "<!doctype html>", "text/html"},  // sniffing wins
      {"/assets%2Findex-Ab12Cd34.js", "console.log", "text/javascript"},
      {"/assets/index-Ef56Gh78.css", "body{", "text/css"},
      {"/assets/geist-sans-latin-400-normal-Aa11Bb22.woff2", "wOF2", "application/font-woff"},
      {"/assets/geist-mono-latin-400-normal-Cc33Dd44.woff", "wOFF", "application/font-woff"},
      {"/data.json", "{\"a\":1}", "application/json"},
      {"/logo.svg", "<svg", "image/svg+xml"},
      {"/notes.txt", "plain words", "text/plain"},
      {"/%FF", "<!doctype html>", "text/html"},
  };
  for (const auto& c : cases) {
    auto asset = resolve_asset(fixture_asset_table(), c.path);
    ASSERT_TRUE(asset.has_value()) << c.path;
    auto bytes = decode_asset(asset->stored, asset->stored_plain_length);
    ASSERT_TRUE(bytes.has_value()) << c.path;
    EXPECT_TRUE(bytes->starts_with(c.body_prefix)) << c.path << ": " << bytes->substr(0, 20);
    EXPECT_EQ(asset->mime_type, c.mime) << c.path;
  }
  // Without an index page to fall back on, even "/" finds nothing.
  EXPECT_EQ(resolve_asset(AssetTable{}, "/"), std::nullopt);
}

TEST(AssetMimeType, SniffsBeforeTheExtension) {
  struct Case {
    std::string bytes;
    const char* path;
    const char* mime;
  };
  // Leading blanks are skipped and tag case is ignored, so the second case is HTML despite its .js
  // path. "<br>" is a tag, but in "<bright" the name goes on, so the extension decides. Extensions
  // do depend on case: ".JS" is unknown and gets the text/html default.
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\nrest", "/x.txt", "image/png"},
      {"  \n<HTML><body>", "/x.js", "text/html"},
      {"<!DOCTYPE html>", "/x", "text/html"},
      {"<br>", "/x.css", "text/html"},
      {"<bright idea", "/x.css", "text/css"},        // a tag name must end
      {"<svg><script>", "/x.svg", "image/svg+xml"},  // no sniffing for .svg
      {"<html>", "/x.svg", "image/svg+xml"},
      {"x", "/a.ico", "image/vnd.microsoft.icon"},
      {"x", "/a.jsonld", "application/ld+json"},
      {"x", "/a.bin", "application/octet-stream"},
      {"x", "/a.styl", "text/css"},
      {"x", "/a.unknown", "text/html"},
      {"x", "/noext", "text/html"},
      {"x", "/a.JS", "text/html"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_mime_type(c.bytes, c.path), c.mime) << c.path;
}

TEST(PercentDecode, DecodesBytesAndRepairsText) {
  EXPECT_EQ(percent_decode_lossy("/a%2Fb"), "/a/b");
  // The two escapes form one character only together, so repair has to wait until the bytes are
  // decoded.
  EXPECT_EQ(percent_decode_lossy("/%C3%A9"), "/\xC3\xA9");
  // A lone FF byte is not UTF-8 and becomes U+FFFD, which takes the three bytes EF BF BD.
  EXPECT_EQ(percent_decode_lossy("/%FF"), "/\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode_lossy("/100%"), "/100%");
  // A percent sign without two hex digits after it stays as written.
  EXPECT_EQ(percent_decode_lossy("/%zz%4"), "/%zz%4");
}

}  // namespace
}  // namespace vantrel
