// The tray on a real display and session bus: run through run_gui.sh, which
// gives each test a private X server and D-Bus session.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_tray.hpp"
#include "platform/main_thread.hpp"
#include "temp_dir.hpp"
#include "tray/indicator_library.hpp"
#include "tray/tray.hpp"
#include "tray/tray_menu.hpp"
#include "util/files.hpp"
#include "util/process.hpp"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Turns the main loop until pred holds or the deadline passes.
bool pump_until(const std::function<bool()>& pred, std::chrono::seconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The clock is only looked at between rounds, so a slow handler or pred can carry the wait past
  // the limit.
  while (std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    // Asked after the pending events are drained, so pred sees what those events have just
    // changed.
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last look, for a condition that came true during the final sleep.
  return pred();
}

// A Supervisor whose pending approvals the test changes while the poll runs.
class LiveBackend : public TrayBackend {
 public:
  void set_approvals(std::string body) {
    std::lock_guard lock(m_mutex);
    m_approvals = std::move(body);
  }
  // A connection is returned on every read, so this Supervisor never looks absent. The address is
  // not contacted, because request() below makes up the replies itself.
  std::optional<SupervisorConnection> read_discovery() override {
    return SupervisorConnection{"http://127.0.0.1:9", "127.0.0.1", 9, "t"};
  }
  boost::asio::awaitable<std::optional<SupervisorReply>> request(
      const SupervisorConnection&, boost::beast::http::verb, std::string path) override {
    // The lock is held until co_return with no co_await in between, so the coroutine is never
    // suspended while it owns the mutex.
    std::lock_guard lock(m_mutex);
    if (path == "/killswitch") co_return SupervisorReply{200, R"({"engaged":false})"};
    if (path == "/workers") co_return SupervisorReply{200, R"({"allPaused":false})"};
    // Any path other than the two above gets the approvals body, whatever its query string.
    co_return SupervisorReply{200, m_approvals};
  }

 private:
  // Guards m_approvals, which the test replaces while polls read it.
  std::mutex m_mutex;
  std::string m_approvals = R"({"approvals":[]})";
};

// Records calls like its base, but also fails the test when the window is asked for from any
// thread other than the marked main thread.
class MainThreadActions : public test::FakeTrayActions {
 public:
  void show_main_window(std::optional<std::string> route) override {
    EXPECT_TRUE(platform::on_main_thread());
    FakeTrayActions::show_main_window(std::move(route));
  }
};

// The defaults stand for properties a menu item leaves out: an entry sent without "enabled" is
// enabled, and one without "type" is an ordinary item.
struct MenuRow {
  int id = 0;
  std::string label;
  bool enabled = true;
  bool separator = false;
};

// The item lives in this process and answers on the main loop, so the call
// is made from another thread while this one keeps the loop turning.
GVariant* call(GDBusConnection* bus, const std::string& name, const std::string& path,
               const char* iface, const char* method, GVariant* args) {
  GError* error = nullptr;
  // A new GVariant is floating, and the D-Bus call would consume it. Sinking it makes this
  // function the owner, so the unref after the call is the one that frees it.
  g_variant_ref_sink(args);
  auto pending = std::async(std::launch::async, [&] {
    return g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), iface, method, args,
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  });
  // The D-Bus call gives up after 5 seconds, well inside the 30 second limit here, so the future
  // is ready before the pump stops. A plain pending.get() would block the main loop that has to
  // answer the call.
  pump_until([&] { return pending.wait_for(0s) == std::future_status::ready; });
  // get() also orders the threads: error was written by the worker and may be read only from here
  // on.
  GVariant* reply = pending.get();
  g_variant_unref(args);
  // A failed call marks the test as failed but does not stop it. The caller then receives null and
  // must check for it; a non-null reply is the caller's to unref.
  if (error) {
    ADD_FAILURE() << method << ": " << error->message;
    g_error_free(error);
  }
  return reply;
}

// Reads one property of the tray item. Both a failed call and a value that is neither a string nor
// an object path come back as an empty string.
std::string item_property(GDBusConnection* bus, const std::string& name, const std::string& path,
                          const char* property) {
  GVariant* reply = call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.kde.StatusNotifierItem", property));
  if (!reply) return {};
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The text is copied into a std::string because the pointer from GLib belongs to value, which is
  // released just below. Object paths are accepted for the sake of "Menu".
  std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                             g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                         ? g_variant_get_string(value, nullptr)
                         : "";
  g_variant_unref(value);
  g_variant_unref(reply);
  return text;
}

