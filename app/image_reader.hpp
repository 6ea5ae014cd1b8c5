// The image reader behind `read_image_base64`: a file's bytes as a Base64 data URL whose
// type comes from the file's name.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/size_text.hpp"

namespace qv::app {

// "Failed to read image: {}"
inline constexpr std::string_view READ_IMAGE_FAILED = "Failed to read image: ";
// The reason for a path that names neither a file nor a folder.
inline constexpr std::string_view NOT_A_FILE = "not a regular file";
// The most of a file that is read, and the reason for a larger one: far beyond any
// picture a note shows, and the answer (four thirds of it) must still reach the page.
inline constexpr std::size_t MAX_IMAGE_BYTES = 64 * MiB;
inline std::string too_large() { return "larger than " + mib_text<MAX_IMAGE_BYTES>(); }

// The whole file at `path` (relative to the working folder) as "data:{type};base64,{b64}".
// The type comes from the name alone (`image_type_for`); the content is never examined.
// Fails with "Failed to read image: {system message} (os error {n})", also when the
// memory for the answer runs out, with "Failed to read image: not a regular file" for
// anything but a file or a folder (a FIFO, a device, a socket), and with "Failed to read
// image: larger than 64 MiB" (too_large()) once more than MAX_IMAGE_BYTES are read or
// announced, whatever size the file claims.
Result<std::string> read_image_base64(std::string_view path);

// The same data URL as its JSON string. A data URL is plain ASCII without quotes or
// backslashes, so in quotes it is its own JSON form: written once instead of copied and
// escaped at four thirds of the file.
Result<std::string> read_image_base64_json(std::string_view path);

// The image type for the text after the last "." of the whole path (the whole path when
// it has none), lower-cased: jpg/jpeg, png, gif, webp, bmp; "image/png" for anything else.
std::string_view image_type_for(std::string_view path);

// Standard Base64 with "=" padding and no line breaks: 4 * ceil(n / 3) characters.
std::string base64_encode(std::span<const unsigned char> bytes);

}  // namespace qv::app
