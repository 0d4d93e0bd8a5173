// The oracle of the searches that ignore case, for the tests, the fuzzer
// and the benchmark: a byte in lower case under each folding, written from
// the rules of trouve.hpp and not from the library's tables.
#pragma once

#include <string>
#include <string_view>

#include "trouve/trouve.hpp"

namespace trouve::testing {

// `b` in lower case under `f`: A to Z, and for Latin-1 0xC0 to 0xDE but
// 0xD7, take 0x20 more; every other byte stays.
inline unsigned char lower(unsigned char b, fold f) {
  if (f != fold::none && b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 0x20);
  if (f == fold::latin1 && b >= 0xC0 && b <= 0xDE && b != 0xD7) {
    return static_cast<unsigned char>(b + 0x20);
  }
  return b;
}

// `s` in lower case under `f`.
inline std::string lowered(std::string_view s, fold f) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(lower(static_cast<unsigned char>(c), f));
  return out;
}

}  // namespace trouve::testing
