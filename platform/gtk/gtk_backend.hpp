// The desktop window backend: GTK 3 window, WebKitGTK web view, the page served from
// our own URI scheme, the script bridge, tray icon and the window-bound services.
// Everything GTK stays behind this one factory.
#pragma once

#include <memory>
#include <string>

#include "platform/shell/backend.hpp"

namespace qv::gtk {

// A new GTK backend. GTK starts in run(), which fails with status 101 and a line on
// standard error when no display can be opened.
std::unique_ptr<shell::Backend> make_gtk_backend();

// Settings that only tests change.
struct TestSettings {
  // The web view's stand-in camera and microphone, so that media permission requests
  // happen on a machine without capture devices.
  bool mock_capture_devices = false;
  // A script injected after the bridge, before any page script (benchmarks' probes).
  std::string extra_script;
  // WebDriver: the web context accepts an automation session, the windows' web views are
  // made to be driven by one, and a session drives the window "main". Never in the program.
  bool automation = false;
};
std::unique_ptr<shell::Backend> make_gtk_test_backend(TestSettings settings);

}  // namespace qv::gtk
