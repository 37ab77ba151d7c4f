/*
 * Pins down helpers that validate, repair, count, cut, trim and convert UTF-8. Input and expected
 * output are mostly spelled as bytes, so each case shows where a sequence starts and ends.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Utf8, ValidatesAsTheStandardSays) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},         {"\xC3\xA9", true},          {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true}, {"\xC0\xAF", false},       // overlong
      {"\xED\xA0\x80", false},    // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE2\x82", false},          // cut short
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8, LossyReplacesEachMaximalInvalidPart) {
  // The literal is split because b is a hex digit and would otherwise join the \xFF escape.
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated three-byte sequence is one replacement, not two.
  EXPECT_EQ(lossy_utf8("\xE2\x82x"), "\xEF\xBF\xBDx");
  // C0 can start no valid sequence and AF is a stray continuation byte, so each gets its own
  // replacement.
  EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("ok \xE2\x82\xAC"), "ok \xE2\x82\xAC");
}

TEST(Utf8, CountsAndCutsInCharacters) {
  // Ten bytes, six characters: h, a two-byte letter, l, l, o and a four-byte emoji.
  EXPECT_EQ(count_chars("h\xC3\xA9llo\xF0\x9F\x98\x80"), 6u);
  EXPECT_EQ(take_chars("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(take_chars("ab", 5), "ab");
}

TEST(Utf8, TrimsTheWhiteSpaceProperty) {
  // U+3000 goes from the front, U+00A0 and U+2028 from the back; the inner space stays.
  EXPECT_EQ(trim_white_space(" \t\xE3\x80\x80x y\xC2\xA0\xE2\x80\xA8"), "x y");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // ZWSP is not White_Space
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_TRUE(is_unicode_white_space(0x85));
  EXPECT_TRUE(is_unicode_white_space(0x200A));
  EXPECT_FALSE(is_unicode_white_space(0x200B));
  EXPECT_FALSE(is_unicode_white_space(0x180E));
}

TEST(Utf8, EncodesAndDecodes) {
  std::u32string cps = {U'a', 0xE9, 0x20AC, 0x1F600};
  EXPECT_EQ(decode_utf8(encode_utf8(cps)), cps);
  EXPECT_EQ(decode_utf8("\xFF"), std::nullopt);
}

}  // namespace
}  // namespace vantrel
