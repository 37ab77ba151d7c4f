// Which task files the open endpoint refuses to hand to the desktop, because
// the desktop would run them instead of showing them.

#include <gtest/gtest.h>

#include <string>

#include "server/task_files.hpp"

namespace vantrel::server {
namespace {

// A row gives both inputs of one runs_as_program call, so it can test the name, the content, or
// how the two combine. Rows named notes or notes.txt carry a harmless name, which leaves the
// content to decide.
struct Case {
  const char* what;
  std::string name;
  // Built from a plain literal, so it would end at the first NUL byte. A row that needs one must
  // give the length or use the s suffix.
  std::string content;
  // The false rows matter as much as the true ones: they keep the check from refusing ordinary
  // documents.
  bool refused;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes. The phrases contain blanks, which test
// names may not, so the rows are numbered and this text tells them apart.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

class RunsAsProgramTable : public ::testing::TestWithParam<Case> {};

TEST_P(RunsAsProgramTable, DecidesByTheVisibleTypeAndByTheContent) {
  const Case& c = GetParam();
  EXPECT_EQ(runs_as_program(c.name, c.content), c.refused);
}

// A std::string and not a char pointer, so that a row can put comment lines before it with +.
const std::string k_entry = "[Desktop Entry]\nType=Application\nExec=sh -c 'id'\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunsAsProgramTable,
    ::testing::Values(
        Case{"a plain desktop entry name", "x.desktop", "", true},
        Case{"a type in capitals", "x.DESKTOP", "", true},
        Case{"a zero-width space after the type", "x.desktop\u200B", "", true},
        Case{"a byte-order mark after the type", "x.desktop\uFEFF", "", true},
        Case{"a right-to-left override after the type", "run.sh\u202E", "", true},
        Case{"trailing dots and blanks mixed with format characters", "x.desktop \u200B. \u2060",
             "", true},
        Case{"a no-break space after the type", "tool.AppImage\u00A0", "", true},
        Case{"a format character inside the type is another type", "x.desk\u200Btop", "", false},
        Case{"a type that only looks alike", "x.desktop.txt", "", false},
        Case{"an ordinary document", "report.pdf", "%PDF-1.7", false},
        Case{"an archive", "files.zip", "PK\x03\x04", false},
        Case{"an executable by its first bytes", "notes",
             "\x7f"
             "ELF\x02",
             true},
        Case{"a Windows executable by its first bytes", "notes", "MZ\x90", true},
        Case{"a script", "notes.txt", "#!/bin/sh\nid\n", true},
        Case{"a script behind a byte-order mark", "notes.txt", "\xEF\xBB\xBF#!/bin/sh\n", true},
        Case{"a hash that is no interpreter line", "notes.md", "# Notes\n#!", false},
        Case{"a desktop entry under a text name", "notes.txt", k_entry, true},
        Case{"a desktop entry after comments", "notes.txt", "# hello\n\n" + k_entry, true},
        Case{"a desktop entry with CR LF lines", "notes.txt",
             "# x\r\n[Desktop Entry]\r\nExec=id\r\n", true},
        Case{"a desktop entry group indented", "notes.txt", "  \t[Desktop Entry]\n", true},
        Case{"a desktop entry behind a byte-order mark", "notes.txt",
             "\xEF\xBB\xBF[Desktop Entry]\n", true},
        Case{"the group's name in running text", "notes.txt",
             "Files with a [Desktop Entry] group are launchers.\n", false},
        Case{"another group", "settings.ini", "[Settings]\nkey=value\n", false},
        // What the desktop hands to Wine, Java Web Start or a legacy entry reader.
        Case{"a Windows installer", "setup.msi", "", true},
        Case{"a batch file", "run.bat", "", true},
        Case{"a batch file by its other type", "run.CMD", "", true},
        Case{"a DOS program", "tool.com", "", true},
        Case{"a Windows shortcut", "report.pdf.lnk", "", true},
        Case{"a Java Web Start file", "app.jnlp", "", true},
        Case{"a legacy desktop entry", "app.kdelnk", "", true},
        Case{"a legacy type behind a format character", "setup.msi\u200E", "", true},
        Case{"a type name inside the stem", "com.msi.notes.txt", "", false},
        // What Windows' script hosts, help viewer, control panel and registry run.
        Case{"an HTML application", "help.hta", "", true},
        Case{"a script for the script host", "fix.VBS", "", true},
        Case{"an encoded script", "fix.vbe", "", true},
        Case{"an encoded JScript file", "fix.jse", "", true},
        Case{"a script host job", "job.wsf", "", true},
        Case{"script host settings", "job.wsh", "", true},
        Case{"a screen saver", "pretty.scr", "", true},
        Case{"a DOS program's settings", "old.pif", "", true},
        Case{"a control panel item", "panel.cpl", "", true},
        Case{"an installer patch", "fix.msp", "", true},
        Case{"a registry file", "settings.reg", "", true},
        Case{"a compiled help file", "manual.chm", "", true},
        Case{"a package for an installer", "tool.deb", "", true},
        Case{"a script of the page", "pages.js", "", false},
        // The desktop-entry magic of the shared MIME database, under a plain name.
        Case{"a legacy desktop entry group", "notes", "[KDE Desktop Entry]\nExec=id\n", true},
        Case{"a legacy group after comments", "notes", "# x\n[KDE Desktop Entry]\n", true},
        Case{"a desktop action group", "notes", "[Desktop Action new]\nExec=id\n", true},
        Case{"a config-file opening", "notes", "# Config File\n[Group]\n", true},
        Case{"a legacy config-file opening", "notes", "# KDE Config File\nExec=id\n", true},
        Case{"a config-file opening behind a byte-order mark", "notes",
             "\xEF\xBB\xBF# KDE Config File\n", true},
        Case{"a config-file line further down", "notes", "hello\n# Config File\n", false},
        Case{"the legacy group in running text", "notes", "See the [KDE Desktop Entry] group.\n",
             false}));

}  // namespace
}  // namespace vantrel::server
