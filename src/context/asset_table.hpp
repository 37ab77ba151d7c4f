#pragma once

// The built web application, brotli-compressed inside the executable, keyed
// by URL path ("/index.html", "/assets/index-1a2b3c4d.js"). Lookups share
// only constant data and may run on any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

struct AssetRow {
  std::string_view key;
  uint64_t offset;  // into the table's blob
  uint64_t length;  // compressed bytes
  uint64_t plain_length;
};

struct AssetDisplacement {
  uint32_t d1;
  uint32_t d2;
};

struct AssetTable {
  uint64_t hash_key = 0;
  std::span<const AssetDisplacement> displacements;
  std::span<const AssetRow> rows;  // ordered by slot
  const unsigned char* blob = nullptr;
};

// The table generated from the web build, linked into the program.
const AssetTable& embedded_asset_table();

// Exact key match, then decompression into a fresh buffer; nothing for an
// unknown key or a malformed body.
std::optional<std::string> asset_table_get(const AssetTable& table, std::string_view key);

struct Asset {
  std::string bytes;
  std::string mime_type;
};

// Request path (no query, no fragment) to asset: the path, path + ".html",
// path + "/index.html", then "index.html", so unknown paths get the page
// and the page's hash router picks the screen.
std::optional<Asset> resolve_asset(const AssetTable& table, std::string_view request_path);

// MIME type from the delivered bytes first, then from the requested path.
std::string asset_mime_type(std::string_view bytes, std::string_view request_path);

// %XX decoding; the resulting bytes are made valid UTF-8 (U+FFFD).
std::string percent_decode_lossy(std::string_view path);

}  // namespace vantrel
