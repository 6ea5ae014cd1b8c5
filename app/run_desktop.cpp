// The program's start-up on the desktop backend with the embedded web UI. Kept apart
// from run.cpp so that everything else of the host builds and tests without GTK.
#include <cstdlib>

#include "app/run.hpp"
#include "config/web_assets.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace qv::app {

void run() {
  Startup startup;
  startup.assets = assets::web_assets();
  startup.make_backend = gtk::make_gtk_backend;
  std::exit(start(std::move(startup)));
}

}  // namespace qv::app
