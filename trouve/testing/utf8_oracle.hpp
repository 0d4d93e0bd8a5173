// The oracle of the search under Unicode's full case folding, for the tests
// and the fuzzer: the boundaries of a text's units, a text's folding, and
// the matches found by folding every part of the text between two
// boundaries and comparing (quadratic: for short texts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/unicode/folding.hpp"
#include "trouve/internal/unicode/search.hpp"

namespace trouve::testing {

// The offsets where the text's units begin, and its end.
inline std::vector<std::size_t> boundaries(std::string_view text) {
  std::vector<std::size_t> at = {0};
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  while (at.back() < text.size()) {
    at.push_back(at.back() +
                 internal::unicode::unit_at(p + at.back(), text.size() - at.back()).size);
  }
  return at;
}

// The folding of a text, unit by unit, end to end.
inline std::u32string folded(std::string_view text) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    const internal::unicode::unit u = internal::unicode::unit_at(p + at, text.size() - at);
    const internal::unicode::folding f = internal::unicode::fold(u.code);
    out.append(f.code, f.size);
    at += u.size;
  }
  return out;
}

// The part of `text` from the boundary at[i] that folds as `want`, or
// {no_offset, 0}.
inline internal::unicode::span folding_from(std::string_view text,
                                            const std::vector<std::size_t>& at, std::size_t i,
                                            const std::u32string& want) {
  for (std::size_t j = i; j < at.size(); ++j) {
    const std::size_t size = at[j] - at[i];
    if (folded(text.substr(at[i], size)) == want) return {at[i], size};
  }
  return {internal::unicode::no_offset, 0};
}

// The first boundary at or after `from` where some part up to a later
// boundary folds as the pattern does.
inline internal::unicode::span oracle(std::string_view text, std::string_view pattern,
                                      std::size_t from) {
  const std::vector<std::size_t> at = boundaries(text);
  const std::u32string want = folded(pattern);
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (at[i] < from) continue;
    if (const auto found = folding_from(text, at, i, want);
        found.offset != internal::unicode::no_offset) {
      return found;
    }
  }
  return {internal::unicode::no_offset, 0};
}

// The same backwards: the last boundary at or before `pos`.
inline internal::unicode::span oracle_back(std::string_view text, std::string_view pattern,
                                           std::size_t pos) {
  const std::vector<std::size_t> at = boundaries(text);
  const std::u32string want = folded(pattern);
  for (std::size_t i = at.size(); i-- > 0;) {
    if (at[i] > pos) continue;
    if (const auto found = folding_from(text, at, i, want);
        found.offset != internal::unicode::no_offset) {
      return found;
    }
  }
  return {internal::unicode::no_offset, 0};
}

}  // namespace trouve::testing
