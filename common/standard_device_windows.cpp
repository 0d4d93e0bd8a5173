// The standard device on Windows. Files and pipes get the bytes as they are,
// through the C runtime's _read and _write on descriptors 0, 1 and 2, whose
// text mode gives the platform's line end (CR LF) both ways. A console gets
// text instead: it shows bytes by its own code page (in a new cmd or
// PowerShell the OEM one, 850 or 437), which would turn every accented
// letter into another; so each Latin-1 byte goes to it as the Unicode
// character of the same number, by WriteConsoleW, with CR LF for LF. Nothing
// about the console (its code pages, its modes) is changed, so nothing
// outlives the program.
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "common/console.hpp"

namespace common {

namespace {

// The most that one call of _read or _write takes.
constexpr std::size_t most = INT_MAX / 2;

// The console behind descriptor `fd`, or nullptr when it is a file or a pipe.
HANDLE console_of(int fd) {
  const std::intptr_t os = ::_get_osfhandle(fd);
  if (os == -1 || os == -2) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(os);  // NOLINT(performance-no-int-to-ptr)
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}

// Writes `wide` to `console` whole; false when that fails.
bool put_all(HANDLE console, const wchar_t* wide, std::size_t count) {
  while (count > 0) {
    DWORD written = 0;
    if (::WriteConsoleW(console, wide, static_cast<DWORD>(count), &written, nullptr) == 0 ||
        written == 0) {
      return false;
    }
    wide += written;
    count -= written;
  }
  return true;
}

// Writes the Latin-1 `bytes` to `console` as their characters.
bool write_console(HANDLE console, std::string_view bytes) {
  std::array<wchar_t, 4096> wide{};
  std::size_t used = 0;
  for (const char c : bytes) {
    if (used + 2 > wide.size()) {
      if (!put_all(console, wide.data(), used)) return false;
      used = 0;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') wide.at(used++) = L'\r';
    wide.at(used++) = static_cast<wchar_t>(byte);
  }
  return put_all(console, wide.data(), used);
}

// Writes all of `bytes` to `fd`, as text to a console and as bytes to
// anything else; false when that fails.
bool write_all(int fd, std::string_view bytes) {
  if (HANDLE console = console_of(fd); console != nullptr) return write_console(console, bytes);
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
