// The platform pieces the export needs (POSIX): creating a folder with its parents,
// replacing a file whole, and a file's length. Failures are std::error_code values of
// the system category (errno), described by describe_os_error. The home folder is the
// shell's (platform/shell/paths.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace qv::exporter {

// Creates the folder and every missing parent. A folder that exists already (or is a
// link to one) is no failure; anything else in the way is (EEXIST, ENOTDIR...).
std::error_code create_folders(const std::filesystem::path& folder);

// Replaces the file with exactly `bytes`: written to a new temporary file beside it,
// then renamed over it, so a reader sees the old file or the whole new one, and two
// writers leave one of their files whole. On failure the temporary file is removed
// and an existing file stays as it was.
std::error_code replace_file(const std::filesystem::path& file, std::string_view bytes);

// The file's length in bytes (following links), none when its metadata is unreadable.
std::optional<std::uint64_t> file_length(const std::filesystem::path& file);

// "{system message} (os error {code})".
std::string describe_os_error(const std::error_code& error);

}  // namespace qv::exporter
