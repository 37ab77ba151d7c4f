#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <cctype>

#include "context/asset_hash.hpp"
#include "util/utf8.hpp"

namespace vantrel {

std::optional<std::string> asset_table_get(const AssetTable& table, std::string_view key) {
  if (table.rows.empty() || table.displacements.empty()) return std::nullopt;
  AssetHash h = asset_hash(key, table.hash_key);
  const AssetDisplacement& d = table.displacements[h.g % table.displacements.size()];
  const AssetRow& row =
      table.rows[asset_slot(h, d.d1, d.d2, static_cast<uint32_t>(table.rows.size()))];
  if (row.key.size() != key.size() || row.key != key) return std::nullopt;

  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  out.reserve(static_cast<size_t>(row.length));
  const uint8_t* next_in = table.blob + row.offset;
  size_t avail_in = static_cast<size_t>(row.length);
  std::array<uint8_t, 4096> chunk;
  BrotliDecoderResult result;
  do {
    uint8_t* next_out = chunk.data();
    size_t avail_out = chunk.size();
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out,
                                           nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - avail_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

std::string percent_decode_lossy(std::string_view path) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hex(path[i + 1]), lo = hex(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(path[i]);
  }
  return lossy_utf8(bytes);
}

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool looks_like_html(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' ||
                              bytes[i] == '\r' || bytes[i] == '\f'))
    ++i;
  std::string head;
  for (size_t k = i; k < bytes.size() && head.size() < 16; ++k)
    head.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[k]))));
  if (starts_with(head, "<!DOCTYPE HTML")) return true;
  static constexpr std::string_view k_tags[] = {"HTML", "HEAD", "SCRIPT", "IFRAME", "H1",
                                                "FONT", "TABLE", "A",     "STYLE",  "TITLE",
                                                "B",    "BODY",  "BR",    "P"};
  if (head.empty() || head[0] != '<') return false;
  for (auto tag : k_tags) {
    std::string_view rest = std::string_view(head).substr(1);
    if (starts_with(rest, tag) && rest.size() > tag.size() &&
        (rest[tag.size()] == ' ' || rest[tag.size()] == '>'))
      return true;
  }
  return false;
}

// Leading-byte signatures of the types a web build can hold.
std::optional<std::string_view> sniff(std::string_view b) {
  using namespace std::string_view_literals;
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(b, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return "image/gif";
  if (b.size() >= 12 && starts_with(b, "RIFF"sv) && b.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (starts_with(b, "BM"sv) && b.size() >= 14) return "image/bmp";
  if (starts_with(b, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (starts_with(b, "wOFF"sv) || starts_with(b, "wOF2"sv)) return "application/font-woff";
  if (starts_with(b, "\x00\x01\x00\x00\x00"sv)) return "application/font-sfnt";
  if (starts_with(b, "OTTO"sv)) return "application/font-sfnt";
  if (starts_with(b, "%PDF"sv)) return "application/pdf";
  if (starts_with(b, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with(b, "\x1F\x8B"sv)) return "application/gzip";
  if (starts_with(b, "\x00" "asm"sv)) return "application/wasm";
  if (b.size() >= 12 && b.substr(4, 4) == "ftyp"sv) return "video/mp4";
  if (looks_like_html(b)) return "text/html";
  return std::nullopt;
}

}  // namespace

std::string asset_mime_type(std::string_view bytes, std::string_view path) {
  if (!ends_with(path, ".svg")) {
    if (auto sniffed = sniff(bytes); sniffed && *sniffed != "text/plain") return std::string(*sniffed);
  }
  size_t dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  struct Row {
    std::string_view ext, mime;
  };
  static constexpr Row k_types[] = {
      {"bin", "application/octet-stream"}, {"css", "text/css"},
      {"less", "text/css"},                {"sass", "text/css"},
      {"styl", "text/css"},                {"csv", "text/csv"},
      {"html", "text/html"},               {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},           {"mjs", "text/javascript"},
      {"json", "application/json"},        {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},                {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},            {"txt", "text/plain"},
  };
  for (const auto& row : k_types)
    if (row.ext == ext) return std::string(row.mime);
  return "text/html";
}

std::optional<Asset> resolve_asset(const AssetTable& table, std::string_view request_path) {
  std::string_view trimmed = request_path;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string path = percent_decode_lossy(trimmed);
  // The type follows the path as asked for (one trailing "/" dropped), not the key that matched.
  const std::string typed_path = path;
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
  for (const auto& candidate : candidates) {
    std::string key = candidate.starts_with('/') ? candidate : "/" + candidate;
    if (auto bytes = asset_table_get(table, key)) {
      std::string mime = asset_mime_type(*bytes, typed_path);
      return Asset{std::move(*bytes), std::move(mime)};
    }
  }
  return std::nullopt;
}

}  // namespace vantrel
