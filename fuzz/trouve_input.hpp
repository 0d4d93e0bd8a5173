// The input of the library's fuzz targets, read one way by all of them, so
// that they share their seeds (corpus/trouve) and each finding of one is an
// input of the others.
//
// Layout: two bytes of pattern length, a position (255: npos; otherwise a
// share of the text's length), flags (bit 0: over {a, b}, or {a, A, b, B}
// when folded; bits 1 to 3: the text repeated 2^k times, so that short
// inputs reach the long texts whose filter is chosen by rarity; bits 4 and
// 5: the folded searches too, ascii for 1, latin1 for 2 and 3; bit 7: the
// sets of patterns under leftmost_longest, cut in pieces of 1 + (the second
// byte % 5)), then the bytes of the pattern and of the text. Texts are
// exact-size copies, so that the address sanitizer sees a read past their
// end; an empty text or pattern is the null view, as callers often pass it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace trouve_fuzz {

constexpr std::size_t npos = std::string_view::npos;

struct input {
  std::string pattern_bytes;
  std::unique_ptr<char[]> exact;
  std::string_view text;
  std::string_view pattern;
  std::size_t pos = 0;
  unsigned folding = 0;  // 0 none, 1 ascii, 2 latin1
  bool longest = false;  // the sets of patterns under leftmost_longest
  std::size_t cut = 1;   // the pieces of the sets of patterns, 1 to 5 bytes
  // Which of several internal paths an input takes (a method and a way of
  // the sets of patterns): one a run, every one over many inputs, so that a
  // run costs a path's search and not all of theirs.
  unsigned choice = 0;

  // False where the input is too short to say anything.
  bool read(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    const std::size_t m = (std::size_t{data[0]} | std::size_t{data[1]} << 8U) % (rest.size() + 1);
    pattern_bytes = std::string(rest.substr(0, m));
    std::string block(rest.substr(m));
    folding = (data[3] >> 4U) & 3U;
    if (folding == 3) folding = 2;
    if ((data[3] & 1U) != 0) {
      const std::string_view letters = folding != 0 ? "aAbB" : "ab";
      const auto letter = [&](char c) {
        return letters[static_cast<unsigned char>(c) % letters.size()];
      };
      for (char& c : pattern_bytes) c = letter(c);
      for (char& c : block) c = letter(c);
    }
    std::string bytes;
    // At most 32 KiB, so that runs stay quick.
    const std::size_t times = std::size_t{1} << ((data[3] >> 1U) & 7U);
    for (std::size_t i = 0; i < times && bytes.size() + block.size() <= (1U << 15U); ++i) {
      bytes += block;
    }
    exact = std::make_unique<char[]>(bytes.size());
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    text = bytes.empty() ? std::string_view() : std::string_view(exact.get(), bytes.size());
    pattern = pattern_bytes.empty() ? std::string_view() : std::string_view(pattern_bytes);
    pos = data[2] == 255 ? npos : text.size() * data[2] / 254;
    longest = (data[3] & 0x80U) != 0;
    cut = 1 + data[1] % 5U;
    choice = data[0] + 7U * data[2];
    return true;
  }
};

}  // namespace trouve_fuzz
