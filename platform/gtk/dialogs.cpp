// GtkFileChooserNative and GtkMessageDialog, answered from their "response" signal.
#include "platform/gtk/dialogs.hpp"

#include <cctype>
#include <filesystem>
#include <string>

namespace qv::gtk {
namespace {

using shell::Json;

// The caller's answer, owned by the dialog object. A dialog destroyed without a
// response (its window went away) still answers: as cancelled.
struct Pending {
  std::function<void(Result<Json>)> done;
  // The file response handler reads this to choose between a list of paths and a single path. It
  // is false for every save and message dialog.
  bool multiple = false;
  ~Pending() {
    if (done) done(Json(nullptr));
  }
};

constexpr const char* pending_key = "qv-dialog-pending";

void attach(GObject* dialog, Pending* pending) {
  // The dialog owns the Pending. GLib's destroy notify deletes it when the object is finalized, so
  // a dialog freed without a response still reaches the caller through ~Pending.
  g_object_set_data_full(dialog, pending_key, pending, [](gpointer p) { delete static_cast<Pending*>(p); });
}

// Takes the answer out, so that freeing the dialog does not answer a second time.
std::function<void(Result<Json>)> take_done(GObject* dialog, bool* multiple = nullptr) {
  auto* pending = static_cast<Pending*>(g_object_get_data(dialog, pending_key));
  // Without attached data there is nothing to answer. An empty function comes back, and both
  // handlers check it before calling.
  if (!pending) return nullptr;
  if (multiple) *multiple = pending->multiple;
  return std::move(pending->done);
}

std::string text_or(const Json& options, const char* key, const char* fallback) {
  auto it = options.find(key);
  // A missing key, or a value of another type such as a number, gives the fallback.
  return it != options.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool flag(const Json& options, const char* key) {
  auto it = options.find(key);
  // Only a JSON boolean counts, so the string "true" or the number 1 reads as false.
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// "*.png" matching PNG and png alike, as users expect of an extension.
std::string extension_pattern(const std::string& extension) {
  // For example, "Png" gives "*.[pP][nN][gG]" and "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]", with
  // digits and dots kept as they are. A lone "*" stays "*" so that it matches every name.
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const Json& options) {
  auto it = options.find("filters");
  if (it == options.end() || !it->is_array()) return;
  // Each entry becomes one filter. A missing name gives an empty one, a missing extensions list
  // gives a filter with no patterns, and extensions that are not strings are skipped.
  for (const Json& f : *it) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.value("name", "").c_str());
    for (const Json& e : f.value("extensions", Json::array()))
      if (e.is_string()) gtk_file_filter_add_pattern(filter, extension_pattern(e.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Starts the chooser where `defaultPath` points: a folder, a file in a folder, or (for
// save) just a proposed name.
void apply_default_path(GtkFileChooser* chooser, const Json& options, bool save) {
  std::string given = text_or(options, "defaultPath", "");
  if (given.empty()) return;
  std::filesystem::path path(given);
  std::error_code ec;
  // Through ec, a filesystem error reads as "not a directory" instead of throwing.
  if (std::filesystem::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  // For "/tmp/report.txt" the chooser opens in /tmp. A save dialog proposes "report.txt"; an open
  // dialog selects the file only if it exists.
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ec))
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  if (save) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else if (std::filesystem::exists(path, ec)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer) {
  bool multiple = false;
  auto done = take_done(G_OBJECT(dialog), &multiple);
  Json result = nullptr;
  // Any other response, such as a cancel or the dialog being closed, leaves the result null.
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (multiple) {
      result = Json::array();
      // The list and each name belong to the caller, so every name is freed once it is copied into
      // the JSON array, and the list is freed after.
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* n = names; n; n = n->next) {
        result.push_back(static_cast<const char*>(n->data));
        g_free(n->data);
      }
      g_slist_free(names);
    } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      result = name;
      g_free(name);
    }
  }
  // Releases the reference that gtk_file_chooser_native_new returned. The chosen names were read
  // out of the chooser before this, while the dialog was still alive.
  g_object_unref(dialog);
  if (done) done(std::move(result));
}

void show_file_chooser(GtkWindow* parent, bool save, const Json& options, std::function<void(Result<Json>)> done) {
  bool directory = !save && flag(options, "directory");
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_or(options, "title", save ? "Save File" : directory ? "Open Folder" : "Open File");
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), parent, action,
                                                             save        ? "_Save"
                                                             : directory ? "_Select"
                                                                         : "_Open",
                                                             "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  bool multiple = !save && flag(options, "multiple");
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options);
  apply_default_path(chooser, options, save);
  // The dialog is modal only when there is a parent window for it to be modal to.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
  // The Pending is attached before the dialog is shown, so the response handler can find it on the
  // dialog.
  attach(G_OBJECT(native), new Pending{std::move(done), multiple});
  // No user data is passed, because the handler finds the caller's answer on the dialog itself.
  g_signal_connect(native, "response", G_CALLBACK(on_file_response), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void on_message_response(GtkDialog* dialog, gint response, gpointer) {
  auto done = take_done(G_OBJECT(dialog));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Only the OK button answers true. Closing the dialog another way, which gives a different
  // response code, answers false.
  if (done) done(Json(response == GTK_RESPONSE_OK));
}

void show_message(GtkWindow* parent, const Json& options, std::function<void(Result<Json>)> done) {
  std::string kind = text_or(options, "kind", "info");
  // Any other kind, including a missing one, shows as information.
  GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                        : kind == "warning" ? GTK_MESSAGE_WARNING
                                            : GTK_MESSAGE_INFO;
  // The message is passed through "%s", so a % in it is shown as written instead of being read as
  // a format directive.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_OK, "%s", text_or(options, "message", "").c_str());
  std::string title = text_or(options, "title", "");
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  attach(G_OBJECT(dialog), new Pending{std::move(done)});
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace

void show_gtk_dialog(GtkWindow* parent, shell::DialogKind kind, const shell::Json& options,
                     std::function<void(Result<shell::Json>)> done) {
  // Each helper takes ownership of done and answers it from its dialog's response signal, or as
  // cancelled if the dialog is freed first.
  switch (kind) {
    case shell::DialogKind::open:
      return show_file_chooser(parent, false, options, std::move(done));
    case shell::DialogKind::save:
      return show_file_chooser(parent, true, options, std::move(done));
    case shell::DialogKind::message:
      return show_message(parent, options, std::move(done));
  }
}

}  // namespace qv::gtk
