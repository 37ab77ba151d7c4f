/*
 * Covers the list of open windows from its JSON text to the registry that keeps it up to date.
 * Reading drops bad entries and repairs geometry, and writing gives a fixed layout that reads
 * back. The registry ties each Spec to a window label, takes geometry and page outcomes by that
 * label, and reaches the disk only through save_window_specs. Tests that use files work in a
 * temporary folder of their own.
 */
#include "conversations/window_list.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "conversations/window_registry.hpp"
#include "temp_dir.hpp"
#include "util/files.hpp"

namespace vantrel {
namespace {

std::string entry(std::string_view kind, std::string_view id, std::string_view rest = "") {
  // rest lands just before the closing brace, so it has to begin with a comma. Doubled braces are
  // how fmt writes a single one. Nothing is escaped, so the arguments must already be fit for
  // JSON.
  return fmt::format(R"({{"kind":"{}","id":"{}","x":10,"y":20,"width":800,"height":600{}}})", kind,
                     id, rest);
}

std::vector<std::string> ids(const std::vector<Spec>& specs) {
  std::vector<std::string> out;
  for (const auto& s : specs) out.push_back(s.id);
  return out;
}

struct FileCase {
  const char* name;
  std::string text;
  std::vector<std::string> restored;
};

TEST(WindowList, KeepsTheValidDistinctEntriesInFileOrder) {
  std::string ten = "[";
  // The comma goes before every entry but the first. Of t0 to t9 the first eight are restored, and
  // t8 and t9 fall away.
  for (int i = 0; i < 10; ++i) ten += (i ? "," : "") + entry("task", fmt::format("t{}", i));
  ten += "]";
  // A bad entry costs only itself, while text that is not one whole JSON array restores nothing,
  // even if a good entry comes first. Duplicates are judged by kind and id together, so chat a and
  // task a both stay. An entry may also be an array of exactly six values: kind, id, x, y, width
  // and height.
  const FileCase cases[] = {
      {"ten entries", ten, {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"}},
      {"duplicate kind and id", "[" + entry("chat", "a") + "," + entry("chat", "a") + "," +
                                    entry("task", "a") + "]",
       {"a", "a"}},
      {"kind note", "[" + entry("note", "n") + "," + entry("chat", "b") + "]", {"b"}},
      {"missing height",
       R"([{"kind":"chat","id":"h","width":800},)" + entry("chat", "b") + "]",
       {"b"}},
      {"width as text",
       R"([{"kind":"chat","id":"w","width":"800","height":600},)" + entry("chat", "b") + "]",
       {"b"}},
      {"null width", R"([{"kind":"chat","id":"w","width":null,"height":600}])", {}},
      {"bad id", "[" + entry("chat", "a b") + "," + entry("chat", "b") + "]", {"b"}},
      {"unknown keys ignored", "[" + entry("chat", "b", R"(,"pinned":true)") + "]", {"b"}},
      {"array form", R"([["task","arr",null,null,900,700]])", {"arr"}},
      {"array of five", R"([["task","arr",null,null,900]])", {}},
      {"object instead of array", entry("chat", "b"), {}},
      {"trailing text", "[" + entry("chat", "b") + "] x", {}},
      {"not JSON", "[{", {}},
      // The JSON reader refuses a number beyond the double range, so no
      // infinite size ever reaches a window: the file restores nothing.
      {"1e999", "[" + entry("chat", "b") + R"(,{"kind":"chat","id":"c","width":1e999,"height":700}])",
       {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ids(parse_window_specs(c.text)), c.restored) << c.name;
}

TEST(WindowList, RepairsGeometryAsItReads) {
  // In the first entry 300 becomes 420 and 5000 becomes 4000. In the second the negative width
  // also rises to 420, and -0.5 is a valid x. In the third y is beyond the range, so the usable x
  // goes with it.
  auto specs = parse_window_specs(
      R"([{"kind":"chat","id":"a","x":5,"width":300,"height":5000},)"
      R"({"kind":"task","id":"b","x":-0.5,"y":3,"width":-7,"height":4000.5},)"
      R"({"kind":"chat","id":"c","x":-20000,"y":30000,"width":420,"height":4000}])");
  // Stops the test here if an entry is missing, because the lines below index all three.
  ASSERT_EQ(specs.size(), 3u);
  // x without y is dropped; sizes are clamped.
  EXPECT_FALSE(specs[0].x.has_value());
  EXPECT_EQ(specs[0].width, 420);
  EXPECT_EQ(specs[0].height, 4000);
  EXPECT_EQ(specs[1].x, -0.5);
  EXPECT_EQ(specs[1].width, 420);
  EXPECT_EQ(specs[1].height, 4000);
  // A partner out of range drops both coordinates.
  EXPECT_FALSE(specs[2].x.has_value());
  EXPECT_FALSE(specs[2].y.has_value());
}

TEST(WindowList, WritesThePrettyFormatThatReadsBack) {
  Spec placed;
  placed.kind = Spec::Kind::task;
  placed.id = "t-1";
  placed.x = -12.5;
  placed.y = 40;
  placed.width = 900;
  placed.height = 700.25;
  Spec centred;
  // The kind is left at its default, which is written as "chat" below.
  centred.id = "c";
  centred.width = 420;
  centred.height = 4000;
  const std::string text = format_window_specs({placed, centred});
  // Pins the whole text: key order, two-space indent, whole numbers with ".0", null for a missing
  // coordinate and no newline at the end.
  EXPECT_EQ(text,
            "[\n"
            "  {\n"
            "    \"kind\": \"task\",\n"
            "    \"id\": \"t-1\",\n"
            "    \"x\": -12.5,\n"
            "    \"y\": 40.0,\n"
            "    \"width\": 900.0,\n"
            "    \"height\": 700.25\n"
            "  },\n"
            "  {\n"
            "    \"kind\": \"chat\",\n"
            "    \"id\": \"c\",\n"
            "    \"x\": null,\n"
            "    \"y\": null,\n"
            "    \"width\": 420.0,\n"
            "    \"height\": 4000.0\n"
            "  }\n"
            "]");
  EXPECT_EQ(format_window_specs({}), "[]");
  // Reading the text back shows that null returns as no position and that fractions survive.
  auto back = parse_window_specs(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].x, placed.x);
  EXPECT_EQ(back[0].height, placed.height);
  EXPECT_FALSE(back[1].x.has_value());
}

TEST(WindowList, LoadsNothingFromAMissingOrUnreadableFile) {
  TempDir dir;
  EXPECT_TRUE(load_window_specs(dir.path() / "absent.json").empty());
  // A folder where the file should be.
  std::filesystem::create_directory(dir.path() / "folder.json");
  EXPECT_TRUE(load_window_specs(dir.path() / "folder.json").empty());
  // The file exists and can be opened, but FF is not valid UTF-8, so it restores nothing.
  ASSERT_TRUE(write_file_atomic(dir.path() / "bad.json", "[\"\xff\"]").ok());
  EXPECT_TRUE(load_window_specs(dir.path() / "bad.json").empty());
}

TEST(WindowRegistry, GeometryUpdatesKeepWhatIsOutOfRangeAndSaveWritesTheList) {
  TempDir dir;
  WindowRegistry registry(dir.path() / std::string(k_window_list_file));
  Spec spec;
  spec.id = "a";
  spec.width = 900;
  spec.height = 700;
  registry.append(spec, "view-3");
  // An update for a label that was not appended is answered with false.
  EXPECT_FALSE(registry.update_geometry("view-9", {1, 2, 500, 500}));
  // 30000 is out of range, so the window still has no position, while 100 and 5000 are clamped to
  // 420 and 4000. The update itself counts as done.
  ASSERT_TRUE(registry.update_geometry("view-3", {30000, 5, 100, 5000}));
  auto now = registry.snapshot();
  EXPECT_FALSE(now[0].x.has_value());
  EXPECT_EQ(now[0].width, 420);
  EXPECT_EQ(now[0].height, 4000);
  // These values are all in range, so they are stored as given and show up in the saved file.
  ASSERT_TRUE(registry.update_geometry("view-3", {-5, 6, 1000, 800}));
  ASSERT_TRUE(save_window_specs(registry).ok());
  auto saved = load_window_specs(registry.file_path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].x, -5);
  EXPECT_EQ(saved[0].width, 1000);
  EXPECT_EQ(registry.label_of(Spec::Kind::chat, "a"), "view-3");
  // The same id under another kind is a different window.
  EXPECT_FALSE(registry.label_of(Spec::Kind::task, "a").has_value());
  registry.remove("view-3");
  ASSERT_TRUE(save_window_specs(registry).ok());
  // Saving after the last window has gone writes an empty list, so the old entry cannot return at
  // the next load.
  EXPECT_EQ(*read_file_limited(registry.file_path(), 100), "[]");
}

TEST(WindowRegistry, AFailedSaveKeepsTheList) {
  TempDir dir;
  // A folder already has the name of the list file, so the save cannot put a file there.
  std::filesystem::create_directory(dir.path() / "desktop-windows.json");
  WindowRegistry registry(dir.path() / "desktop-windows.json");
  Spec spec;
  spec.id = "a";
  registry.append(spec, "view-1");
  EXPECT_FALSE(save_window_specs(registry).ok());
  // The failed save leaves the entry in memory, where a later save can still write it.
  EXPECT_EQ(registry.count(), 1u);
}

// A page that fails twice without booting in between leaves the file; one
// that boots in between, or boots later, stays or comes back.
TEST(WindowRegistry, APageThatFailsTwiceInARowIsNotReopened) {
  // What a page can report: it failed, or it came up.
  enum Step { fail, boot };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> saved;  // ids in the file after the steps
    int last_failures;               // what the last failure reported
  } cases[] = {
      {"one failure", {fail}, {"a", "b"}, 1},
      {"two in a row", {fail, fail}, {"b"}, 2},
      {"a boot between", {fail, boot, fail}, {"a", "b"}, 1},
      {"three in a row", {fail, fail, fail}, {"b"}, 3},
      {"booted after leaving", {fail, fail, boot}, {"a", "b"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WindowRegistry registry(dir.path() / std::string(k_window_list_file));
    Spec a;
    a.id = "a";
    Spec b;
    b.id = "b";
    registry.append(a, "view-1");
    registry.append(b, "view-2");
    int failures = 0;
    for (Step step : c.steps) {
      if (step == fail) {
        failures = registry.note_page_failure("view-1");
        // Equality, not "at least": the file is saved when the count reaches the limit, and a
        // third failure has nothing new to write.
        if (failures == k_page_failures_to_forget) {
          ASSERT_TRUE(save_window_specs(registry).ok());
        }
      } else if (registry.note_page_booted("view-1")) {
        // A true answer is followed by a save, so a window left out earlier returns to the file.
        ASSERT_TRUE(save_window_specs(registry).ok());
      }
    }
    EXPECT_EQ(failures, c.last_failures);
    // A single failure may come this far without any save, so the file is written before it is
    // read.
    ASSERT_TRUE(save_window_specs(registry).ok());
    EXPECT_EQ(ids(load_window_specs(registry.file_path())), c.saved);
    // Still open, so still found and counted.
    EXPECT_EQ(registry.label_of(Spec::Kind::chat, "a"), "view-1");
    // Leaving the file does not close the window: the registry still holds both entries.
    EXPECT_EQ(registry.count(), 2u);
  }
}

TEST(WindowRegistry, PageOutcomesOfOtherWindowsChangeNothing) {
  TempDir dir;
  WindowRegistry registry(dir.path() / std::string(k_window_list_file));
  Spec a;
  a.id = "a";
  registry.append(a, "view-1");
  // Neither label was appended, so the count is 0. A listed window already reports 1 at its first
  // failure.
  EXPECT_EQ(registry.note_page_failure("main"), 0);
  EXPECT_EQ(registry.note_page_failure("view-2"), 0);
  EXPECT_FALSE(registry.note_page_booted("main"));
  // The one listed window is untouched by the reports about the others.
  EXPECT_EQ(ids(registry.snapshot()), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace vantrel
