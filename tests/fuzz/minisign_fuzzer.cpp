// Fuzzes the minisign readers on what a manifest and a build setting may
// carry: Base64 of a signature file or of a key file. Whatever parses is
// then verified against the input itself, which must never pass unless the
// bytes really are signed by that key.

#include <cstdint>
#include <string_view>

#include "updater/feed_minisign.hpp"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)decode_base64(input);
  Result<MinisignKey> key = parse_minisign_key(input);
  Result<MinisignSignature> signature = parse_minisign_signature(input);
  if (key.ok()) check(key_id_text(key->key_id).size() == 16);
  if (signature.ok()) {
    // A key made of the signature's own id and zero bytes signs nothing.
    MinisignKey forged;
    forged.key_id = signature->key_id;
    Status verified =
        verify_minisign(forged, *signature, std::span<const uint8_t>(data, size), std::nullopt);
    check(!verified.ok() && !verified.error().empty());
  }
  return 0;
}
