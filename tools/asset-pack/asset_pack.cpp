// asset_pack <dist dir> <out dir> <symbol> [quality]
//
// Writes <out>/blob.bin (every file brotli-compressed, back to back),
// <out>/blob.S (which .incbin's it) and <out>/index.cpp (the key index: a
// hash-and-displace perfect hash, so a lookup is one hash and one compare).

#include <brotli/encode.h>
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "context/asset_hash.hpp"

namespace fs = std::filesystem;
using vantrel::asset_hash;
using vantrel::asset_slot;
using vantrel::AssetHash;

namespace {

struct File {
  std::string key;
  std::string plain;
  std::string packed;
  uint64_t offset = 0;
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + p.string());
  return s.str();
}

void write_file(const fs::path& p, const std::string& content) {
  fs::path temp = p;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  fs::rename(temp, p);
}

std::string compress(const std::string& plain, int quality) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

struct Index {
  uint64_t hash_key = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<int> slot_to_file;
};

// Hash and displace: buckets by g, biggest first, each gets the first
// (d1, d2) that puts all its keys on free rows.
bool try_build(const std::vector<File>& files, uint64_t hash_key, Index& index) {
  const uint32_t rows = static_cast<uint32_t>(files.size());
  const uint32_t buckets = std::max<uint32_t>(1, rows / 5 + 1);
  std::vector<std::vector<int>> by_bucket(buckets);
  std::vector<AssetHash> hashes;
  for (size_t i = 0; i < files.size(); ++i) {
    hashes.push_back(asset_hash(files[i].key, hash_key));
    by_bucket[hashes.back().g % buckets].push_back(static_cast<int>(i));
  }
  std::vector<uint32_t> order(buckets);
  for (uint32_t i = 0; i < buckets; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return by_bucket[a].size() > by_bucket[b].size(); });
  index.hash_key = hash_key;
  index.pairs.assign(buckets, {0, 0});
  index.slot_to_file.assign(rows, -1);
  for (uint32_t b : order) {
    const auto& members = by_bucket[b];
    if (members.empty()) continue;
    bool placed = false;
    for (uint32_t d1 = 0; d1 < rows && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < rows && !placed; ++d2) {
        std::vector<uint32_t> slots;
        bool ok = true;
        for (int m : members) {
          uint32_t s = asset_slot(hashes[static_cast<size_t>(m)], d1, d2, rows);
          if (index.slot_to_file[s] != -1 || std::find(slots.begin(), slots.end(), s) != slots.end()) {
            ok = false;
            break;
          }
          slots.push_back(s);
        }
        if (!ok) continue;
        for (size_t k = 0; k < members.size(); ++k) index.slot_to_file[slots[k]] = members[k];
        index.pairs[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      out += fmt::format("\\{:03o}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: asset_pack <dist dir> <out dir> <symbol> [quality]\n";
    return 2;
  }
  try {
    fs::path dist = argv[1];
    fs::path out = argv[2];
    std::string symbol = argv[3];
    int quality = argc > 4 ? std::stoi(argv[4]) : 11;
    fs::create_directories(out);

    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file()) continue;
      std::string rel = fs::relative(entry.path(), dist).generic_string();
      if (rel.starts_with(".")) continue;
      files.push_back({"/" + rel, read_all(entry.path()), {}, 0});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

    std::vector<std::future<std::string>> jobs;
    for (auto& f : files)
      jobs.push_back(std::async(std::launch::async, [&f, quality] { return compress(f.plain, quality); }));
    std::string blob;
    for (size_t i = 0; i < files.size(); ++i) {
      files[i].packed = jobs[i].get();
      files[i].offset = blob.size();
      blob += files[i].packed;
    }

    Index index;
    if (!files.empty()) {
      bool built = false;
      for (uint64_t seed = 1; seed < 10000 && !built; ++seed)
        built = try_build(files, vantrel::mix64(seed), index);
      if (!built) throw std::runtime_error("no perfect hash found");
    }

    std::string cpp;
    cpp += "// Generated by asset_pack from the web build. Do not edit.\n";
    cpp += "#include \"context/asset_table.hpp\"\n\n";
    cpp += fmt::format("extern \"C\" const unsigned char {}_blob[];\n\n", symbol);
    cpp += "namespace vantrel {\nnamespace {\n\n";
    cpp += "using namespace std::string_view_literals;\n\n";
    cpp += "constexpr AssetDisplacement k_displacements[] = {\n";
    if (index.pairs.empty()) cpp += "    {0, 0},\n";
    for (auto [d1, d2] : index.pairs) cpp += fmt::format("    {{{}u, {}u}},\n", d1, d2);
    cpp += "};\n\nconstexpr AssetRow k_rows[] = {\n";
    if (files.empty()) cpp += "    {\"\"sv, 0, 0, 0},\n";
    for (int f : index.slot_to_file) {
      const File& file = files[static_cast<size_t>(f)];
      cpp += fmt::format("    {{{}sv, {}u, {}u, {}u}},\n", cpp_string(file.key), file.offset,
                         file.packed.size(), file.plain.size());
    }
    cpp += "};\n\n}  // namespace\n\n";
    cpp += fmt::format("const AssetTable& {}() {{\n", symbol);
    cpp += fmt::format(
        "  static const AssetTable table{{{}ull, k_displacements, std::span<const AssetRow>(k_rows, {}), {}_blob}};\n",
        index.hash_key, files.size(), symbol);
    cpp += "  return table;\n}\n\n}  // namespace vantrel\n";

    std::string asm_text;
    asm_text += "/* Generated by asset_pack. */\n";
    asm_text += "  .section .rodata\n";
    asm_text += fmt::format("  .global {0}_blob\n  .type {0}_blob, @object\n  .balign 16\n{0}_blob:\n", symbol);
    asm_text += fmt::format("  .incbin \"{}\"\n", fs::absolute(out / "blob.bin").string());
    asm_text += "  .byte 0\n";
    asm_text += "  .section .note.GNU-stack,\"\",@progbits\n";

    write_file(out / "blob.bin", blob);
    write_file(out / "blob.S", asm_text);
    write_file(out / "index.cpp", cpp);
    uint64_t plain = 0;
    for (const auto& f : files) plain += f.plain.size();
    std::cout << fmt::format("asset_pack: {} files, {} bytes plain, {} bytes packed\n", files.size(), plain,
                             blob.size());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "asset_pack: " << e.what() << "\n";
    return 1;
  }
}
