#include "common/program.hpp"

#include <string>

namespace common {

void report(std::string_view program, const std::exception& failure) noexcept {
  try {
    std::string line(program);
    line += ": arr\xEAt sur l'erreur ";
    line += failure.what();
    line += '\n';
    standard_device::tell(line);
  } catch (...) {  // no memory for the line: the exit status still tells
  }
}

}  // namespace common
