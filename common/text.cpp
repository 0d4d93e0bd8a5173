#include "common/text.hpp"

#include <cstring>

namespace common {

std::size_t index(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) throw pattern_error();
  // Also keeps memmem away from an empty text, whose data() may be null.
  if (pattern.size() > text.size()) return 0;
  // The C library's memmem is worst-case linear (two-way search for long
  // patterns, a bounded scan for short ones) and far faster than a naive
  // scan, which costs text.size() * pattern.size() on "aaa...ab" patterns.
  const void* found = ::memmem(text.data(), text.size(), pattern.data(), pattern.size());
  if (found == nullptr) return 0;
  return static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
}

std::string overwrite(std::string_view text, std::size_t position, std::string_view item) {
  if (position == 0 || position > text.size() + 1) throw index_error();
  const std::size_t before = position - 1;
  const std::size_t after = before + item.size();  // first byte of `text` kept past `item`
  std::string result;
  result.reserve(after < text.size() ? text.size() : after);
  result.append(text.substr(0, before)).append(item);
  if (after < text.size()) result.append(text.substr(after));
  return result;
}

}  // namespace common
