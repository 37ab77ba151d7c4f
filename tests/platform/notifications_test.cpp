// What a notification's texts look like on the bus: escaped exactly when the
// service says it reads markup in bodies. The bus tests run on a private
// session bus with a recording notification service (python3-dbusmock).

#include "platform/notifications.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.hpp"
#include "util/process.hpp"

namespace vantrel::platform {
namespace {

TEST(NotificationBody, EscapesMarkupOnlyForAServiceThatReadsIt) {
  struct Case {
    const char* text;
    bool markup;
    const char* sent;
  };
  const Case cases[] = {
      {"<a href=\"https://x.example\">win</a> & <img src=x>", true,
       "&lt;a href=\"https://x.example\"&gt;win&lt;/a&gt; &amp; &lt;img src=x&gt;"},
      {"&amp; stays as typed", true, "&amp;amp; stays as typed"},
      {"<b>bold</b> & more", false, "<b>bold</b> & more"},
      {"line\x01one\x1f", true, "lineone"},  // control bytes never go on the bus
      {"caf\xc3\xa9 \xff", true, "caf\xc3\xa9 \xef\xbf\xbd"},
  };
  for (const Case& c : cases) EXPECT_EQ(notification_body(c.text, c.markup), c.sent) << c.text;
  EXPECT_TRUE(announces_body_markup({"body", "body-markup", "actions"}));
  EXPECT_FALSE(announces_body_markup({"body", "body-hyperlinks", "body-images"}));
  EXPECT_FALSE(announces_body_markup({}));
}

// A recording notification service that announces `capabilities`.
class NotificationService {
 public:
  NotificationService(const fs::path& log, const std::string& capabilities) {
    SpawnOptions options;
    options.program = "/usr/bin/python3";  // the system one, which has dbusmock
    options.args = {"-m",
                    "dbusmock",
                    "--session",
                    "--template",
                    "notification_daemon",
                    "-l",
                    log.string(),
                    "-p",
                    "{\"capabilities\": \"" + capabilities + "\"}"};
    auto child = spawn_process(options);
    if (!child.ok()) throw std::runtime_error(child.error());
    m_child.emplace(std::move(*child));
  }
  ~NotificationService() {
    ::kill(m_child->pid(), SIGTERM);
    (void)m_child->wait();
  }

 private:
  std::optional<ChildProcess> m_child;
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The service is up once a call reaches it; the deadline only guards
// against a hung test.
Result<unsigned> show_when_served(std::string_view title, std::string_view body) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    auto shown = show_notification("Vantrel", title, body);
    if (shown.ok() || std::chrono::steady_clock::now() > deadline) return shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

struct BusCase {
  const char* capabilities;
  const char* logged;  // the texts as the service recorded them
};

void PrintTo(const BusCase& c, std::ostream* out) { *out << c.capabilities; }

class NotificationOnTheBus : public ::testing::TestWithParam<BusCase> {};

TEST_P(NotificationOnTheBus, BodyIsEscapedWhenTheServiceAnnouncesBodyMarkup) {
  TempDir tmp;
  const fs::path log = tmp.path() / "notify.log";
  NotificationService service(log, GetParam().capabilities);
  auto shown = show_when_served("Fish & <Chips>", "<a href=x>go</a> & <img src=y>");
  ASSERT_TRUE(shown.ok()) << shown.error();
  const std::string recorded = read_all(log);
  EXPECT_NE(recorded.find(GetParam().logged), std::string::npos) << recorded;
}

INSTANTIATE_TEST_SUITE_P(
    Services, NotificationOnTheBus,
    ::testing::Values(
        BusCase{"body body-markup",
                "\"Fish & <Chips>\" \"&lt;a href=x&gt;go&lt;/a&gt; &amp; &lt;img src=y&gt;\""},
        BusCase{"body", "\"Fish & <Chips>\" \"<a href=x>go</a> & <img src=y>\""}),
    [](const auto& row) {
      return std::string(row.index == 0 ? "markup_announced" : "plain_text_only");
    });

}  // namespace
}  // namespace vantrel::platform
