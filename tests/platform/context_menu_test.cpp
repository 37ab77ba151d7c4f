/*
 * Checks how a web view's context menu is cut down for the app and how two addresses are compared
 * by origin. Each row of the first table is built into a real WebKit menu, trimmed in place, read
 * back as plain numbers and compared with the expected list, order included. The trimming also
 * receives the link under the pointer and the page's own address, because the same copy-link item
 * stays or goes depending on where the link leads. A second table tests same_origin on its own.
 */
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/context_menu.hpp"

namespace vantrel::platform {
namespace {

// WebKit numbers its stock actions from zero upwards, so a negative value can sit in the same int
// lists without being mistaken for one.
constexpr int k_separator = -1;

// A menu as the engine offers it: stock actions, k_separator for a separator.
WebKitContextMenu* menu_of(const std::vector<int>& entries) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (int entry : entries) {
    // A new item starts with a floating reference that the menu takes over on append, so items are
    // not unreferenced here.
    webkit_context_menu_append(
        menu, entry == k_separator ? webkit_context_menu_item_new_separator()
                                   : webkit_context_menu_item_new_from_stock_action(
                                         static_cast<WebKitContextMenuAction>(entry)));
  }
  // The caller owns the returned menu and has to unreference it.
  return menu;
}

std::vector<int> entries_of(WebKitContextMenu* menu) {
  std::vector<int> out;
  // The list belongs to the menu, so it is walked but not freed.
  for (GList* at = webkit_context_menu_get_items(menu); at != nullptr; at = at->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
    // Separators are asked about first, as they have no stock action to be recognised by.
    out.push_back(webkit_context_menu_item_is_separator(item)
                      ? k_separator
                      : static_cast<int>(webkit_context_menu_item_get_stock_action(item)));
  }
  return out;
}

// Links into the app in the rows below share this scheme, host and port but not the path, so they
// match by origin rather than by whole text.
constexpr const char* k_page = "http://127.0.0.1:41234/chat/7";

// The order of both lists matters. A row that names no link passes an empty string to the
// trimming.
struct MenuCase {
  std::string where;
  std::vector<int> offered;
  std::vector<int> shown;
  std::string link = {};  // the link under the pointer, if any
};

class ContextMenuTrim : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ContextMenuTrim, KeepsEditingAndCopyingAndDropsTheBrowsersOwnItems) {
  const MenuCase& c = GetParam();
  WebKitContextMenu* menu = menu_of(c.offered);
  const bool shows = trim_context_menu(menu, c.link, k_page);
  EXPECT_EQ(entries_of(menu), c.shown) << c.where;
  // The returned flag must agree with what is left: it is false exactly when trimming has emptied
  // the menu, as with the page background's four navigation items.
  EXPECT_EQ(shows, !c.shown.empty()) << c.where;
  // Releases the reference from menu_of; the checks above are EXPECT, not ASSERT, so a mismatch
  // still gets here.
  g_object_unref(menu);
}

// Separators depend on what survives around them. In the navigation row, the first and last
// separators go because nothing is left beyond them, and the two around the dropped back item
// collapse into one, leaving copy, separator, select all. In the spelling row, the font menu goes
// but the separator before it stays, since paste still follows.
INSTANTIATE_TEST_SUITE_P(
    WhatTheEngineOffers, ContextMenuTrim,
    ::testing::Values(
        MenuCase{"the page's background: nothing to show, so no menu",
                 {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                  WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
                 {}},
        MenuCase{"a link elsewhere: only its address to copy",
                 {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                  WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                  WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
                 {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
                 "https://example.com/docs"},
        MenuCase{"a link into the app (a sidebar row): its loopback address is no use, so no menu",
                 {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                  WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
                 {},
                 "http://127.0.0.1:41234/chat/9"},
        MenuCase{"selected text in a link into the app: the text to copy, not the address",
                 {WEBKIT_CONTEXT_MENU_ACTION_COPY, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
                 {WEBKIT_CONTEXT_MENU_ACTION_COPY},
                 "http://127.0.0.1:41234/#/tickets"},
        MenuCase{"an image: a copy of it, not its loopback address or a save past the app",
                 {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
                  WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
                  WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
                  WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
                 {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD}},
        MenuCase{"a text field: every editing item, separators between them kept",
                 {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                  WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
                 {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                  WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE}},
        MenuCase{"selected text beside navigation: no separator left at an end or doubled",
                 {k_separator, WEBKIT_CONTEXT_MENU_ACTION_COPY, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
                 {WEBKIT_CONTEXT_MENU_ACTION_COPY, k_separator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
        MenuCase{"a misspelt word in a field: the guesses and the spelling items stay",
                 {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
                  k_separator, WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU, WEBKIT_CONTEXT_MENU_ACTION_PASTE},
                 {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, k_separator,
                  WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
                  k_separator, WEBKIT_CONTEXT_MENU_ACTION_PASTE}}));

struct OriginCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(SameOrigin, ComparesSchemeHostAndPort) {
  // The host is compared without regard to case, and paths, queries and fragments are ignored. A
  // port that differs by one, another scheme, or a host that merely begins with the same text
  // makes the origins differ. Text without a usable origin matches nothing, so even two equal
  // empty strings give false.
  for (const OriginCase& c : std::vector<OriginCase>{
           {"http://127.0.0.1:41234/a", "http://127.0.0.1:41234/b?x#y", true},
           {"http://LocalHost:8/", "http://localhost:8/x", true},
           {"http://127.0.0.1:41234/", "http://127.0.0.1:41235/", false},
           {"https://127.0.0.1:41234/", "http://127.0.0.1:41234/", false},
           {"http://127.0.0.1.example.com:41234/", "http://127.0.0.1:41234/", false},
           {"mailto:someone@example.com", "http://127.0.0.1:41234/", false},
           {"not an address", "http://127.0.0.1:41234/", false},
           {"", "", false},
       }) {
    EXPECT_EQ(same_origin(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace vantrel::platform
