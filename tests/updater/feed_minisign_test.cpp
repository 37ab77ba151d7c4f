/*
 * Checks how minisign keys and signature files are read and verified, from two sources. Most tests
 * sign with the libsodium helper TestKey and sign_file, which lets them choose comments and alter
 * the text; the last runs the real minisign tool, so that a mistake shared by helper and parser
 * would show. Both sources go the same way: Base64 of the whole file is parsed, then
 * verify_minisign takes the key, signature, data and an optional version.
 */
#include "updater/feed_minisign.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "feed_support/test_signer.hpp"
#include "temp_dir.hpp"

namespace vantrel {
namespace {

using testing_support::Algorithm;
using testing_support::base64;
using testing_support::sign_file;
using testing_support::TestKey;

const std::vector<uint8_t> k_data{'n', 'e', 'w', ' ', 'b', 'u', 'i', 'l', 'd'};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MinisignKey, RefusesWhatIsNotAPublicKeyFile) {
  TestKey key = TestKey::generate();
  // A key line decodes to 42 bytes: two for the algorithm, eight for the id and 32 for the key.
  // This one has 41, while other_algorithm below has the right length and the wrong two letters.
  std::string short_line = base64(std::string("Ed") + std::string(39, 'x'));
  std::string other_algorithm = base64(std::string("EC") + std::string(40, 'x'));
  const std::string cases[] = {
      "",
      "not base64 at all!",
      base64("untrusted comment: x\n"),
      base64("untrusted comment: x\n" + short_line + "\n"),
      base64("untrusted comment: x\n" + other_algorithm + "\n"),
      base64(key.key_file() + "one line too many\n"),
  };
  for (const auto& setting : cases) EXPECT_FALSE(parse_minisign_key(setting)) << setting;
  // The untouched key has to parse, or the refusals above would prove nothing.
  auto parsed = parse_minisign_key(key.setting());
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->key_id, key.id);
  EXPECT_EQ(parsed->public_key, key.public_key);
}

TEST(MinisignSignature, LineEndingsAndBase64WhiteSpaceDoNotMatter) {
  TestKey key = TestKey::generate();
  std::string file = sign_file(key, k_data, "version:0.3.19");
  std::string crlf;
  // Changes the line endings inside the file before it is encoded; the insert below then breaks
  // the Base64 text itself. The two are undone at different stages of parsing.
  for (char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string wrapped = base64(crlf);
  wrapped.insert(10, "\n");
  auto signature = parse_minisign_signature(wrapped);
  ASSERT_TRUE(signature) << signature.error();
  // The signature covers the comment without a carriage return, so one left at its end would also
  // fail the verification below.
  EXPECT_EQ(signature->trusted_comment, "version:0.3.19");
  EXPECT_TRUE(verify_minisign(*parse_minisign_key(key.setting()), *signature, k_data, "0.3.19"));
}

TEST(MinisignSignature, VersionFieldsAmongOthersAreFoundAndAllMustMatch) {
  TestKey key = TestKey::generate();
  auto trusted = *parse_minisign_key(key.setting());
  struct Case {
    const char* comment;
    bool accepted;
  };
  // A version field starts the comment or follows white space, which is why myversion: does not
  // count. Its value must equal the expected version in full, so 0.3.19-rc.1 fails, and one field
  // that differs spoils another that matches.
  const Case cases[] = {
      {"timestamp:1700000000\tfile:vantrel.AppImage\tversion:0.3.19", true},
      {"version:0.3.19 hashed", true},
      {"timestamp:1700000000\tversion:0.3.19\tversion:0.3.20", false},
      {"timestamp:1700000000\tmyversion:0.3.19", false},
      {"version:0.3.19-rc.1", false},
      {"version:", false},
  };
  for (const auto& c : cases) {
    auto signature = parse_minisign_signature(base64(sign_file(key, k_data, c.comment)));
    ASSERT_TRUE(signature) << c.comment;
    // Each file is properly signed, so the version rule alone decides the result here.
    EXPECT_EQ(verify_minisign(trusted, *signature, k_data, "0.3.19").ok(), c.accepted) << c.comment;
    // Without the version rule only the signatures count.
    EXPECT_TRUE(verify_minisign(trusted, *signature, k_data, std::nullopt)) << c.comment;
  }
}

// Keys and signatures of the minisign tool itself, in both of its formats.
TEST(MinisignInterop, SignaturesOfTheMinisignToolVerify) {
  TempDir dir;
  auto run = [&](const std::string& command) {
    return std::system(("cd '" + dir.path().string() + "' && " + command + " >/dev/null 2>&1").c_str());
  };
  // The -W option makes a key without a password; otherwise the tool would ask for one. If
  // minisign is not installed, the shell's non-zero status fails the test here.
  ASSERT_EQ(run("minisign -G -W -p key.pub -s key.sec"), 0);
  {
    // The block closes the stream, so the bytes are on disk before the tool reads the file.
    std::ofstream out(dir.path() / "package", std::ios::binary);
    out.write(reinterpret_cast<const char*>(k_data.data()), static_cast<std::streamsize>(k_data.size()));
  }
  ASSERT_EQ(run("minisign -S -s key.sec -m package -x hashed.minisig -t 'version:0.3.19'"), 0);
  ASSERT_EQ(run("minisign -S -l -s key.sec -m package -x legacy.minisig -t 'version:0.3.19'"), 0);

  auto key = parse_minisign_key(base64(read_text(dir.path() / "key.pub")));
  ASSERT_TRUE(key) << key.error();
  for (const char* name : {"hashed.minisig", "legacy.minisig"}) {
    auto signature = parse_minisign_signature(base64(read_text(dir.path() / name)));
    ASSERT_TRUE(signature) << name << ": " << signature.error();
    EXPECT_EQ(signature->prehashed, std::string_view(name) == "hashed.minisig");
    auto verified = verify_minisign(*key, *signature, k_data, "0.3.19");
    EXPECT_TRUE(verified) << name << ": " << verified.error();
    // One flipped bit must break both formats, whether the signature covers the data or its hash.
    std::vector<uint8_t> other = k_data;
    other.back() ^= 1;
    EXPECT_FALSE(verify_minisign(*key, *signature, other, "0.3.19")) << name;
  }
}

}  // namespace
}  // namespace vantrel
