// The standard device on Windows: the C runtime's _read and _write on file
// descriptors 0, 1 and 2. The runtime opens them in text mode, which gives
// the platform's line end (CR LF) both ways.
#include <io.h>

#include <algorithm>
#include <climits>

#include "common/console.hpp"

namespace common {

namespace {

// The most that one call of _read or _write takes.
constexpr std::size_t most = INT_MAX / 2;

// Writes all of `bytes` to `fd`; false when that fails.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<unsigned>(std::min(bytes.size(), most));
    const int put = ::_write(fd, bytes.data(), chunk);
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

std::size_t standard_device::read(std::span<char> into) {
  const auto chunk = static_cast<unsigned>(std::min(into.size(), most));
  const int got = ::_read(0, into.data(), chunk);
  if (got < 0) throw read_error();
  return static_cast<std::size_t>(got);
}

void standard_device::write(std::string_view bytes) {
  if (!write_all(1, bytes)) throw write_error();
}

void standard_device::tell(std::string_view bytes) noexcept { (void)write_all(2, bytes); }

}  // namespace common
