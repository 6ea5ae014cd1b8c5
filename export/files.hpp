// The platform pieces the export needs beyond base/posix.hpp: creating a folder with its
// parents and a file's length. Failures are std::error_code values of the system
// category (errno).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace qv::exporter {

// Creates the folder and every missing parent. A folder that exists already (or is a
// link to one) is no failure; anything else in the way is (EEXIST, ENOTDIR...).
std::error_code create_folders(const std::filesystem::path& folder);

// The file's length in bytes (following links), none when its metadata is unreadable.
std::optional<std::uint64_t> file_length(const std::filesystem::path& file);

}  // namespace qv::exporter
