// The floor for the shell's start: the least a GTK + WebKitGTK program does
// to show one page. Opens one 1280 x 820 window, loads argv[1] and prints
// "loaded" on standard error at the first finished load.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* done = static_cast<bool*>(data);
  if (event != WEBKIT_LOAD_FINISHED || *done) return;
  *done = true;
  std::fprintf(stderr, "loaded\n");
  std::fflush(stderr);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor <url>\n");
    return 2;
  }
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  bool done = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), &done);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
