/*
 * Builds the tray item and then keeps it current from a poll task. build_tray() fills in the
 * defaults, clears stale picture folders and has build_indicator() load the library, write the
 * pictures and create the indicator; only then is the poll spawned with the finished view. A new
 * state reaches the indicator through redraw(), which posts to the main thread, where apply() sets
 * picture, title and a newly built menu. Menu clicks go the other way, through the shared handler
 * to on_tray_menu_event().
 */
#include "tray/tray.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "platform/main_thread.hpp"
#include "platform/runtime.hpp"
#include "platform/tray_host.hpp"
#include "tray/indicator_library.hpp"
#include "tray/tray_icon_files.hpp"
#include "tray/tray_menu.hpp"
#include "tray/tray_poll.hpp"
#include "util/log.hpp"

namespace vantrel {

namespace {

constexpr const char* k_tray_id = "vantrel";

// Owns the indicator; every call on it runs on the main thread.
class IndicatorTray final : public TrayView, public std::enable_shared_from_this<IndicatorTray> {
 public:
  IndicatorTray(const IndicatorLibrary& lib, void* indicator,
                std::shared_ptr<const TrayMenuHandler> handler)
      : m_lib(lib), m_indicator(indicator), m_handler(std::move(handler)) {}

  // The poll is given a reference too, so the last one may be dropped off the main thread; the
  // unref is therefore posted. The task captures the bare pointer because this object is gone by
  // the time it runs.
  ~IndicatorTray() override {
    void* indicator = m_indicator;
    platform::post_to_main([indicator] { g_object_unref(indicator); });
  }

  // Main thread. The indicator has no tooltip of its own: the title carries it.
  void show_picture_and_tooltip(const TrayState& state) {
    const std::string tooltip = tray_tooltip(state.status, state.paused);
    m_lib.set_icon_full(m_indicator, tray_icon_name(state.status.kind).c_str(), tooltip.c_str());
    m_lib.set_title(m_indicator, tooltip.c_str());
  }

  void set_menu(GtkMenu* menu) { m_lib.set_menu(m_indicator, menu); }

  // Main thread.
  void apply(const TrayState& state) {
    show_picture_and_tooltip(state);
    auto menu = build_tray_menu(state, m_handler);
    if (!menu) {
      // Picture and title have already changed here, so after a failure the previous menu stays in
      // place beside the new picture.
      log_fmt("tray menu failed: {}", menu.error());
      return;
    }
    set_menu(menu->get());
  }

  // Poll thread: hands the work over without waiting for it.
  void redraw(const TrayState& state) override {
    // self keeps the view alive until the posted call has run, and state is copied because the
    // caller's reference may have ended by then.
    platform::post_to_main([self = shared_from_this(), state] { self->apply(state); });
  }

 private:
  // Refers to the table that IndicatorLibrary::load() keeps in a static, so no tray has to own it.
  const IndicatorLibrary& m_lib;
  void* m_indicator;
  std::shared_ptr<const TrayMenuHandler> m_handler;
};

TraySpawn runtime_spawn() {
  return [](std::string_view name, boost::asio::awaitable<void> task) {
    platform::Runtime::get().spawn(name, std::move(task));
  };
}

Result<std::shared_ptr<IndicatorTray>> make_indicator(const TraySetup& setup,
                                                      const TrayState& initial,
                                                      const IndicatorLibrary& api,
                                                      const std::filesystem::path& folder) {
  // The handler holds its own copies of backend, actions and spawn, so it does not depend on setup
  // staying alive. The first menu and the ones apply() builds later share this one handler.
  auto handler = std::make_shared<const TrayMenuHandler>(
      [commands = TrayCommands{setup.backend, setup.actions, setup.spawn}](std::string_view id) {
        on_tray_menu_event(commands, id);
      });
  // Built before the indicator, so a failure here leaves no indicator to release.
  auto menu = build_tray_menu(initial, handler);
  if (!menu) return fail(menu.error());

  void* indicator =
      api.new_with_path(k_tray_id, tray_icon_name(initial.status.kind).c_str(),
                        IndicatorLibrary::k_category_application_status, folder.c_str());
  if (indicator == nullptr) return fail("the indicator could not be created");
  auto tray = std::make_shared<IndicatorTray>(api, indicator, std::move(handler));
  tray->show_picture_and_tooltip(initial);
  tray->set_menu(menu->get());
  // Going active is what registers the item with the tray host.
  api.set_status(indicator, IndicatorLibrary::k_status_active);
  return tray;
}

Result<std::shared_ptr<IndicatorTray>> build_indicator(const TraySetup& setup,
                                                       const TrayState& initial) {
  auto lib = IndicatorLibrary::load();
  if (!lib) return fail(lib.error());
  auto icons = write_tray_icon_files(setup.icon_base);
  if (!icons) return fail(icons.error());
  // Copied now because icons is moved from in the next step, while the indicator still needs the
  // path to find its pictures.
  const std::filesystem::path folder = icons->folder;
  // From here on the exit sequence removes the folder, and so does a failure.
  keep_tray_icon_folder(std::move(*icons));
  auto built = make_indicator(setup, initial, **lib, folder);
  if (!built) remove_tray_icon_folder();
  return built;
}

}  // namespace

Status build_tray(TraySetup setup) {
  if (!setup.spawn) setup.spawn = runtime_spawn();
  if (setup.icon_base.empty()) setup.icon_base = tray_icon_base_dir();
  remove_stale_tray_icon_folders(setup.icon_base, std::filesystem::file_time_type::clock::now());
  const TrayState initial{TrayStatus::down(), false, setup.actions->main_window_theme()};
  // Starts from the same value as the first picture and menu, so the poll and the item agree
  // before the first cycle.
  auto state = std::make_shared<SharedTrayState>(initial);

  auto tray = build_indicator(setup, initial);
  if (!tray) return fail(tray.error());
  setup.spawn("tray poll",
              tray_poll_loop(TrayPoll{setup.backend, setup.actions, *tray, state,
                                      setup.poll_interval}));
  if (!platform::tray_host_present()) return fail("no tray host is present");
  return {};
}

}  // namespace vantrel
