#include "common/program.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace common {

void report(std::string_view program, const std::exception& failure) noexcept {
  try {
    std::string line(program);
    line += ": arr\xEAt sur l'erreur ";
    line += failure.what();
    line += '\n';
    std::string_view left = line;
    while (!left.empty()) {
      const ssize_t put = ::write(STDERR_FILENO, left.data(), left.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;  // nowhere left to tell
      left.remove_prefix(static_cast<std::size_t>(put));
    }
  } catch (...) {  // no memory for the line: the exit status still tells
  }
}

}  // namespace common
