/*
 * Reduces WebKit's proposed context menu to an allowed set of stock actions. trim_context_menu
 * walks the items once, collects those to drop, then removes them and reports whether any remain.
 * same_origin decides whether a link points into the page's own origin, in which case the item
 * that copies its address goes as well.
 */
#include "platform/context_menu.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace vantrel::platform {
namespace {

// An allow-list: an action not named here, including one a later WebKit introduces, reaches the
// default and is dropped.
bool keeps(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
      return true;
    default:
      // Back, forward, stop, reload; open in a new window; downloads; the
      // loopback addresses of images and media; the inspector; formatting.
      return false;
  }
}

// Copies the view because g_uri_parse needs a terminated string. Gives null for an empty or
// malformed address; otherwise the caller owns the reference.
GUri* parse(std::string_view address) {
  return address.empty() ? nullptr : g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr);
}

}  // namespace

// An address that does not parse or has no host matches nothing, not even itself. Scheme and host
// ignore case. A port that is not written reads as -1, so it equals only another unwritten port.
bool same_origin(std::string_view a, std::string_view b) {
  GUri* x = parse(a);
  GUri* y = parse(b);
  bool same = false;
  if (x != nullptr && y != nullptr) {
    const char* xh = g_uri_get_host(x);
    const char* yh = g_uri_get_host(y);
    same = g_ascii_strcasecmp(g_uri_get_scheme(x), g_uri_get_scheme(y)) == 0 && xh != nullptr &&
           yh != nullptr && g_ascii_strcasecmp(xh, yh) == 0 && g_uri_get_port(x) == g_uri_get_port(y);
  }
  if (x != nullptr) g_uri_unref(x);
  if (y != nullptr) g_uri_unref(y);
  return same;
}

bool trim_context_menu(WebKitContextMenu* menu, std::string_view link, std::string_view page) {
  const bool own_link = !link.empty() && same_origin(link, page);
  // Items are gathered here and removed after the walk, since removing one during it would change
  // the list under the loop.
  std::vector<WebKitContextMenuItem*> drop;
  bool after_item = false;  // a separator is kept only between two kept items
  WebKitContextMenuItem* pending_separator = nullptr;
  for (GList* at = webkit_context_menu_get_items(menu); at != nullptr; at = at->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // Separator, Copy, separator, Reload, separator, Paste: the first goes because nothing kept
      // precedes it, the second waits, the third goes because one is already waiting, and Paste
      // confirms the second. Copy, separator, Paste remain.
      if (!after_item || pending_separator != nullptr) drop.push_back(item);
      else pending_separator = item;
      continue;
    }
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    if (!keeps(action) || (own_link && action == WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD)) {
      drop.push_back(item);
      continue;
    }
    after_item = true;
    pending_separator = nullptr;
  }
  // A separator still waiting here has no kept item after it.
  if (pending_separator != nullptr) drop.push_back(pending_separator);
  for (WebKitContextMenuItem* item : drop) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) > 0;
}

}  // namespace vantrel::platform
