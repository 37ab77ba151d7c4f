/*
 * Feeds text and raw request bodies straight to clean_text and the three body parsers and compares
 * the results, with no server involved. Each table test walks its rows in one loop and prints the
 * row's label when a check fails. A refused body is checked by its exact error text, because the
 * endpoints put that text in their replies. An ASSERT ends its whole test at the first bad row,
 * while an EXPECT lets the remaining rows run.
 */
#include "server/shell_bodies.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/utf8.hpp"

namespace vantrel::server {
namespace {

using namespace std::string_literals;

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CleanText, JoinsWhiteSpaceRunsAndCutsAtTheLimitInCharacters) {
  struct Case {
    const char* label;
    // The texts are std::string rather than const char* so that a NUL inside them survives:
    // "a\0b"s is three bytes, where a C string would end after the first.
    std::string text;
    size_t limit;
    std::string expected;
  };
  // The ellipsis counts towards the limit, so a text cut at 120 keeps 119 characters of its own
  // and adds one.
  const std::string a119 = repeat("a", 119);
  // White space is trimmed and joined before counting: the row with 60 a's and 59 b's is 126
  // characters long as given and exactly 120 after joining, so it is not cut. In the control
  // character rows "b" is a separate literal because a hex escape takes every hex digit after it,
  // and \x7fb would be read as one escape.
  const Case cases[] = {
      {"runs of ASCII white space", "  two\n\t words  ", 120, "two words"},
      {"Unicode White_Space", "\u00a0one\u2003\u3000\u0085two\u2029", 120, "one two"},
      {"only white space", " \u00a0\u202f\u205f\u1680 ", 120, ""},
      {"zero-width space is not white space", "a\u200bb", 120, "a\u200bb"},
      {"control characters stay", "a\x01\x7f"s + "b", 120, "a\x01\x7f"s + "b"},
      {"NUL stays", "a\0b"s, 120, "a\0b"s},
      {"exactly the limit", repeat("a", 120), 120, repeat("a", 120)},
      {"one over the limit", repeat("a", 121), 120, a119 + "\u2026"},
      {"the limit counts after joining", "  " + repeat("a", 60) + " \n " + repeat("b", 59) + "  ",
       120, repeat("a", 60) + " " + repeat("b", 59)},
      {"a body one over its limit", repeat("b", 301), 300, repeat("b", 299) + "\u2026"},
      {"a body at its limit", repeat("b", 300), 300, repeat("b", 300)},
      {"multi-byte character is the last one kept", repeat("a", 118) + "\u00e9\u20ac\u20ac", 120,
       repeat("a", 118) + "\u00e9\u2026"},
      {"four-byte characters are one each", repeat("\U0001F600", 121), 120,
       repeat("\U0001F600", 119) + "\u2026"},
  };
  for (const Case& c : cases) {
    std::string cleaned = clean_text(c.text, c.limit);
    EXPECT_EQ(cleaned, c.expected) << c.label;
    // A cut in the middle of a multi-byte character would leave broken UTF-8. For 121 four-byte
    // characters the result is 119 of them and the ellipsis, 479 bytes but 120 characters, so the
    // next check has to count characters.
    EXPECT_TRUE(is_valid_utf8(cleaned)) << c.label;
    EXPECT_LE(count_chars(cleaned), c.limit) << c.label;
  }
}

TEST(ParseNotification, ReadsTheObjectOrArrayFormAndRefusesEverythingElseWithOneMessage) {
  struct Case {
    const char* label;
    std::string body;
    std::string title;  // empty: refused
    std::string text;
  };
  const Case cases[] = {
      {"object", R"({"title": "Done", "body": "Task finished"})", "Done", "Task finished"},
      {"keys in any order", R"({"body": "B", "title": "A"})", "A", "B"},
      {"body left out", R"({"title": "Done"})", "Done", ""},
      {"JSON white space around the value", " \r\n\t{\"title\": \"Done\"}\n ", "Done", ""},
      {"array of two", R"(["T", "B"])", "T", "B"},
      {"array of one", R"(["T"])", "T", ""},
      {"texts are cleaned", R"({"title": "  Build \n\t done ", "body": " a\u00a0\u00a0b "})",
       "Build done", "a b"},
      {"escaped NUL in the title stays", R"({"title": "\u0000"})", "\0"s, ""},
      {"body null", R"({"title": "Done", "body": null})", "", ""},
      {"unknown key", R"({"title": "A", "body": "B", "urgent": true})", "", ""},
      {"repeated key", R"({"title": "A", "title": "B"})", "", ""},
      {"missing title", R"({"body": "B"})", "", ""},
      {"key differs in case", R"({"Title": "A"})", "", ""},
      {"title not a string", R"({"title": 5})", "", ""},
      {"title null", R"({"title": null})", "", ""},
      {"empty array", "[]", "", ""},
      {"array too long", R"(["T", "B", "C"])", "", ""},
      {"array with a number", R"(["T", 1])", "", ""},
      {"a second value after", R"({"title": "Done"} {"title": "Again"})", "", ""},
      {"a stray byte after", R"({"title": "Done"}x)", "", ""},
      {"form feed is not JSON white space", "{\"title\": \"Done\"}\f", "", ""},
      {"empty body", "", "", ""},
      {"only white space", "  \n", "", ""},
      {"a bare string", R"("Done")", "", ""},
      {"null", "null", "", ""},
      {"bad UTF-8 in a string", "{\"title\": \"\xff\"}", "", ""},
      {"a lone surrogate escape", R"({"title": "\ud800"})", "", ""},
  };
  for (const Case& c : cases) {
    Result<Notification> parsed = parse_notification(c.body);
    // An empty title marks a refused row. The NUL row still counts as accepted, because "\0"s has
    // length one. Titles that clean to nothing get a different message, so they have a test of
    // their own.
    if (c.title.empty()) {
      ASSERT_FALSE(parsed.ok()) << c.label;
      EXPECT_EQ(parsed.error(), "Expected {title, body}") << c.label;
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << c.label << ": " << parsed.error();
    EXPECT_EQ(parsed->title, c.title) << c.label;
    EXPECT_EQ(parsed->body, c.text) << c.label;
  }
}

// The form is right in these bodies, so the refusal carries its own message. U+00A0 and U+3000 are
// white space to the cleaning, so titles made of them count as empty, in the array form too.
TEST(ParseNotification, RefusesATitleThatCleansToNothing) {
  for (const char* body : {R"({"title": ""})", R"({"title": " \n\t "})",
                           R"({"title": "\u00a0\u00a0", "body": "text"})", R"(["\u3000"])"}) {
    Result<Notification> parsed = parse_notification(body);
    ASSERT_FALSE(parsed.ok()) << body;
    EXPECT_EQ(parsed.error(), "A notification needs a title") << body;
  }
}

TEST(ParseNotification, CutsTheTitleAt120AndTheBodyAt300Characters) {
  // The raw pieces supply the JSON quotes around the repeated text. Both values are one character
  // over their limits, so both lose two characters and gain the ellipsis.
  const std::string body =
      R"({"title": ")" + repeat("t", 121) + R"(", "body": ")" + repeat("\u00e9", 301) + R"("})";
  Result<Notification> parsed = parse_notification(body);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->title, repeat("t", 119) + "\u2026");
  EXPECT_EQ(parsed->body, repeat("\u00e9", 299) + "\u2026");
}

// The dialog title follows other rules than clean_text: control characters are removed rather than
// kept or replaced, and white space inside the title stays as sent. A title that is missing, null
// or left with nothing falls back to the default text instead of being refused.
TEST(ParseFolderRequest, GivesTheDialogTitle) {
  struct Case {
    const char* label;
    std::string body;
    std::string title;  // empty: refused with "Expected {title}"
  };
  const std::string chosen = "Choose a folder";
  // A body of nothing but white space counts as no request and gives the default, and here a form
  // feed is accepted. After a JSON value the JSON rules apply and the same form feed is refused.
  const Case cases[] = {
      {"empty body", "", chosen},
      {"spaces and line feeds", "  \n\n ", chosen},
      {"form feed and tab only", "\f\t\r", chosen},
      {"title null", R"({"title": null})", chosen},
      {"empty object", "{}", chosen},
      {"empty array", "[]", chosen},
      {"array with null", "[null]", chosen},
      {"white space title", R"({"title": " \t  "})", chosen},
      {"control characters only", R"({"title": "\u0001\u007f\u009f"})", chosen},
      {"plain title", R"({"title": "Pick a project"})", "Pick a project"},
      {"array form", R"(["Pick"])", "Pick"},
      {"a tab is removed, not replaced", R"({"title": "My\tFolder"})", "MyFolder"},
      {"line feed and C1 controls removed", R"({"title": "a\nb\u0085c\u0000d"})", "abcd"},
      {"Unicode white space trimmed at the ends", R"({"title": "\u00a0 Pick \u3000"})", "Pick"},
      {"inner white space untouched", R"({"title": "Pick \u00a0 one"})", "Pick \u00a0 one"},
      {"title not a string", R"({"title": 5})", ""},
      {"unknown key", R"({"name": "x"})", ""},
      {"repeated key", R"({"title": "a", "title": "b"})", ""},
      {"array too long", R"(["a", "b"])", ""},
      {"form feed after the value", "{\"title\": \"x\"}\f", ""},
      {"not JSON", "title=x", ""},
      {"a bare string", R"("x")", ""},
  };
  for (const Case& c : cases) {
    Result<std::string> title = parse_folder_request(c.body);
    if (c.title.empty()) {
      ASSERT_FALSE(title.ok()) << c.label;
      EXPECT_EQ(title.error(), "Expected {title}") << c.label;
      continue;
    }
    ASSERT_TRUE(title.ok()) << c.label << ": " << title.error();
    EXPECT_EQ(*title, c.title) << c.label;
  }
}

TEST(ParseFolderRequest, KeepsThe120FirstRemainingCharactersBeforeTrimming) {
  // Controls do not count; the cut comes first, so a space at the cut is trimmed.
  const std::string title = repeat("\\u0001", 10) + repeat("\u00e9", 119) + " " + repeat("b", 80);
  Result<std::string> parsed = parse_folder_request(R"({"title": ")" + title + R"("})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(*parsed, repeat("\u00e9", 119));

  // No ellipsis marks the cut here, unlike in clean_text, so all 120 characters are the title's
  // own.
  Result<std::string> long_title = parse_folder_request(R"({"title": ")" + repeat("x", 200) + R"("})");
  ASSERT_TRUE(long_title.ok());
  EXPECT_EQ(*long_title, repeat("x", 120));
}

TEST(ParseOpenRequest, ReadsKindIdAndOptionalNumbers) {
  struct Case {
    const char* label;
    std::string body;
    bool accepted;
    Spec::Kind kind = Spec::Kind::chat;
    // An empty optional means that the request left the number out or sent null, which has to stay
    // distinct from 0. The default members let a refused row stop after its flag.
    std::optional<double> x = {}, y = {}, width = {}, height = {};
  };
  // The array form needs all six places, with null for a number left out, so two or seven elements
  // are refused; notifications and folder requests accept shorter arrays. The numbers in accepted
  // rows are exact in binary, -20.5 included, so comparing doubles for equality holds.
  const Case cases[] = {
      {"kind and id only", R"({"kind": "task", "id": "abc"})", true, Spec::Kind::task},
      {"every number", R"({"kind": "chat", "id": "abc", "x": 10, "y": -20.5, "width": 1.2e3, "height": 800})",
       true, Spec::Kind::chat, 10, -20.5, 1200, 800},
      {"null numbers are absent", R"({"kind": "chat", "id": "abc", "x": 10, "y": null})", true,
       Spec::Kind::chat, 10},
      {"kind as a one-key object", R"({"kind": {"chat": null}, "id": "abc"})", true, Spec::Kind::chat},
      {"task as a one-key object", R"({"id": "abc", "kind": {"task": null}})", true, Spec::Kind::task},
      {"array of six", R"(["chat", "abc", null, null, null, null])", true, Spec::Kind::chat},
      {"array with numbers", R"(["task", "abc", 1, 2, 900, 700])", true, Spec::Kind::task, 1, 2, 900, 700},
      {"kind in another case", R"({"kind": "Task", "id": "abc"})", false},
      {"unknown kind", R"({"kind": "note", "id": "abc"})", false},
      {"kind object with a value", R"({"kind": {"chat": 1}, "id": "abc"})", false},
      {"kind object with two keys", R"({"kind": {"chat": null, "task": null}, "id": "abc"})", false},
      {"kind null", R"({"kind": null, "id": "abc"})", false},
      {"number as a string", R"({"kind": "chat", "id": "abc", "x": "10"})", false},
      {"number as a boolean", R"({"kind": "chat", "id": "abc", "width": true})", false},
      {"id not a string", R"({"kind": "chat", "id": 5})", false},
      {"id missing", R"({"kind": "chat"})", false},
      {"unknown key", R"({"kind": "chat", "id": "abc", "z": 1})", false},
      {"repeated key", R"({"kind": "chat", "id": "abc", "id": "def"})", false},
      {"array of two", R"(["chat", "abc"])", false},
      {"array of seven", R"(["chat", "abc", 1, 2, 3, 4, 5])", false},
      {"trailing bytes", R"({"kind": "chat", "id": "abc"},)", false},
      // Beyond the range of a double: the JSON reader refuses it outright.
      {"number out of range", R"({"kind": "chat", "id": "abc", "width": 1e999})", false},
      {"empty body", "", false},
  };
  for (const Case& c : cases) {
    Result<OpenRequest> parsed = parse_open_request(c.body);
    if (!c.accepted) {
      ASSERT_FALSE(parsed.ok()) << c.label;
      EXPECT_EQ(parsed.error(), "Expected {kind: chat|task, id, x?, y?, width?, height?}") << c.label;
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << c.label << ": " << parsed.error();
    EXPECT_EQ(parsed->kind, c.kind) << c.label;
    EXPECT_EQ(parsed->id, "abc") << c.label;
    EXPECT_EQ(parsed->x, c.x) << c.label;
    EXPECT_EQ(parsed->y, c.y) << c.label;
    EXPECT_EQ(parsed->width, c.width) << c.label;
    EXPECT_EQ(parsed->height, c.height) << c.label;
  }
}

// The parser hands on the id as sent, spaces and slashes included. The rules for ids are applied
// afterwards: the window endpoint's table has "a/b" refused with k_bad_window_id.
TEST(ParseOpenRequest, PassesTheIdOnUnchecked) {
  Result<OpenRequest> parsed = parse_open_request(R"({"kind": "chat", "id": " ../x "})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->id, " ../x ");
}

}  // namespace
}  // namespace vantrel::server
