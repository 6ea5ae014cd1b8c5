// Test support: what /proc tells of a running process (the test's own or a host it
// started): its threads, its open descriptors and sockets, and its memory.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qv::test {

// A number from the process's status file ("Threads", "VmHWM"), in the file's own unit
// (kB for memory); 0 when the field is absent or the process has gone.
inline std::size_t status_number(pid_t pid, std::string_view field) {
  const std::string key = std::string(field) + ":";
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::size_t(std::stoull(line.substr(key.size())));
  return 0;
}

inline std::size_t thread_count(pid_t pid) { return status_number(pid, "Threads"); }

// The process's address space, in bytes.
inline std::size_t address_space(pid_t pid) { return status_number(pid, "VmSize") << 10; }

// The highest resident size the process has had so far, in bytes.
inline std::size_t peak_resident(pid_t pid) { return status_number(pid, "VmHWM") << 10; }

inline std::size_t descriptor_count(pid_t pid) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    ++n;
  return n;
}

struct OpenSocket {
  std::string descriptor;
  bool close_on_exec;
};

// The process's open sockets, each with whether a program it starts would inherit it.
inline std::vector<OpenSocket> open_sockets(pid_t pid) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::vector<OpenSocket> sockets;
  std::error_code gone;  // a descriptor closed while the folder is read
  for (const auto& entry : std::filesystem::directory_iterator(proc / "fd")) {
    if (std::filesystem::read_symlink(entry.path(), gone).string().rfind("socket:", 0) != 0) continue;
    std::ifstream info(proc / "fdinfo" / entry.path().filename());
    for (std::string line; std::getline(info, line);)
      if (line.rfind("flags:", 0) == 0)
        sockets.push_back({entry.path().filename().string(), (std::stoul(line.substr(6), nullptr, 8) & O_CLOEXEC) != 0});
  }
  return sockets;
}

}  // namespace qv::test
