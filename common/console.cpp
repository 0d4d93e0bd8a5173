#include "common/console.hpp"

#include <cstdint>
#include <cstring>
#include <thread>

namespace common {

void standard_device::sleep(std::chrono::milliseconds duration) {
  // Sleeps on through signals, for the whole length.
  std::this_thread::sleep_for(duration);
}

console::console(device& dev) : dev_(dev), in_(buffer_size) { out_.reserve(buffer_size); }

void console::put(std::string_view text) {
  if (text.empty()) return;
  line_open_ = text.back() != '\n';
  if (out_.size() + text.size() > buffer_size) {
    flush();
    // Too large to buffer: hand it over as it is rather than copy it.
    if (text.size() >= buffer_size) {
      dev_.write(text);
      return;
    }
  }
  out_.append(text);
}

void console::put_line(std::string_view text) {
  put(text);
  new_line();
}

void console::new_line(int count) {
  for (int i = 0; i < count; ++i) put("\n");
}

void console::flush() {
  if (out_.empty()) return;
  try {
    dev_.write(out_);
  } catch (...) {
    out_.clear();
    throw;
  }
  out_.clear();
}

void console::finish() {
  if (line_open_) new_line();
  flush();
}

void console::pause() {
  flush();
  dev_.sleep(pause_length);
}

bool console::fill() {
  if (in_ended_) return false;
  flush();                // about to block: whatever was written must be visible first
  in_pos_ = in_end_ = 0;  // a failed read leaves nothing stale behind
  in_end_ = dev_.read(in_);
  in_ended_ = in_end_ == 0;
  return !in_ended_;
}

int console::peek() {
  if (in_pos_ == in_end_ && !fill()) return -1;
  return static_cast<unsigned char>(in_[in_pos_]);
}

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

int console::read_int() {
  const std::optional<int> value = try_read_int();
  if (!value) throw invalid_input();
  return *value;
}

std::optional<int> console::try_read_int() {
  int c = peek();
  while (c == ' ' || c == '\t' || c == '\n') {
    ++in_pos_;
    c = peek();
  }
  if (c < 0) throw end_of_input();

  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++in_pos_;
    c = peek();
  }
  if (!is_digit(c)) return std::nullopt;

  // The digits are all taken, however many there are; once the magnitude is
  // out of range it stops growing, so it cannot overflow.
  constexpr std::uint64_t out_of_range = std::uint64_t{1} << 32;
  std::uint64_t magnitude = 0;
  for (; is_digit(c); c = peek()) {
    if (magnitude < out_of_range) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    ++in_pos_;
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<int>(negative ? -value : value);
}

void console::skip_line() {
  if (peek() < 0) throw end_of_input();
  do {
    const char* begin = in_.data() + in_pos_;
    const void* end = std::memchr(begin, '\n', in_end_ - in_pos_);
    if (end != nullptr) {
      in_pos_ += static_cast<std::size_t>(static_cast<const char*>(end) - begin) + 1;
      return;
    }
    in_pos_ = in_end_;
  } while (fill());
}

std::string image(long long value) {
  std::string digits = std::to_string(value);
  if (value >= 0) digits.insert(digits.begin(), ' ');
  return digits;
}

std::string field(long long value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace common
