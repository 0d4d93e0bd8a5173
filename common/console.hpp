// The console: buffered reading and writing over a device, the integer
// images and fields, and the half-second pause.
//
// Both programs talk to the user only through a `console`. The programs build
// it over `standard_device` (the process's standard input and output and the
// real clock); tests build it over an in-memory device that records what was
// made visible and when the program paused, so nothing has to sleep.
//
// Output is buffered and made visible exactly when the program is about to
// block: before asking the device for more input, before a pause, and at
// `finish`. Input is read through a fixed buffer, so a line of any length costs
// the same memory as a short one.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace common {

// Standard input has ended where more input was needed.
COMMON_ERROR_KIND(end_of_input, "COMMON.END_OF_INPUT");
// The input does not form an integer, or its value does not fit in 32 bits.
COMMON_ERROR_KIND(invalid_input, "COMMON.INVALID_INPUT");
// Standard input could not be read (closed, a directory, an I/O error).
COMMON_ERROR_KIND(read_error, "COMMON.READ_ERROR");
// Standard output could not be written (disk full, closed); output is lost.
COMMON_ERROR_KIND(write_error, "COMMON.WRITE_ERROR");

// Where a console's bytes come from and go to, and how it waits.
class device {
 public:
  device() = default;
  device(const device&) = delete;
  device& operator=(const device&) = delete;
  virtual ~device() = default;

  // Blocks until some input is there; fills a prefix of `into` and returns its
  // length, or 0 at the end of input. Throws read_error.
  virtual std::size_t read(std::span<char> into) = 0;
  // Writes all of `bytes`, or throws write_error.
  virtual void write(std::string_view bytes) = 0;
  // Blocks for `duration`.
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// The process's standard input and output (file descriptors 0 and 1) and the
// system clock. The line end is the platform's: on Windows the C runtime's
// text mode writes each LF as CR LF and reads CR LF as LF (and a Ctrl-Z as
// the end of input, as Windows consoles do); elsewhere bytes pass as they
// are. Each platform's device is a file of its own
// (standard_device_posix.cpp, standard_device_windows.cpp).
class standard_device final : public device {
 public:
  std::size_t read(std::span<char> into) override;
  void write(std::string_view bytes) override;
  void sleep(std::chrono::milliseconds duration) override;

  // Writes `bytes` to standard error, as much of it as goes through: the
  // last resort of a program that is reporting an error.
  static void tell(std::string_view bytes) noexcept;
};

class console {
 public:
  // Size of each of the input and output buffers.
  static constexpr std::size_t buffer_size = std::size_t{64} * 1024;
  // The length of `pause`.
  static constexpr std::chrono::milliseconds pause_length{500};

  explicit console(device& dev);

  // Writes `text` as it is, with no line end.
  void put(std::string_view text);
  // Writes `text` and one line end.
  void put_line(std::string_view text);
  // Writes `count` line ends.
  void new_line(int count = 1);

  // Skips blanks, tabs and line ends (waiting for input as needed), then reads
  // the longest run that can form an integer: an optional sign and decimal
  // digits, of any length ("0004" is 4). The bytes after it stay unread; a
  // sign with no digit after it is consumed.
  // Throws end_of_input when the input ends before anything but blanks, tabs
  // and line ends; invalid_input when no integer is formed or its value lies
  // outside the signed 32-bit range.
  [[nodiscard]] int read_int();
  // The same reading, for a caller that takes a wrong entry in its stride (a
  // menu that asks again): no value where read_int throws invalid_input, the
  // same bytes consumed, and no exception thrown for it (a wrong entry cost
  // some 12,000 instructions of unwinding through read_int).
  [[nodiscard]] std::optional<int> try_read_int();

  // Discards the input up to and including the next line end. A last line
  // with no line end is discarded up to the end of input. Throws end_of_input
  // when nothing at all is left to read.
  void skip_line();

  // Makes the output visible, then blocks for `pause_length`.
  void pause();

  // Makes the output visible. Throws write_error; the output that could not
  // be written is dropped, so a later flush does not try it again.
  void flush();

  // At the end of the program: completes an unfinished last line with one
  // line end, then flushes.
  void finish();

 private:
  // Returns the next input byte without taking it, or -1 at the end of input.
  int peek();
  // Asks the device for more input, after making the output visible. Returns
  // false at the end of input, which stays the end from then on.
  bool fill();

  device& dev_;
  std::vector<char> in_;
  std::size_t in_pos_ = 0;
  std::size_t in_end_ = 0;
  bool in_ended_ = false;
  std::string out_;
  bool line_open_ = false;  // the last byte written was not a line end
};

// The integer image: the decimal digits, preceded by a blank when `value` is
// not negative and by a minus sign when it is. image(4) == " 4".
[[nodiscard]] std::string image(long long value);

// The integer field: the digits, with a minus sign when `value` is negative,
// right-aligned in `width` columns by blanks on the left. A number that needs
// `width` columns or more is written whole; width 0 gives the digits alone.
//   field(2) == "          2";  field(-2, 4) == "  -2";  field(12345, 3) == "12345"
[[nodiscard]] std::string field(long long value, std::size_t width = 11);

}  // namespace common