// Reads the top-level rows of the menu as the bus shows them. An empty result means the call
// failed or the menu has no rows.
std::vector<MenuRow> menu_layout(GDBusConnection* bus, const std::string& name,
                                 const std::string& path) {
  std::vector<MenuRow> rows;
  const char* none[] = {nullptr};
  // Parent 0 is the root, depth -1 sets no limit, and the empty name list asks for all properties.
  GVariant* reply = call(bus, name, path, "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii^as)", 0, -1, none));
  if (!reply) return rows;
  // The reply is a revision followed by the layout, hence child 1. The layout is an id, its
  // properties and its children, hence child 2.
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    // The children travel as an array of variants, so each one has to be unwrapped before its
    // fields can be read.
    GVariant* child = g_variant_get_variant(boxed);
    MenuRow row;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &row.id, &props, nullptr);
    const char* text = nullptr;
    // "&s" lends a pointer into props instead of copying, so label and type must be used before
    // props is released.
    if (g_variant_lookup(props, "label", "&s", &text)) row.label = text;
    gboolean enabled = TRUE;
    if (g_variant_lookup(props, "enabled", "b", &enabled)) row.enabled = enabled;
    if (g_variant_lookup(props, "type", "&s", &text)) row.separator = std::string(text) == "separator";
    rows.push_back(row);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return rows;
}

// Flattens rows for comparison: a disabled "Nothing needs you" becomes "Nothing needs you (off)",
// and a separator becomes "---" whatever its label.
std::vector<std::string> shown(const std::vector<MenuRow>& rows) {
  std::vector<std::string> out;
  for (const MenuRow& r : rows) out.push_back(r.separator ? "---" : r.label + (r.enabled ? "" : " (off)"));
  return out;
}

class TrayOnDesktop : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use GTK
    // without a display.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run through run_gui.sh";
    // MainThreadActions compares against the thread marked here, so this must run on the thread
    // that later turns the main loop.
    platform::mark_main_thread();
  }
};

TEST_F(TrayOnDesktop, MenuItemsCarryTheirIdsTextsAndEnabling) {
  std::vector<std::string> chosen;
  // The handler writes to chosen by reference. chosen is declared first, so it outlives both the
  // handler and the menu.
  auto handler = std::make_shared<const TrayMenuHandler>(
      [&](std::string_view id) { chosen.emplace_back(id); });
  auto menu = build_tray_menu({TrayStatus::needs_you(3), true, TrayTheme::Dark}, handler);
  ASSERT_TRUE(menu) << menu.error();
  std::vector<std::string> rows;
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu->get()));
  for (GList* l = items; l != nullptr; l = l->next) {
    GtkWidget* item = GTK_WIDGET(l->data);
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
      rows.push_back("---");
      continue;
    }
    rows.push_back(std::string(gtk_widget_get_name(item)) + "|" +
                   gtk_menu_item_get_label(GTK_MENU_ITEM(item)) +
                   (gtk_widget_get_sensitive(item) ? "" : "|off"));
    // Activation from code reaches even the insensitive status row, which is why "tray-status" is
    // among the chosen ids below although a user could not click it.
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
  }
  // Only the list is freed; the widgets in it still belong to the menu.
  g_list_free(items);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "tray-status|3 items need you \u00b7 workers paused|off", "---",
                      "tray-open|Open Vantrel", "tray-inbox|Open the inbox (3)", "---",
                      "tray-resume|Resume all agents", "tray-stop-all|Stop all agents", "---",
                      "tray-quit|Quit Vantrel"}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"tray-status", "tray-open", "tray-inbox",
                                              "tray-resume", "tray-stop-all", "tray-quit"}));
}

