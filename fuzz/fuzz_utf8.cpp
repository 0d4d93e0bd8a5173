// Differential fuzzing of the search under Unicode's full case folding,
// forwards and backwards: the anchor's method against the stream's, and
// both, on short texts, against an oracle that folds every part of the
// text between two boundaries.
//
// Layout: the pattern's length (a byte, up to 31), a position (a share of
// the text's length), flags (bit 0: each byte after them picks a piece of
// text from the characters whose foldings change length, their look-alikes
// and stray bytes, rather than standing for itself; bits 1 to 3: the text
// repeated 2^k times), then the pattern's bytes and the text's. Texts are
// exact-size copies, so that the address sanitizer sees a read past their
// end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "trouve/internal/unicode/folding.hpp"
#include "trouve/internal/unicode/search.hpp"
#include "trouve/replace.hpp"
#include "trouve/testing/utf8_oracle.hpp"
#include "trouve/trouve.hpp"

namespace {

namespace unicode = trouve::internal::unicode;
using trouve::testing::oracle;
using trouve::testing::oracle_back;

constexpr std::string_view pieces[] = {"s",
                                       "S",
                                       "\xC3\x9F",
                                       "\xE1\xBA\x9E",
                                       "\xC5\xBF",
                                       "f",
                                       "i",
                                       "\xEF\xAC\x81",
                                       "k",
                                       "K",
                                       "\xE2\x84\xAA",
                                       "e",
                                       "\xC3\xA9",
                                       "\xC3\x89",
                                       "\xCC\x81",
                                       "\xCF\x83",
                                       "\xCF\x82",
                                       "\xCE\xA3",
                                       "\xC4\xB0",
                                       "\xCC\x87",
                                       "\x80",
                                       "\xC3",
                                       "\xE2\x82",
                                       "a",
                                       " ",
                                       "\xD1\x97",
                                       "\xD0\x87",
                                       "\xD0\xB2",
                                       "\xE1\xB2\x80",
                                       "st",
                                       "\xEF\xAC\x85",
                                       "r",
                                       "\xD1\x96",
                                       "\xD0\x86",
                                       "\xD1\x86",
                                       "\xD0\xA6"};

std::string spelt(const std::uint8_t* data, std::size_t size, bool by_pieces) {
  if (!by_pieces) return {reinterpret_cast<const char*>(data), size};
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out += pieces[data[i] % std::size(pieces)];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t pattern_size = std::min<std::size_t>(data[0] % 32, size - 3);
  const unsigned position = data[1];
  const unsigned flags = data[2];
  const bool by_pieces = (flags & 1U) != 0;
  const std::string pattern = spelt(data + 3, pattern_size, by_pieces);
  std::string text = spelt(data + 3 + pattern_size, size - 3 - pattern_size, by_pieces);
  const std::string once = text;
  for (unsigned k = 0; k < ((flags >> 1) & 7U); ++k) text += text;
  if (text.size() > (std::size_t{1} << 16)) text.resize(std::size_t{1} << 16);
  auto exact = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(exact.get(), text.data(), text.size());
  const std::string_view view(exact.get(), text.size());
  const std::size_t from = view.size() * position / 255;

  const unicode::folded_pattern prepared(pattern);
  const unicode::span anchored = prepared.find(view, from);
  const unicode::span streamed = prepared.streamed_find(view, from);
  FUZZ_CHECK(anchored == streamed, "the anchor and the stream differ");
  FUZZ_CHECK(streamed.offset == unicode::no_offset ||
                 (streamed.offset >= from && streamed.offset + streamed.size <= view.size()),
             "a match outside the text");
  const unicode::span last = prepared.rfind(view, from);
  FUZZ_CHECK(last == prepared.streamed_rfind(view, from),
             "the anchor and the stream differ backwards");
  FUZZ_CHECK(last.offset == unicode::no_offset ||
                 (last.offset <= from && last.offset + last.size <= view.size()),
             "a match outside the text, backwards");
  // The public entries: a finder's answers are the search's, and the
  // entries that take the matched bytes take each match's own.
  const trouve::finder f(pattern, trouve::fold::utf8);
  FUZZ_CHECK(f.find(view, from) == streamed.offset, "the finder and the search differ");
  FUZZ_CHECK(f.rfind(view, from) == last.offset, "the finder and the search differ backwards");
  if (streamed.offset != unicode::no_offset) {
    FUZZ_CHECK(f.match_size(view, streamed.offset) == streamed.size, "a match's size differs");
  }
  if (view.size() <= 4096) {
    std::size_t count = 0;
    std::string replaced;
    std::size_t written = 0;
    for (std::size_t at = 0; at <= view.size();) {
      const unicode::span s = prepared.find(view, at);
      if (s.offset == unicode::no_offset) break;
      ++count;
      replaced.append(view.substr(written, s.offset - written)).append("|");
      written = s.offset + s.size;
      at = s.offset + (s.size == 0 ? 1 : s.size);
    }
    replaced.append(view.substr(written));
    FUZZ_CHECK(f.count(view) == count, "count differs from the search's matches");
    FUZZ_CHECK(trouve::replace_all(f, view, "|") == replaced,
               "replace_all differs from the search's matches");
  }
  // A set of the pattern and the first piece of the text, under both
  // rules: the leftmost of their finders' matches, the first of the list
  // or the longer part of the text where both begin at one place.
  if (view.size() <= 4096) {
    const std::string other = text.substr(0, std::min<std::size_t>(text.size(), 1 + position % 5));
    const trouve::finder g(other, trouve::fold::utf8);
    for (const auto kind :
         {trouve::match_kind::leftmost_first, trouve::match_kind::leftmost_longest}) {
      const trouve::patterns set({std::string_view(pattern), std::string_view(other)},
                                 trouve::fold::utf8, kind);
      const std::size_t a = f.find(view, from);
      const std::size_t b = g.find(view, from);
      trouve::pattern_match want;
      if (a != trouve::npos && (b == trouve::npos || a <= b)) want = {0, a, f.match_size(view, a)};
      if (b != trouve::npos && (a == trouve::npos || b < a ||
                                (b == a && kind == trouve::match_kind::leftmost_longest &&
                                 g.match_size(view, b) > want.size))) {
        want = {1, b, g.match_size(view, b)};
      }
      FUZZ_CHECK(set.find(view, from) == want, "a set differs from its finders");
    }
  }
  if (view.size() <= 64 && pattern.size() <= 16) {
    FUZZ_CHECK(streamed == oracle(view, pattern, from), "the stream and the oracle differ");
    FUZZ_CHECK(last == oracle_back(view, pattern, from),
               "the stream and the oracle differ backwards");
  }
  return 0;
}
