// Shows one dialog the way the backend does, over a small window, and prints the
// answer as one JSON line: the driver script plays the user with xdotool.
//   dialog_probe open|save|message OPTIONS_JSON
#include <gtk/gtk.h>

#include <iostream>

#include "platform/gtk/dialogs.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dialog_probe open|save|message OPTIONS_JSON\n";
    return 2;
  }
  gtk_init(&argc, &argv);
  std::string mode = argv[1];
  qv::shell::DialogKind kind = mode == "save"      ? qv::shell::DialogKind::save
                               : mode == "message" ? qv::shell::DialogKind::message
                                                   : qv::shell::DialogKind::open;
  auto options = qv::shell::Json::parse(argv[2]);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "dialog probe");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  gtk_widget_show_all(window);

  int status = 1;
  // A tick of the loop while the dialog is open shows the loop is not blocked.
  static bool ticked = false;
  g_timeout_add(
      50,
      [](gpointer) -> gboolean {
        ticked = true;
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  qv::gtk::show_gtk_dialog(GTK_WINDOW(window), kind, options, [&status](qv::Result<qv::shell::Json> answer) {
    if (answer) {
      std::cout << qv::shell::to_json_text(answer.value()) << std::endl;
      status = ticked ? 0 : 3;
    } else {
      std::cout << "error: " << answer.error() << std::endl;
    }
    gtk_main_quit();
  });
  gtk_main();
  return status;
}
