// The program entry. The desktop host is not assembled yet: this build embeds the web UI
// and says so plainly.
#include <cstdio>

#include "config/web_assets.hpp"

int main() {
  auto assets = qv::assets::web_assets();
  std::printf("Quorvanel: built with %zu embedded web assets; the desktop window cannot be started yet.\n",
              assets.entries().size());
  return 0;
}
