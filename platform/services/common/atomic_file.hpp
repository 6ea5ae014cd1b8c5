// Whole-file writes that a crash or a full disk cannot tear: the bytes go to a new file
// beside the target, are flushed to the disk, and only then replace the target by a
// rename, so the target holds either its old or its new content, never a mix.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "lib/result.hpp"

namespace qv::services {

// Called once per write after half of the bytes are in the temporary file: a seam for
// the crash tests, which stop the process there.
using WriteHook = std::function<void(const std::filesystem::path& target)>;

// Replaces `target` with `bytes`. On failure the target is unchanged, the temporary
// file is removed, and the error names the file and the system's reason.
Result<Unit> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const WriteHook& hook = {});

// Removes the temporary files a killed writer left beside `target` (those of processes
// that no longer run); another running writer's file is left alone.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace qv::services
