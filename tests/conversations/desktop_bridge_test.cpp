// The pure edges of the desktop side: dialog answers turned into paths, texts
// made safe for the notification bus, and the script that carries a menu
// command to the page.

#include <gtest/gtest.h>

#include <string>

#include "app/app_menu.hpp"
#include "platform/file_location.hpp"
#include "platform/notifications.hpp"

namespace vantrel {
namespace {

struct LocationCase {
  const char* location;
  const char* path;  // nullptr: refused
};

TEST(DialogLocation, PlainPathsAndLocalFileUrlsBecomePaths) {
  const LocationCase cases[] = {
      {"/home/ann/My File.zip", "/home/ann/My File.zip"},
      {"file:///home/ann/My%20File.zip", "/home/ann/My File.zip"},
      {"file://localhost/tmp/a%2Fb%C3%A9", "/tmp/a/b\xc3\xa9"},
      {"file://fileserver/share/x", nullptr},
      {"sftp://host/home/ann", nullptr},
      {"https://example.com/x", nullptr},
      {"file:///tmp/a%00b", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto path = platform::location_to_path(c.location);
    if (c.path == nullptr) {
      EXPECT_FALSE(path.ok()) << c.location;
    } else {
      ASSERT_TRUE(path.ok()) << c.location << ": " << path.error();
      EXPECT_EQ(*path, c.path);
    }
  }
}

TEST(NotificationText, DropsNulAndOtherControlsAndRepairsBadUtf8) {
  using std::string_literals::operator""s;
  EXPECT_EQ(platform::notification_text("Build\0done\x07\x1b[1m"s), "Builddone[1m");
  EXPECT_EQ(platform::notification_text("tab\there\nline"), "tabhereline");
  EXPECT_EQ(platform::notification_text("caf\xc3\xa9 \xe2\x9c\x94 \x7f"), "caf\xc3\xa9 \xe2\x9c\x94 \x7f");
  EXPECT_EQ(platform::notification_text("bad \xff byte"), "bad \xef\xbf\xbd byte");
}

TEST(MenuCommand, PageScriptDispatchesTheIdAsTheEventDetail) {
  EXPECT_EQ(page_command_script("check-updates"),
            "window.dispatchEvent(new CustomEvent(\"vantrel:shell-command\", "
            "{ detail: \"check-updates\" }));");
  // Ids are written as JSON string literals, whatever they hold.
  EXPECT_EQ(page_command_script("a\"b\\c"),
            "window.dispatchEvent(new CustomEvent(\"vantrel:shell-command\", "
            "{ detail: \"a\\\"b\\\\c\" }));");
}

}  // namespace
}  // namespace vantrel
