/*
 * Checks three steps of reading JSON: strict parsers that turn text into a document or an error,
 * read_record, which sorts a parsed value into slots laid out by a field list, and small typed
 * views that give nullopt on a mismatch. The parser tests start from raw text. The record and view
 * tests start from Json::parse, so only the later step decides their outcome.
 */
#include "util/strict_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vantrel {
namespace {

TEST(StrictJson, RefusesWhatALenientReaderWouldAccept) {
  struct Case {
    const char* text;
    bool ok;
  };
  // These texts are C strings and end at their first NUL, so input with a NUL inside belongs to
  // the std::string cases of the next test.
  const Case cases[] = {
      {R"({"a":1})", true},
      {" {\"a\":1} \n\t", true},
      {R"({"a":1,"a":2})", false},                // repeated key
      {R"({"o":{"k":1,"k":1}})", false},          // repeated key deeper down
      {R"([{"k":1},{"k":1}])", true},             // same key in sibling objects
      {R"({"a":1} x)", false},                    // trailing text
      {R"({"a":1}{})", false},                    // a second document
      {"{\"a\":\"\xff\"}", false},                // invalid UTF-8 in a string
      {"{\"a\":\"\xed\xa0\x80\"}", false},        // encoded surrogate
      {"", false},
      {"nul", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_strict_json(c.text).ok(), c.ok) << c.text;
  }
}

TEST(StrictJson, ReadsEveryByteOfTheText) {
  using namespace std::string_literals;
  // The s suffix keeps a literal's full length. Without it the first text would shrink to {"a":1}
  // and be accepted.
  const std::pair<std::string, bool> cases[] = {
      {"{\"a\":1}\0junk"s, false},           // a NUL does not end the text
      {"{\"a\":1}\0"s, false},
      {"{\"a\":1} \0 "s, false},
      {"{\"a\":\"x\0y\"}"s, false},         // nor may it stand raw in a string
      {"{\"a\":\"x\\u0000y\"}"s, true},     // escaped, it may
      {"\xEF\xBB\xBF{\"a\":1}"s, false},     // byte-order mark
      {" \xEF\xBB\xBF{\"a\":1}"s, false},
      {"{\"a\":1}\xEF\xBB\xBF"s, false},
      {"{\"a\":1}\x0c"s, false},             // form feed is not JSON white space
      {"\r\n\t {\"a\":1}\r\n\t "s, true},
  };
  for (const auto& [text, ok] : cases) {
    EXPECT_EQ(parse_strict_json(text).ok(), ok) << ::testing::PrintToString(text);
    // Both readers must agree on every text; they may differ in key order, not in what they
    // accept.
    EXPECT_EQ(parse_strict_ordered_json(text).ok(), ok) << ::testing::PrintToString(text);
  }
}

TEST(StrictJson, LimitsNesting) {
  // nested(2) gives [[]], so the argument is exactly the number of arrays open at once: 128 is
  // accepted and 129 is not.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_strict_json(nested(128)).ok());
  auto deep = parse_strict_json(nested(129));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), "nesting is too deep");
}

TEST(StrictJson, OrderedReaderKeepsKeyOrder) {
  // z stands before a and y before b, so a reader that sorted its keys would dump a different
  // text.
  auto doc = parse_strict_ordered_json(R"({"z":1,"a":{"y":2,"b":3}})");
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->dump(), R"({"z":1,"a":{"y":2,"b":3}})");
}

// The order here fixes the slot numbers of a record and the meaning of array elements. The flag
// marks a required field: leaving out url is an error, leaving out note gives an empty slot.
const RecordField k_fields[] = {{"pid", true}, {"url", true}, {"note", false}};

TEST(Record, ReadsObjectsAndOptionallyArrays) {
  // url comes first in the text, yet slot 0 holds pid, because slots follow k_fields.
  auto obj = read_record(Json::parse(R"({"url":"u","pid":3})"), k_fields);
  ASSERT_TRUE(obj.ok());
  EXPECT_EQ((*obj)[0]->get<int>(), 3);
  EXPECT_FALSE((*obj)[2].has_value());

  EXPECT_FALSE(read_record(Json::parse(R"([3,"u"])"), k_fields).ok());
  auto arr = read_record(Json::parse(R"([3,"u"])"), k_fields, {UnknownKeys::refuse, ArrayForm::accept});
  ASSERT_TRUE(arr.ok());
  EXPECT_EQ((*arr)[1]->get<std::string>(), "u");
}

TEST(Record, ReportsWhatIsWrong) {
  struct Bad {
    const char* text;
    RecordRules rules;
    const char* error;
  };
  // In array form [1] fills pid and leaves url missing. The four-element array fails on its
  // length, one more than k_fields has entries.
  const Bad cases[] = {
      {R"({"pid":1})", {}, "missing field \"url\""},
      {R"({"pid":1,"url":"u","x":0})", {}, "unknown field \"x\""},
      {R"([1])", {UnknownKeys::refuse, ArrayForm::accept}, "missing field \"url\""},
      {R"([1,"u",null,4])", {UnknownKeys::refuse, ArrayForm::accept}, "expected at most 3 elements"},
      {R"("text")", {}, "expected an object"},
  };
  for (const auto& c : cases) {
    auto r = read_record(Json::parse(c.text), k_fields, c.rules);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  EXPECT_TRUE(read_record(Json::parse(R"({"pid":1,"url":"u","x":0})"), k_fields,
                          {UnknownKeys::ignore, ArrayForm::refuse})
                  .ok());
}

TEST(JsonViews, RefuseOtherTypes) {
  EXPECT_EQ(json_u64(Json::parse("7")), 7u);
  EXPECT_EQ(json_u64(Json::parse("-1")), std::nullopt);
  // 7.0 is parsed as a floating-point number, so it is refused although its value is whole.
  EXPECT_EQ(json_u64(Json::parse("7.0")), std::nullopt);
  EXPECT_EQ(json_u64(Json::parse("\"7\"")), std::nullopt);
  EXPECT_EQ(json_i64(Json::parse("-5")), -5);
  // This is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one.
  EXPECT_EQ(json_i64(Json::parse("18446744073709551615")), std::nullopt);
  EXPECT_EQ(json_bool(Json::parse("1")), std::nullopt);
  EXPECT_EQ(json_string(Json::parse("\"x\"")), "x");
}

}  // namespace
}  // namespace vantrel
