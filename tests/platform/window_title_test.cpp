/*
 * Runs window_title_for_page over a table of page titles with "Vantrel" as the fallback name and
 * compares the whole result. Text that is blank or not valid UTF-8 must give the fallback, and
 * long text is cut by characters.
 */
#include "platform/window_title.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace vantrel::platform {
namespace {

struct TitleCase {
  const char* name;
  std::string page;
  std::string window;
};

class WindowTitleFromPage : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitleFromPage, IsThePagesTitleCleanedOrTheFallback) {
  EXPECT_EQ(window_title_for_page(GetParam().page, "Vantrel"), GetParam().window);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTitleFromPage,
    ::testing::Values(
        TitleCase{"screen", "Inbox – Vantrel", "Inbox – Vantrel"},
        TitleCase{"untitled page", "", "Vantrel"},
        TitleCase{"only spaces", " \t ", "Vantrel"},
        TitleCase{"trimmed", "  Fix the login – Vantrel \n", "Fix the login – Vantrel"},
        TitleCase{"line break and invisible marks dropped", "Fix\nthe\xE2\x80\x8B login", "Fixthe login"},
        TitleCase{"not UTF-8", "Fix \xFF login", "Vantrel"},
        TitleCase{"cut at 120 characters, not bytes", std::string(130, 'x') + "\xC3\xA9",
                  std::string(120, 'x')},
        TitleCase{"non-ASCII kept whole", std::string(119, 'x') + "\xC3\xA9\xC3\xA9",
                  std::string(119, 'x') + "\xC3\xA9"}),
    [](const auto& info) {
      // GoogleTest takes letters, digits and underscores in a parameter name, so "not UTF-8"
      // becomes "not_UTF_8". Labels must still differ after this replacement, or the suite is
      // rejected for duplicate names.
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace vantrel::platform
