// Plain file names.
#include "platform/services/common/file_names.hpp"

namespace qv::services {

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    // Only ASCII separators and control bytes are refused; bytes from 0x80 up pass, so UTF-8 names
    // are allowed.
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace qv::services