TEST_F(TrayOnDesktop, RegistersWithTheWatcherAndItsMenuFollowsTheSupervisor) {
  TempDir dir;
  const fs::path record = dir.path() / "items";
  SpawnOptions options;
  options.program = "/usr/bin/python3";
  options.args = {(fs::path(VANTREL_SOURCE_DIR) / "tests/tray/sni_watcher.py").native(),
                  record.native()};
  auto watcher = spawn_process(options);
  ASSERT_TRUE(watcher) << watcher.error();
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  // The bus daemon answers this query, not this process, so it can be made directly without the
  // helper thread that call() needs. A failed query counts as not up yet.
  auto watcher_up = [&] {
    GVariant* r = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (r) {
      g_variant_get(r, "(b)", &owned);
      g_variant_unref(r);
    }
    return owned == TRUE;
  };
  // The watcher has to own its name before build_tray runs, since a build without a tray host
  // returns an error.
  ASSERT_TRUE(pump_until(watcher_up));

  auto backend = std::make_shared<LiveBackend>();
  auto actions = std::make_shared<MainThreadActions>();
  TraySetup setup{backend, actions, {}, 50ms, dir.path()};
  const Status built = build_tray(setup);
  ASSERT_TRUE(built) << built.error();

  std::string name, path;
  ASSERT_TRUE(pump_until([&] {
    auto text = read_file_limited(record, 4096);
    // The line counts only once its newline is there, so a half-written record is not parsed.
    if (!text || text->find('\n') == std::string::npos) return false;
    // The record holds "name path" on a line. For ":1.7 /item" the space is at 4 and the newline
    // at 10, so the name is characters 0 to 3 and the path is the 5 characters from 5.
    name = text->substr(0, text->find(' '));
    path = text->substr(text->find(' ') + 1, text->find('\n') - text->find(' ') - 1);
    return true;
  }));
  EXPECT_EQ(item_property(bus, name, path, "Id"), "vantrel");
  EXPECT_EQ(item_property(bus, name, path, "Status"), "Active");

  // The pictures sit in a private folder the indicator reads by name.
  const fs::path folder = item_property(bus, name, path, "IconThemePath");
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(folder / "vantrel-tray-needs-you.png"));

  const std::string menu_path = item_property(bus, name, path, "Menu");
  auto title_is = [&](const char* text) {
    // text is captured by value because it is a parameter of title_is and is gone when the
    // returned predicate runs.
    return [&, text] { return item_property(bus, name, path, "Title") == text; };
  };
  ASSERT_TRUE(pump_until(title_is("Vantrel: Nothing needs you")));
  EXPECT_EQ(item_property(bus, name, path, "IconName"), "vantrel-tray-nothing-needed");

  // The count comes from the length of the array, so two entries of any kind make "2 items".
  backend->set_approvals(R"({"approvals":[1,2]})");
  ASSERT_TRUE(pump_until(title_is("Vantrel: 2 items need you")));
  EXPECT_EQ(item_property(bus, name, path, "IconName"), "vantrel-tray-needs-you");
  std::vector<MenuRow> rows;
  // The menu is waited for separately from the title, as one may change on the bus before the
  // other. The size check keeps rows[3] in range, and the rows kept from the last try supply the
  // id clicked below.
  ASSERT_TRUE(pump_until([&] {
    rows = menu_layout(bus, name, menu_path);
    return rows.size() > 3 && rows[3].label == "Open the inbox (2)";
  })) << testing::PrintToString(shown(rows));
  EXPECT_EQ(shown(rows), (std::vector<std::string>{
                             "2 items need you (off)", "---", "Open Vantrel",
                             "Open the inbox (2)", "---",
                             "Pause all agents (each finishes its step)", "Stop all agents",
                             "---", "Quit Vantrel"}));

  // Choosing an item over the menu's bus interface reaches the shell on the main thread.
  GVariant* reply = call(bus, name, menu_path, "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", rows[2].id, "clicked", g_variant_new_int32(0), 0u));
  if (reply) g_variant_unref(reply);
  // The reply to the event may arrive before the action has run, so the loop is turned until the
  // window request is recorded.
  EXPECT_TRUE(pump_until([&] { return actions->shown.size() == 1; }));
  EXPECT_EQ(actions->shown, (std::vector<std::optional<std::string>>{std::nullopt}));

  (void)watcher->signal_group(SIGKILL);
  (void)watcher->wait();
  g_object_unref(bus);
}

// No watcher is started here, so the test depends on a session bus that has none. build_tray must
// then report an error even though the setup is otherwise the same kind as in the test above.
TEST_F(TrayOnDesktop, WithoutATrayHostTheTrayIsBuiltButNotCountedAsShown) {
  TempDir dir;
  auto setup = TraySetup{std::make_shared<LiveBackend>(), std::make_shared<MainThreadActions>(),
                         {}, 50ms, dir.path()};
  const Status built = build_tray(setup);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "no tray host is present");
}

// Outside the fixture on purpose of need: it touches no GTK call, so it requires no display. The
// error has to contain the name that was tried.
TEST(IndicatorLibrary, AMissingLibraryIsAnErrorThatNamesWhatWasTried) {
  const char* names[] = {"libvantrel-no-such-indicator.so.1"};
  auto lib = IndicatorLibrary::open(names);
  ASSERT_FALSE(lib);
  EXPECT_NE(lib.error().find("libvantrel-no-such-indicator.so.1"), std::string::npos) << lib.error();
}

}  // namespace
}  // namespace vantrel
