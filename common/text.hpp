// Text helpers: the first-occurrence search and the overwrite that both
// string modules are built on.
//
// Texts are bytes: any length, zero included; an embedded NUL or a byte above
// 0x7F is an ordinary character. Positions count from 1 at the first byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "trouve/trouve.hpp"

namespace common {

// The pattern given to `index` is empty.
COMMON_ERROR_KIND(pattern_error, "COMMON.PATTERN_ERROR");
// The position given to `overwrite` lies outside 1 to the text's length + 1.
COMMON_ERROR_KIND(index_error, "COMMON.INDEX_ERROR");

// Returns the position where the first occurrence of `pattern` in `text`
// begins, or 0 when there is none. Bytes are compared exactly (no case
// folding). Linear in the lengths of both arguments on every input.
//   index("voiture", "tu") == 4;  index("bazooka", "tu") == 0
// A pattern longer than the text gives 0. Throws pattern_error when `pattern`
// is empty, whatever `text` is.
// Inline, as the search's own short path is, so that the programs' call costs
// what std::string_view::find does.
[[nodiscard]] inline std::size_t index(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) throw pattern_error();
  const std::size_t found = trouve::find(text, pattern);
  return found == trouve::npos ? 0 : found + 1;
}

// Returns `text` with `item` written over it from `position` on: the bytes
// before `position`, then `item`, then the bytes from `position` +
// item.size() onwards (none when that lies beyond the end). The result's
// length is max(text.size(), position - 1 + item.size()).
//   overwrite("voiture", 4, "bi") == "voibire"
//   overwrite("voiture", 6, "xyz") == "voituxyz"   (runs past the end)
//   overwrite("voiture", 8, "s") == "voitures"     (appends)
// Throws index_error when `position` is 0 or above text.size() + 1.
[[nodiscard]] std::string overwrite(std::string_view text, std::size_t position,
                                    std::string_view item);

}  // namespace common
