/*
 * Checks the position, then builds the result from at most three pieces in one reserved string.
 */
#include "common/text.hpp"

namespace common {

std::string overwrite(std::string_view text, std::size_t position, std::string_view item) {
  if (position == 0 || position > text.size() + 1) throw index_error();
  const std::size_t before = position - 1;
  const std::size_t after = before + item.size();  // first byte of `text` kept past `item`
  std::string result;
  result.reserve(after < text.size() ? text.size() : after);
  result.append(text.substr(0, before)).append(item);
  // Past the end substr would throw: position 6 with "xyz" gives 8 in 7 bytes.
  if (after < text.size()) result.append(text.substr(after));
  return result;
}

}  // namespace common
