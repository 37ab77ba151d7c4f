/*
 * Reads minisign public keys and signatures and checks a package against them. Both arrive as
 * whole files wrapped in Base64, so the parsers decode twice: once for the file's text and once
 * for the lines in it that carry bytes. verify_minisign then compares key ids, checks the
 * signature over the trusted comment, checks the one over the package and only then reads versions
 * from the comment, because until its signature holds the comment could say anything.
 */
#include "updater/feed_minisign.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <cstring>
#include <vector>

#include "util/utf8.hpp"

namespace vantrel {
namespace {

constexpr std::string_view k_untrusted_prefix = "untrusted comment:";
// The final space belongs to the prefix; left in the comment, it would change the signed bytes and
// the check would fail.
constexpr std::string_view k_trusted_prefix = "trusted comment: ";

// Lines without their "\r\n" or "\n"; one final line break is allowed.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into text, which must outlive them. "a\n" gives one line, but "a\n\n" gives
  // two, the second empty, which the callers' exact line counts refuse.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Copies N bytes starting at offset. Only a minimum length is checked here, so callers compare
// scratch.size() themselves to refuse surplus bytes; scratch also gives them the bytes before
// offset.
template <size_t N>
bool decode_exact(std::string_view base64, std::array<uint8_t, N>& out, size_t offset,
                  std::string& scratch) {
  auto bytes = decode_base64(base64);
  if (!bytes) return false;
  scratch = std::move(*bytes);
  if (scratch.size() < offset + N) return false;
  std::memcpy(out.data(), scratch.data() + offset, N);
  return true;
}

// The text after "version:" in any field of the trusted comment; fields are
// separated by tabs or spaces.
std::vector<std::string_view> named_versions(std::string_view comment) {
  // "timestamp:1 version:0.3.19" gives "0.3.19". With a space after the colon the field ends there
  // and gives an empty text, which still counts as a named version.
  std::vector<std::string_view> versions;
  constexpr std::string_view k_field = "version:";
  size_t at = 0;
  while (at < comment.size()) {
    size_t end = comment.find_first_of("\t ", at);
    if (end == std::string_view::npos) end = comment.size();
    std::string_view field = comment.substr(at, end - at);
    if (field.starts_with(k_field)) versions.push_back(field.substr(k_field.size()));
    at = end + 1;
  }
  return versions;
}

bool ensure_sodium() {
  // sodium_init returns 1 when the library was already started, so only a negative value is a
  // failure. It runs once, and a failure is kept for the life of the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  // Four characters hold three bytes, and the extra three cover an incomplete last group: 56
  // characters reserve 45 bytes, and a 42-byte key is then cut to its length.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium stops at the first foreign character and still reports success,
  // so the result counts only if the end of the text was reached.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), " \t\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::string key_id_text(const std::array<uint8_t, 8>& key_id) {
  // minisign prints the id as a little-endian number.
  std::string text;
  // The test comes before the decrement, so the unsigned index stops at 0 without wrapping. Bytes
  // 01 to 08 print as "0807060504030201".
  for (size_t i = key_id.size(); i-- > 0;) text += fmt::format("{:02X}", key_id[i]);
  return text;
}

Result<MinisignKey> parse_minisign_key(std::string_view key_file_base64) {
  auto file = decode_base64(key_file_base64);
  if (!file || !is_valid_utf8(*file)) return fail("the trusted key is not Base64 text");
  auto lines = split_lines(*file);
  // The comment line is optional, so a file holding just the key line is accepted too.
  if (!lines.empty() && lines.front().starts_with(k_untrusted_prefix)) lines.erase(lines.begin());
  if (lines.size() != 1) return fail("the trusted key is not a minisign public key file");
  auto raw = decode_base64(lines.front());
  // 42 bytes are the two-letter algorithm, the 8-byte key id and the 32-byte key, which gives the
  // copy offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
    return fail("the trusted key is not a minisign Ed25519 public key");
  MinisignKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.public_key.data(), raw->data() + 10, 32);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view signature_file_base64) {
  auto file = decode_base64(signature_file_base64);
  if (!file) return fail("the signature is not valid base64");
  if (!is_valid_utf8(*file)) return fail("the signature cannot be read as text");
  auto lines = split_lines(*file);
  // The lines are an untrusted comment, the signature, the trusted comment and the signature over
  // that comment. The first is checked for its prefix but not kept.
  if (lines.size() != 4 || !lines[0].starts_with(k_untrusted_prefix) ||
      !lines[2].starts_with(k_trusted_prefix))
    return fail("the signature is not a minisign signature file");

  MinisignSignature signature;
  std::string raw;
  // 74 bytes are the algorithm (2), the key id (8) and the signature (64), which therefore starts
  // at 10.
  if (!decode_exact(lines[1], signature.signature, 10, raw) || raw.size() != 74)
    return fail("the signature line cannot be decoded");
  // A view into raw, which the second decode_exact overwrites; the algorithm and the key id must
  // be taken before that.
  std::string_view algorithm(raw.data(), 2);
  if (algorithm == "ED") {
    signature.prehashed = true;
  } else if (algorithm == "Ed") {
    signature.prehashed = false;
  } else {
    return fail("the signature uses an unsupported algorithm");
  }
  std::memcpy(signature.key_id.data(), raw.data() + 2, 8);
  signature.trusted_comment = std::string(lines[2].substr(k_trusted_prefix.size()));
  if (!decode_exact(lines[3], signature.global_signature, 0, raw) || raw.size() != 64)
    return fail("the trusted comment's signature cannot be decoded");
  return signature;
}

Status verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                       std::span<const uint8_t> data, std::optional<std::string_view> expected_version) {
  if (!ensure_sodium()) return fail("the signature library failed to start");
  // The id only gives a clearer message for the wrong key; it proves nothing, and the signature
  // checks below decide.
  if (signature.key_id != key.key_id)
    return fail(fmt::format("the package was signed with key {}, not with the trusted key {}",
                            key_id_text(signature.key_id), key_id_text(key.key_id)));

  // The signed bytes are the 64 of the package signature followed directly by the comment, which
  // ties the comment to this one package.
  std::vector<uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.public_key.data()) != 0)
    return fail("the trusted comment's signature does not verify");

  int verified = -1;
  // In prehashed mode the signature covers the 64-byte unkeyed BLAKE2b hash of the package,
  // otherwise the package itself.
  if (signature.prehashed) {
    std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                           key.public_key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(),
                                           key.public_key.data());
  }
  if (verified != 0) return fail("the package's signature does not verify");

  // Without an expected version the comment's content is not looked at.
  if (expected_version) {
    auto versions = named_versions(signature.trusted_comment);
    if (versions.empty()) return fail("the signature names no version");
    // Each named version must match, so a comment naming two different ones is refused. The
    // comparison is by text: "v0.3.19" does not match "0.3.19".
    for (auto version : versions) {
      if (version != *expected_version)
        return fail(fmt::format("the signature names version {}, not {}", version, *expected_version));
    }
  }
  return {};
}

}  // namespace vantrel
