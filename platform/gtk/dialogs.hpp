// The platform's own dialogs for the dialog service: GTK's native file chooser for open
// and save, a message dialog for message. They are shown without a nested main loop,
// so the event loop keeps running (and the page keeps answering) while one is open.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "base/result.hpp"
#include "platform/shell/backend.hpp"
#include "platform/shell/json.hpp"

namespace qv::gtk {

// Shows the dialog of `kind` over `parent` (may be null) and returns at once. `options`
// are the dialog service's checked options: for open and save `title`, `defaultPath`
// and `filters` ([{name, extensions}]), for open also `multiple` and `directory`; for
// message `message`, `title` and `kind` ("info", "warning", "error"). Call on the main
// thread; `done` runs there once, when the user closes the dialog, with: for open a
// path, a list of paths when `multiple`, or null when cancelled; for save a path or
// null; for message true when confirmed, false otherwise.
void show_gtk_dialog(GtkWindow* parent, shell::DialogKind kind, const shell::Json& options,
                     std::function<void(Result<shell::Json>)> done);

}  // namespace qv::gtk
