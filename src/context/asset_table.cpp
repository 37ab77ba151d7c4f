#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "context/asset_hash.hpp"
#include "util/utf8.hpp"

// The linker's bounds of the program's read-only image (headers, constant
// data, code), which is where a linked table's blob lives.
extern "C" const char __ehdr_start[];
extern "C" const char etext[];

namespace vantrel {

namespace {

// The decoder's own blocks: the big ones (its window, its tables) are
// mapped and unmapped directly, the small ones come from malloc. Each block
// carries its size in front.
constexpr size_t k_block_header = 16;
constexpr size_t k_map_from = 64 * 1024;

void* decoder_alloc(void*, size_t size) {
  const size_t total = size + k_block_header;
  void* base;
  if (total >= k_map_from) {
    base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
  } else {
    base = std::malloc(total);
    if (base == nullptr) return nullptr;
  }
  std::memcpy(base, &total, sizeof total);
  return static_cast<char*>(base) + k_block_header;
}

void decoder_free(void*, void* block) {
  if (block == nullptr) return;
  char* base = static_cast<char*>(block) - k_block_header;
  size_t total;
  std::memcpy(&total, base, sizeof total);
  if (total >= k_map_from)
    munmap(base, total);
  else
    std::free(base);
}

// Whether a body's pages were given back before: true the first time a
// start address is seen (and never once the set is full). Lock-free, since
// every reply asks.
bool first_time_seen(uintptr_t body) {
  constexpr size_t k_slots = 1024;  // several times the bodies of a web build
  static std::array<std::atomic<uintptr_t>, k_slots> seen{};
  size_t slot = static_cast<size_t>((body >> 4) * 0x9E3779B97F4A7C15ull >> 54) % k_slots;
  for (size_t tries = 0; tries < k_slots; ++tries, slot = (slot + 1) % k_slots) {
    uintptr_t held = seen[slot].load(std::memory_order_relaxed);
    if (held == 0 && seen[slot].compare_exchange_strong(held, body, std::memory_order_relaxed))
      return true;
    if (held == body) return false;
  }
  return false;
}

// A body read from the program's own image comes back from the file when it
// is touched again, so once decoded its pages need not stay in the process:
// otherwise every page of the web application served once would be counted
// in the shell's memory for good. A read maps the cached pages around the
// one it faults on too (the kernel's fault-around, 64 KiB by default), so
// the whole windows around the body go, or the next body's read would bring
// this one back. A body smaller than a window gives its pages back after
// its first reply only: one asked for again is likely to be asked for over
// and over, and each drop costs a flush of the page tables on every core
// running a worker, then the faults to map them again, which a small reply
// cannot carry. Bytes anywhere else (a copy on the heap) are left alone.
void drop_image_pages(const uint8_t* begin, const uint8_t* end) {
  constexpr uintptr_t k_window = 64 * 1024;
  const auto image_begin = reinterpret_cast<uintptr_t>(__ehdr_start);
  const auto image_end = reinterpret_cast<uintptr_t>(etext);
  uintptr_t lo = reinterpret_cast<uintptr_t>(begin);
  uintptr_t hi = reinterpret_cast<uintptr_t>(end);
  if (hi <= lo || lo < image_begin || hi > image_end) return;
  if (hi - lo < k_window && !first_time_seen(lo)) return;
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  lo = std::max(lo & ~(k_window - 1), (image_begin + page - 1) & ~(page - 1));
  hi = std::min((hi + k_window - 1) & ~(k_window - 1), image_end & ~(page - 1));
  if (lo < hi) (void)madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
}

const AssetRow* find_row(const AssetTable& table, std::string_view key) {
  if (table.rows.empty() || table.displacements.empty()) return nullptr;
  AssetHash h = asset_hash(key, table.hash_key);
  const AssetDisplacement& d = table.displacements[h.g % table.displacements.size()];
  const AssetRow& row =
      table.rows[asset_slot(h, d.d1, d.d2, static_cast<uint32_t>(table.rows.size()))];
  if (row.key.size() != key.size() || row.key != key) return nullptr;
  return &row;
}

std::string_view stored_bytes(const AssetTable& table, const AssetRow& row) {
  return {reinterpret_cast<const char*>(table.blob + row.offset), static_cast<size_t>(row.length)};
}

}  // namespace

AssetDecoder::AssetDecoder(std::string_view stored, ImagePages pages)
    : m_state(BrotliDecoderCreateInstance(decoder_alloc, decoder_free, nullptr)),
      m_begin(reinterpret_cast<const uint8_t*>(stored.data())),
      m_next(m_begin),
      m_avail(stored.size()),
      m_pages(pages) {}

AssetDecoder::~AssetDecoder() {
  if (m_state != nullptr) BrotliDecoderDestroyInstance(m_state);
  if (m_pages == ImagePages::give_back) drop_image_pages(m_begin, m_next);
}

std::optional<size_t> AssetDecoder::read(std::span<char> into) {
  if (m_state == nullptr) return std::nullopt;
  if (m_done || into.empty()) return size_t{0};
  uint8_t* next_out = reinterpret_cast<uint8_t*>(into.data());
  size_t avail_out = into.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Loop until something came out: a call may consume input alone.
  while (avail_out == into.size()) {
    result = BrotliDecoderDecompressStream(m_state, &m_avail, &m_next, &avail_out, &next_out,
                                           nullptr);
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
  }
  if (result == BROTLI_DECODER_RESULT_SUCCESS) {
    if (m_avail != 0) return std::nullopt;
    m_done = true;
  } else if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    return std::nullopt;
  }
  return into.size() - avail_out;
}

std::optional<std::string> decode_asset(std::string_view stored, uint64_t plain_length) {
  AssetDecoder decoder(stored);
  std::string out(static_cast<size_t>(plain_length), '\0');
  size_t filled = 0;
  while (true) {
    std::optional<size_t> got = decoder.read(std::span<char>(out).subspan(filled));
    if (!got) return std::nullopt;
    if (*got == 0) break;
    filled += *got;
  }
  // The body ended short, or had more than its recorded length.
  if (filled != out.size()) return std::nullopt;
  char extra;
  std::optional<size_t> more = decoder.read(std::span<char>(&extra, 1));
  if (!more || *more != 0) return std::nullopt;
  return out;
}

std::optional<std::string> asset_table_get(const AssetTable& table, std::string_view key) {
  const AssetRow* row = find_row(table, key);
  if (row == nullptr) return std::nullopt;
  return decode_asset(stored_bytes(table, *row), row->plain_length);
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

// Enough for every signature, after leading white space of any sensible length.
constexpr size_t k_sniff_bytes = 512;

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
    const AssetRow* row = find_row(table, key);
    if (row == nullptr) continue;
    // The type needs only the first bytes; the rest is decoded as it is sent.
    std::string_view stored = stored_bytes(table, *row);
    // The reply reads the same pages again at once.
    AssetDecoder decoder(stored, ImagePages::keep);
    std::array<char, k_sniff_bytes> head;
    size_t filled = 0;
    bool malformed = false;
    while (filled < head.size()) {
      std::optional<size_t> got = decoder.read(std::span<char>(head).subspan(filled));
      if (!got) {
        malformed = true;
        break;
      }
      if (*got == 0) break;
      filled += *got;
    }
    if (malformed || (filled < head.size() && filled != row->plain_length)) continue;
    std::string mime = asset_mime_type(std::string_view(head.data(), filled), typed_path);
    return Asset{{}, std::move(mime), stored, row->plain_length};
  }
  return std::nullopt;
}

}  // namespace vantrel
