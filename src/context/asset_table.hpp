#pragma once

// The built web application, brotli-compressed inside the executable, keyed
// by URL path ("/index.html", "/assets/index-1a2b3c4d.js"). Lookups share
// only constant data and may run on any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct BrotliDecoderStateStruct;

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

// Exact key match, then decompression of the whole body; nothing for an
// unknown key or a malformed body.
std::optional<std::string> asset_table_get(const AssetTable& table, std::string_view key);

// Decodes one stored body piece by piece, so that no whole plain copy is
// held: a reply is decoded as it is written. The decoder's window (up to
// 4 MiB) is mapped for the decoder alone and unmapped with it, since a
// freed block that size would stay with the worker thread's malloc arena.
// Unless kept, the pages of the program's image it read are dropped from
// the process when it ends (they come back from the file if read again).
enum class ImagePages { give_back, keep };

class AssetDecoder {
 public:
  explicit AssetDecoder(std::string_view stored, ImagePages pages = ImagePages::give_back);
  ~AssetDecoder();
  AssetDecoder(const AssetDecoder&) = delete;
  AssetDecoder& operator=(const AssetDecoder&) = delete;

  // Fills the front of `into`: the count written, 0 once the body is whole
  // (and every stored byte used), nothing when the body is malformed.
  std::optional<size_t> read(std::span<char> into);

 private:
  ::BrotliDecoderStateStruct* m_state;
  const uint8_t* m_begin;
  const uint8_t* m_next;
  size_t m_avail;
  ImagePages m_pages;
  bool m_done = false;
};

// The whole plain body; nothing when malformed or not `plain_length` long.
std::optional<std::string> decode_asset(std::string_view stored, uint64_t plain_length);

struct Asset {
  std::string bytes;  // the plain bytes, when held (a source other than the table)
  std::string mime_type;
  // Else the table's stored body, decoded as the reply is written; it is
  // constant data of the program and outlives every reply.
  std::string_view stored{};
  uint64_t stored_plain_length = 0;
};

// Request path (no query, no fragment) to asset (its stored body, typed by
// its first bytes): the path, path + ".html",
// path + "/index.html", then "index.html", so unknown paths get the page
// and the page's hash router picks the screen.
std::optional<Asset> resolve_asset(const AssetTable& table, std::string_view request_path);

// MIME type from the delivered bytes first, then from the requested path.
std::string asset_mime_type(std::string_view bytes, std::string_view request_path);

// %XX decoding; the resulting bytes are made valid UTF-8 (U+FFFD).
std::string percent_decode_lossy(std::string_view path);

}  // namespace vantrel
