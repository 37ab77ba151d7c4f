#pragma once

// Minisign signatures, checked with libsodium: the package must be signed by
// the one key the build trusts, and the trusted comment (covered by its own
// signature) must name the release's version when the build asks for it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel {

struct MinisignKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED": the signature covers BLAKE2b-512 of the data
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};  // over signature + trusted comment
};

// Text and Base64 decoding; white space inside the Base64 is skipped.
std::optional<std::string> decode_base64(std::string_view text);

// The key as the build setting holds it: Base64 of the whole public key file
// ("untrusted comment: ..." and the key line).
Result<MinisignKey> parse_minisign_key(std::string_view key_file_base64);

// The signature as a release manifest carries it: Base64 of the whole
// signature file (four lines).
Result<MinisignSignature> parse_minisign_signature(std::string_view signature_file_base64);

// The key id as minisign shows it: 16 upper-case hex digits.
std::string key_id_text(const std::array<uint8_t, 8>& key_id);

// Checks the key id, the global signature over the trusted comment, the data
// signature and, when `expected_version` is given, that the trusted comment
// names exactly that version as "version:<text>". The error is one short
// sentence of the verifier's own.
Status verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                       std::span<const uint8_t> data, std::optional<std::string_view> expected_version);

}  // namespace vantrel
