#include <gtest/gtest.h>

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

  std::regex linked(R"((?:src|href)="(/assets/[^"]+)\")");
  int found = 0;
  for (std::sregex_iterator it(page->begin(), page->end(), linked), end; it != end; ++it) {
    std::string key = (*it)[1];
    EXPECT_TRUE(asset_table_get(table, key).has_value()) << key;
    ++found;
  }
  EXPECT_GE(found, 2) << "the page links its module and its stylesheet";
}

}  // namespace
}  // namespace vantrel
