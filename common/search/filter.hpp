// The filter of the search: three positions of the pattern whose bytes are
// the rarest in ordinary text, and the test of a text position against them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace common::search {

// How common `byte` is in ordinary text (prose in English or French, Latin-1
// or UTF-8, and source code): the higher, the more common; 0 for the bytes
// that ordinary text hardly holds.
[[nodiscard]] unsigned commonness(unsigned char byte) noexcept;

// Three offsets into a pattern and the bytes found there. A pattern of two
// bytes repeats one of its two, and its filter is exact.
struct filter {
  std::array<std::size_t, 3> offset;
  std::array<unsigned char, 3> byte;
  std::size_t reach;  // the largest offset
};

// The filter of `pattern`, which has two bytes or more: its three rarest
// bytes by commonness, rarest first; of equally rare ones, the first. Only
// the first 256 bytes of a longer pattern are looked at.
[[nodiscard]] filter choose(std::string_view pattern) noexcept;

// The filter of the pattern's first and last bytes, which costs nothing to
// make: for texts so short that choosing would cost more than it saves.
[[nodiscard]] inline filter ends(std::string_view pattern) noexcept {
  const std::size_t last = pattern.size() - 1;
  const auto first_byte = static_cast<unsigned char>(pattern[0]);
  const auto last_byte = static_cast<unsigned char>(pattern[last]);
  return {{0, last, last}, {first_byte, last_byte, last_byte}, last};
}

// Whether the filter's bytes stand at position `at` of `text`.
[[nodiscard]] inline bool passes(const unsigned char* text, std::size_t at,
                                 const filter& f) noexcept {
  return text[at + f.offset[0]] == f.byte[0] && text[at + f.offset[1]] == f.byte[1] &&
         text[at + f.offset[2]] == f.byte[2];
}

}  // namespace common::search
