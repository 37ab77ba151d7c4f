/*
 * Checks the assets built into this program, not a fixture: the start page and what it links can
 * be found and decoded, and decoding a large body returns its memory to the system. The second
 * test counts the pages of the stored body before trusting the saving, then decodes again to show
 * that nothing was lost.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <regex>

#include "context/asset_table.hpp"

namespace vantrel {
namespace {

TEST(EmbeddedAssets, ServeTheBuiltPageAndEverythingItLinks) {
  const auto& table = embedded_asset_table();
  auto asset = resolve_asset(table, "/");
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(asset->mime_type, "text/html");
  auto page = decode_asset(asset->stored, asset->stored_plain_length);
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(page->find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_EQ(page->find("<script>"), std::string::npos) << "the policy forbids inline scripts";

  // The group captures the path alone, starting at /assets/, which is the form of a table key.
  std::regex linked(R"((?:src|href)="(/assets/[^"]+)\")");
  int found = 0;
  for (std::sregex_iterator it(page->begin(), page->end(), linked), end; it != end; ++it) {
    std::string key = (*it)[1];
    EXPECT_TRUE(asset_table_get(table, key).has_value()) << key;
    ++found;
  }
  EXPECT_GE(found, 2) << "the page links its module and its stylesheet";
}

// Pages of [begin, end) mapped into this process now, from /proc/self/pagemap.
size_t mapped_pages(const void* begin, size_t length) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin) / page;
  // Both ends are included. With pages of 4,096 bytes, 8,192 bytes from address 4,000 end at
  // 12,191 and touch pages 0 to 2.
  const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + length - 1) / page;
  int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  // The largest value makes the caller's upper limit fail, so an unreadable page map cannot pass
  // as nothing mapped.
  if (fd < 0) return SIZE_MAX;
  size_t mapped = 0;
  for (uintptr_t p = first; p <= last; ++p) {
    uint64_t entry = 0;
    // The file has one 8-byte entry per virtual page, so the page number times 8 is the offset.
    if (pread(fd, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) != sizeof entry) {
      mapped = SIZE_MAX;
      break;
    }
    // Bit 63 is set while the page is present in memory.
    mapped += (entry >> 63) & 1;
  }
  close(fd);
  return mapped;
}

TEST(EmbeddedAssets, GiveBackThePagesOfADecodedBodyAndDecodeItAgainAlike) {
  const auto& table = embedded_asset_table();
  const AssetRow* largest = &table.rows.front();
  for (const auto& row : table.rows)
    if (row.length > largest->length) largest = &row;
  // A view straight into the blob, since a copy would not lie in the program's image.
  std::string_view stored(reinterpret_cast<const char*>(table.blob + largest->offset),
                          static_cast<size_t>(largest->length));
  // A small body might fit in the two end pages that may stay, and the limit below would then
  // prove nothing.
  ASSERT_GT(stored.size(), size_t{64 * 1024}) << "the web build has no large body to test with";

  auto first = decode_asset(stored, largest->plain_length);
  ASSERT_TRUE(first.has_value()) << largest->key;
  // Only the partial pages at both ends may stay.
  EXPECT_LE(mapped_pages(stored.data(), stored.size()), size_t{2});
  EXPECT_EQ(decode_asset(stored, largest->plain_length), first) << largest->key;

  // A copy on the heap keeps its bytes: only the program's image is given back.
  const std::string copy(stored);
  EXPECT_EQ(decode_asset(copy, largest->plain_length), first);
  // The second decode is the telling one: had the first given the heap pages back, their bytes
  // would be gone by now.
  EXPECT_EQ(decode_asset(copy, largest->plain_length), first);
}

}  // namespace
}  // namespace vantrel
