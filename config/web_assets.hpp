// The embedded asset table of the built web UI (generated at build time from the
// configuration's frontend folder, config/build.cmake).
#pragma once

#include "platform/shell/assets.hpp"

namespace qv::assets {

shell::EmbeddedAssets web_assets();

}  // namespace qv::assets
