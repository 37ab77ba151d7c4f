#include <gtest/gtest.h>

#include <regex>

#include "context/asset_table.hpp"

namespace vantrel {
namespace {

TEST(EmbeddedAssets, ServeTheBuiltPageAndEverythingItLinks) {
  const auto& table = embedded_asset_table();
  auto page = resolve_asset(table, "/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->mime_type, "text/html");
  EXPECT_NE(page->bytes.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_EQ(page->bytes.find("<script>"), std::string::npos) << "the policy forbids inline scripts";

  std::regex linked(R"((?:src|href)="(/assets/[^"]+)\")");
  int found = 0;
  for (std::sregex_iterator it(page->bytes.begin(), page->bytes.end(), linked), end; it != end; ++it) {
    std::string key = (*it)[1];
    auto asset = asset_table_get(table, key);
    EXPECT_TRUE(asset.has_value()) << key;
    ++found;
  }
  EXPECT_GE(found, 2) << "the page links its module and its stylesheet";
}

}  // namespace
}  // namespace vantrel
