#pragma once

// The key hash shared by the asset packer (build time) and the lookup (run
// time). Changing it needs both rebuilt, which the build does anyway.

#include <cstdint>
#include <string_view>

namespace vantrel {

struct AssetHash {
  uint32_t g;
  uint32_t f1;
  uint32_t f2;
};

constexpr uint64_t mix64(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

constexpr AssetHash asset_hash(std::string_view key, uint64_t hash_key) {
  uint64_t h = 0xcbf29ce484222325ull ^ hash_key;
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  uint64_t a = mix64(h);
  uint64_t b = mix64(a ^ hash_key);
  return {static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(a), static_cast<uint32_t>(b)};
}

constexpr uint32_t asset_slot(const AssetHash& h, uint32_t d1, uint32_t d2, uint32_t rows) {
  return (d2 + h.f1 * d1 + h.f2) % rows;
}

}  // namespace vantrel
