// Differential fuzzing of the text operations: common::index and overwrite
// against plain reference versions, and both modules' remplacement against
// the rules their headers state, errors and their order included. The
// search behind index has a target of its own, fuzz_trouve.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "chaines/chaines.hpp"
#include "common/text.hpp"
#include "fuzz/check.hpp"
#include "occurence/occurence.hpp"

namespace {

// The plain scan: every position from the first onwards, 0 when none.
std::size_t reference_index(std::string_view text, std::string_view pattern) {
  for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (std::memcmp(text.data() + at, pattern.data(), pattern.size()) == 0) return at + 1;
  }
  return 0;
}

// Lays `text` out at its length rule's size and copies `item` over it.
std::string reference_overwrite(std::string_view text, std::size_t position,
                                std::string_view item) {
  std::string result(std::max(text.size(), position - 1 + item.size()), '\0');
  std::copy(text.begin(), text.end(), result.begin());
  std::copy(item.begin(), item.end(), result.begin() + static_cast<std::ptrdiff_t>(position - 1));
  return result;
}

template <typename Call>
std::string error_of(Call&& call) {
  try {
    (void)call();
  } catch (const common::error& failure) {
    return failure.what();
  }
  return "";
}

// Bytes become texts over {a, b} when asked, so that matches are common.
std::string take(std::string_view& rest, std::size_t length, bool narrow) {
  std::string taken(rest.substr(0, length));
  rest.remove_prefix(taken.size());
  if (narrow) {
    for (char& c : taken) c = static_cast<char>('a' + (static_cast<unsigned char>(c) & 1U));
  }
  return taken;
}

}  // namespace

// Layout: pattern length, item length, position, flags, then the bytes of the
// pattern, the item and the text (the rest).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  const bool narrow = (data[3] & 1U) != 0;
  const std::string pattern = take(rest, data[0] % (rest.size() + 1), narrow);
  const std::string item = take(rest, data[1] % (rest.size() + 1), narrow);
  const std::string text = take(rest, rest.size(), narrow);
  // 0 and text.size() + 2 lie outside: the errors are tried too.
  const std::size_t position = data[2] % (text.size() + 3);

  // index
  if (pattern.empty()) {
    FUZZ_CHECK(error_of([&] { return common::index(text, pattern); }) == "COMMON.PATTERN_ERROR",
               "index: empty pattern must raise pattern_error");
  } else {
    FUZZ_CHECK(common::index(text, pattern) == reference_index(text, pattern),
               "index differs from the plain scan");
  }

  // overwrite
  if (position == 0 || position > text.size() + 1) {
    FUZZ_CHECK(
        error_of([&] { return common::overwrite(text, position, item); }) == "COMMON.INDEX_ERROR",
        "overwrite: a position outside must raise index_error");
  } else {
    const std::string result = common::overwrite(text, position, item);
    FUZZ_CHECK(result == reference_overwrite(text, position, item), "overwrite differs");
    FUZZ_CHECK(result.size() == std::max(text.size(), position - 1 + item.size()),
               "overwrite breaks its length rule");
  }

  // chaines: pattern first, the text last; errors in their order.
  const std::size_t p = pattern.empty() ? 0 : reference_index(text, pattern);
  const std::string chaines_error =
      error_of([&] { return chaines::remplacement(pattern, item, text); });
  if (pattern.empty()) {
    FUZZ_CHECK(chaines_error == "COMMON.PATTERN_ERROR", "chaines: empty pattern first");
  } else if (p == 0) {
    FUZZ_CHECK(chaines_error == "CHAINES.PAS_OCC", "chaines: absent pattern is pas_occ");
  } else if (pattern.size() != item.size()) {
    FUZZ_CHECK(chaines_error == "CHAINES.LONGUEUR_DIFF", "chaines: lengths differ");
  } else {
    FUZZ_CHECK(chaines_error.empty(), "chaines: a sound replacement raised");
    const std::string result = chaines::remplacement(pattern, item, text);
    FUZZ_CHECK(result == reference_overwrite(text, p, item), "chaines: wrong result");
    FUZZ_CHECK(result.size() == text.size(), "chaines: result of another length");
    FUZZ_CHECK(chaines::indice_de(pattern, text) == p, "chaines: indice_de");
  }

  // occurence: the text first; a refusal text when the pattern is absent.
  if (pattern.empty()) {
    FUZZ_CHECK(error_of([&] { return occurence::remplacement(text, pattern, item); }) ==
                   "COMMON.PATTERN_ERROR",
               "occurence: empty pattern raises pattern_error");
  } else {
    const std::string result = occurence::remplacement(text, pattern, item);
    if (p == 0) {
      FUZZ_CHECK(result == occurence::refus, "occurence: absent pattern gets the refusal text");
    } else {
      FUZZ_CHECK(result == reference_overwrite(text, p, item), "occurence: wrong result");
    }
    FUZZ_CHECK(occurence::indice_de(text, pattern) == p, "occurence: indice_de");
  }
  return 0;
}
