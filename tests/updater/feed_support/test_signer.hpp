/*
 * Builds key and signature files as minisign lays them out, so the parser under test gets
 * realistic text. generate() has to come first, since it starts libsodium and makes the key pair
 * that sign_file signs with. The key file is encoded once more as a whole to give the build
 * setting; sign_file returns plain text, which callers encode themselves.
 */
#pragma once

// Minisign keys and signatures made with libsodium at test time, in the
// files' own text form, so tests can also take them apart.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::testing_support {

inline std::string base64(std::string_view bytes) {
  // The length macro counts a closing NUL: three bytes give 5, which the resize below brings to 4.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// The view does not own the bytes and must not outlive them.
inline std::string_view as_text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct TestKey {
  std::array<uint8_t, 8> id{};
  std::array<uint8_t, 32> public_key{};
  std::array<uint8_t, 64> secret_key{};

  static TestKey generate() {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
    TestKey key;
    crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
    randombytes_buf(key.id.data(), key.id.size());
    return key;
  }

  // The public key file, and the build setting: Base64 of that file.
  std::string key_file() const {
    // Two letters, eight bytes of id and 32 of key make 42 bytes before encoding.
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(id.data()), id.size());
    raw.append(reinterpret_cast<const char*>(public_key.data()), public_key.size());
    return "untrusted comment: minisign public key\n" + base64(raw) + "\n";
  }
  std::string setting() const { return base64(key_file()); }
};

enum class Algorithm { prehashed, legacy };

// The whole signature file text for `data`, as `minisign -S` writes it.
inline std::string sign_file(const TestKey& key, std::span<const uint8_t> data,
                             std::string_view trusted_comment, Algorithm algorithm = Algorithm::prehashed,
                             const std::array<uint8_t, 8>* claimed_id = nullptr) {
  std::array<uint8_t, 64> signature{};
  if (algorithm == Algorithm::prehashed) {
    std::array<uint8_t, 64> digest{};
    // An unkeyed 64-byte BLAKE2b hash; in this format the signature covers the hash, in the legacy
    // one the data itself.
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), key.secret_key.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, data.data(), data.size(), key.secret_key.data());
  }
  std::string line = algorithm == Algorithm::prehashed ? "ED" : "Ed";
  // A claimed id changes only what the line says; the signing key stays the same. Neither
  // signature covers the id, so a test can pair a foreign id with signatures that are otherwise
  // valid.
  const auto& id = claimed_id ? *claimed_id : key.id;
  line.append(reinterpret_cast<const char*>(id.data()), id.size());
  line.append(reinterpret_cast<const char*>(signature.data()), signature.size());

  // The second signature covers the 64 raw bytes of the first and then the trusted comment without
  // its label or line break. That ties the comment to this signature, while the untrusted comment
  // stays unsigned.
  std::vector<uint8_t> global(signature.begin(), signature.end());
  global.insert(global.end(), trusted_comment.begin(), trusted_comment.end());
  std::array<uint8_t, 64> global_signature{};
  crypto_sign_detached(global_signature.data(), nullptr, global.data(), global.size(),
                       key.secret_key.data());
  return "untrusted comment: signature from a test key\n" + base64(line) + "\ntrusted comment: " +
         std::string(trusted_comment) + "\n" +
         base64(as_text(std::span<const uint8_t>(global_signature))) + "\n";
}

}  // namespace vantrel::testing_support
