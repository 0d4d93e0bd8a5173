// The standard device on POSIX systems: read(2) and write(2) on file
// descriptors 0, 1 and 2, taken up again after a signal.
#include <unistd.h>

#include <cerrno>

#include "common/console.hpp"

namespace common {

std::size_t standard_device::read(std::span<char> into) {
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, into.data(), into.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw read_error();
  }
}

void standard_device::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw write_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void standard_device::tell(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere left to tell
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace common
