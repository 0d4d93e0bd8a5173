// Differential fuzzing of the library trouve against std::string_view: the
// public find, rfind, finder (find, rfind, all, and as a searcher for
// std::search), each way of scanning forwards and backwards, one-shot and
// prepared, and the two-way searches alone, within their bound of 2n
// comparisons; and the searches for sets of bytes (the pattern's bytes as the
// set), the free functions, a byte_set and each way, against
// find_first_of and its kin; and the folded searches (fold::ascii and
// fold::latin1), every entry and way, against std::string_view on both texts
// mapped to lower case; and sets of patterns cut from the pattern's bytes,
// every method and way, against each offset tried. Texts are exact-size copies, so that the address
// sanitizer sees a read past their end; an empty text, pattern or set is
// the null view.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "trouve/internal/algorithms/two_way.hpp"
#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/search.hpp"
#include "trouve/internal/strategy/sets.hpp"
#include "trouve/replace.hpp"
#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/folding.hpp"
#include "trouve/trouve.hpp"

namespace {

constexpr std::size_t npos = std::string_view::npos;
using trouve::testing::every_occurrence;

// The bytes of `set` as a set, searched for in `whole` by every entry and
// way; on its first 4 KiB alone, copied to a block of their size, and with
// the set's first 256 bytes, so that the standard's search (each byte of the
// text against each of the set) keeps the runs quick.
void sets_agree(std::string_view whole, std::string_view pattern, std::size_t pos) {
  const std::string_view set = pattern.substr(0, 256);
  const std::size_t n = std::min<std::size_t>(whole.size(), 4096);
  const auto exact = std::make_unique<char[]>(n);
  if (n != 0) std::memcpy(exact.get(), whole.data(), n);
  // An empty text is the null view, as callers often pass it.
  const std::string_view text = n == 0 ? std::string_view() : std::string_view(exact.get(), n);
  FUZZ_CHECK(trouve::find_first_of(text, set, pos) == text.find_first_of(set, pos),
             "find_first_of");
  FUZZ_CHECK(trouve::find_last_of(text, set, pos) == text.find_last_of(set, pos), "find_last_of");
  FUZZ_CHECK(trouve::find_first_not_of(text, set, pos) == text.find_first_not_of(set, pos),
             "find_first_not_of");
  FUZZ_CHECK(trouve::find_last_not_of(text, set, pos) == text.find_last_not_of(set, pos),
             "find_last_not_of");
  const trouve::byte_set prepared(set);
  FUZZ_CHECK(prepared.find_first_of(text, pos) == text.find_first_of(set, pos),
             "byte_set::find_first_of");
  FUZZ_CHECK(prepared.find_last_of(text, pos) == text.find_last_of(set, pos),
             "byte_set::find_last_of");
  FUZZ_CHECK(prepared.find_first_not_of(text, pos) == text.find_first_not_of(set, pos),
             "byte_set::find_first_not_of");
  FUZZ_CHECK(prepared.find_last_not_of(text, pos) == text.find_last_not_of(set, pos),
             "byte_set::find_last_not_of");
  std::vector<std::size_t> every;
  for (std::size_t at = text.find_first_of(set); at != npos; at = text.find_first_of(set, at + 1)) {
    every.push_back(at);
  }
  const trouve::byte_matches all = prepared.all(text);
  FUZZ_CHECK(std::vector<std::size_t>(all.begin(), all.end()) == every, "byte_set::all");
  FUZZ_CHECK(prepared.count(text) == every.size(), "byte_set::count");
  // One field more than there are separators, each between two of them.
  std::size_t fields = 0;
  std::size_t field_start = 0;
  for (const std::string_view field : trouve::split(text, prepared)) {
    FUZZ_CHECK(field.data() == text.data() + field_start, "split by a byte_set");
    field_start += field.size() + 1;
    ++fields;
  }
  FUZZ_CHECK(fields == every.size() + 1, "split by a byte_set, its fields");
  if (text.empty()) return;
  // Each way, for the set and for the other bytes.
  std::uint64_t member[4] = {};
  for (const char c : set) {
    const auto b = static_cast<unsigned char>(c);
    member[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  const auto in = trouve::detail::class_of(member);
  for (std::uint64_t& word : member) word = ~word;
  const auto out = trouve::detail::class_of(member);
  const std::size_t from = pos == npos ? 0 : std::min(pos, text.size() - 1);
  for (const auto w : trouve::internal::all_ways) {
    if (!trouve::internal::available(w)) continue;
    FUZZ_CHECK(trouve::internal::first_in(text, from, in, w) == text.find_first_of(set, from),
               "a way, a set, forwards");
    FUZZ_CHECK(trouve::internal::first_in(text, from, out, w) == text.find_first_not_of(set, from),
               "a way, the other bytes, forwards");
    FUZZ_CHECK(trouve::internal::last_in(text, from, in, w) == text.find_last_of(set, from),
               "a way, a set, backwards");
    FUZZ_CHECK(trouve::internal::last_in(text, from, out, w) == text.find_last_not_of(set, from),
               "a way, the other bytes, backwards");
  }
}

// Every folded entry and way on `text` under `f`.
void folded_agree(std::string_view text, std::string_view pattern, std::size_t pos,
                  trouve::fold f) {
  const std::string low_text = trouve::testing::lowered(text, f);
  const std::string low_pattern = trouve::testing::lowered(pattern, f);
  const std::string_view oracle = low_text;
  FUZZ_CHECK(trouve::find(text, pattern, pos, f) == oracle.find(low_pattern, pos), "folded find");
  FUZZ_CHECK(trouve::rfind(text, pattern, pos, f) == oracle.rfind(low_pattern, pos),
             "folded rfind");
  const trouve::finder prepared(pattern, f);
  FUZZ_CHECK(prepared.find(text, pos) == oracle.find(low_pattern, pos), "folded finder::find");
  FUZZ_CHECK(prepared.rfind(text, pos) == oracle.rfind(low_pattern, pos), "folded finder::rfind");
  const trouve::matches all = prepared.all(text);
  FUZZ_CHECK(
      std::vector<std::size_t>(all.begin(), all.end()) == every_occurrence(oracle, low_pattern),
      "folded finder::all");
  FUZZ_CHECK(prepared.count(text) == every_occurrence(oracle, low_pattern).size(),
             "folded finder::count");
  FUZZ_CHECK(trouve::contains(text, pattern, f) == (oracle.find(low_pattern) != npos),
             "folded contains");
  if (pattern.empty()) return;
  const std::size_t first = oracle.find(low_pattern);
  const std::size_t last = oracle.rfind(low_pattern);
  const trouve::internal::prepared ready(pattern, f);
  for (const auto w : trouve::internal::all_ways) {
    if (!trouve::internal::available(w)) continue;
    FUZZ_CHECK(trouve::internal::find(text, pattern, w, nullptr, f) == first, "folded way");
    FUZZ_CHECK(trouve::internal::rfind(text, pattern, w, nullptr, f) == last,
               "folded way, backwards");
    FUZZ_CHECK(trouve::internal::find(ready, text, w) == first, "folded way, prepared");
    FUZZ_CHECK(trouve::internal::rfind(ready, text, w) == last, "folded way, prepared, backwards");
  }
  const trouve::internal::loose_table& t = trouve::internal::loose_of(f);
  const trouve::internal::two_way forwards(pattern, &t);
  const trouve::internal::two_way_backward backwards(pattern, &t);
  std::size_t comparisons = 0;
  FUZZ_CHECK(forwards.find(text, 0, comparisons) == first, "the folded two-way search");
  FUZZ_CHECK(comparisons <= 2 * text.size(), "the folded two-way compares more than 2n");
  comparisons = 0;
  FUZZ_CHECK(backwards.rfind(text, npos, comparisons) == last, "the folded backward two-way");
  FUZZ_CHECK(comparisons <= 2 * text.size(), "the folded backward two-way compares more than 2n");
}

// The pattern's bytes cut into a set of patterns (pieces of `cut` bytes, 1
// to 5, the empty one where a piece's first byte is 0xFF), on the text's
// first 4 KiB, under a folding and a rule the input chooses: every method
// and way against the plain oracle (each offset, each pattern, the winner
// by the rule), and replace_all against the matches.
void patterns_agree(std::string_view whole, std::string_view bytes, std::size_t cut,
                    unsigned folding, bool longest) {
  const trouve::fold f = folding == 1   ? trouve::fold::ascii
                         : folding >= 2 ? trouve::fold::latin1
                                        : trouve::fold::none;
  const trouve::match_kind k =
      longest ? trouve::match_kind::leftmost_longest : trouve::match_kind::leftmost_first;
  std::vector<std::string> list;
  for (std::size_t at = 0; at < bytes.size() && list.size() < 40; at += cut) {
    std::string piece(bytes.substr(at, cut));
    if (static_cast<unsigned char>(piece[0]) == 0xFF) piece.clear();
    list.push_back(piece);
  }
  const std::string_view text = whole.substr(0, 4096);
  const std::string low_text = trouve::testing::lowered(text, f);
  std::vector<std::string> low;
  low.reserve(list.size());
  for (const std::string& p : list) low.push_back(trouve::testing::lowered(p, f));
  const auto oracle = [&](std::size_t from) -> trouve::pattern_match {
    for (std::size_t at = from; at <= text.size(); ++at) {
      std::size_t winner = npos;
      for (std::size_t i = 0; i < low.size(); ++i) {
        if (low[i].size() > text.size() - at || low_text.compare(at, low[i].size(), low[i]) != 0) {
          continue;
        }
        if (winner == npos || (longest && low[i].size() > low[winner].size())) winner = i;
        if (!longest) break;
      }
      if (winner != npos) return {winner, at, low[winner].size()};
    }
    return {};
  };
  std::vector<trouve::pattern_match> expected;
  for (trouve::pattern_match m = oracle(0); m;) {
    expected.push_back(m);
    const std::size_t from = m.offset + std::max<std::size_t>(m.size, 1);
    if (from > text.size()) break;
    m = oracle(from);
  }
  const trouve::patterns set(list, f, k);
  const trouve::pattern_matches all = set.all(text);
  FUZZ_CHECK(std::vector<trouve::pattern_match>(all.begin(), all.end()) == expected,
             "patterns::all");
  FUZZ_CHECK(set.count(text) == expected.size(), "patterns::count");
  FUZZ_CHECK(set.contains(text) == !expected.empty(), "patterns::contains");
  const std::size_t from = cut * 7 % (text.size() + 1);
  FUZZ_CHECK(set.find(text, from) == oracle(from), "patterns::find from an offset");
  std::vector<std::string> replacements;
  for (std::size_t i = 0; i < list.size(); ++i)
    replacements.push_back("<" + std::to_string(i) + ">");
  std::string replaced;
  std::size_t copied = 0;
  for (const trouve::pattern_match& m : expected) {
    replaced.append(text.substr(copied, m.offset - copied)).append(replacements[m.pattern]);
    copied = m.offset + m.size;
  }
  replaced.append(text.substr(copied));
  FUZZ_CHECK(trouve::replace_all(set, text, replacements) == replaced, "patterns' replace_all");
  {
    // The text in blocks of a size the input chooses.
    const std::size_t piece = 1 + cut * 5;
    trouve::block_pattern_finder pieces{set};
    std::vector<trouve::pattern_match> found;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      pieces.feed(text.substr(at, piece), [&](trouve::pattern_match m) { found.push_back(m); });
    }
    pieces.finish([&](trouve::pattern_match m) { found.push_back(m); });
    FUZZ_CHECK(found == expected, "block_pattern_finder");
    trouve::block_pattern_replacer replacer(set, replacements);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      replacer.feed(text.substr(at, piece), [&](std::string_view p) { out += p; });
    }
    replacer.finish([&](std::string_view p) { out += p; });
    FUZZ_CHECK(out == replaced, "block_pattern_replacer");
  }
  std::vector<std::string_view> views(list.begin(), list.end());
  const trouve::internal::automaton a(views.data(), views.size(), f, k);
  using trouve::internal::pattern_method;
  for (const pattern_method method : {pattern_method::AUTOMATON, pattern_method::SKIP,
                                      pattern_method::BUCKETS, pattern_method::SUBSTRING}) {
    for (const auto w : trouve::internal::all_ways) {
      if (!trouve::internal::available(w)) continue;
      std::vector<trouve::pattern_match> got;
      trouve::detail::pattern_resume resume;
      for (std::size_t at = 0; at <= text.size();) {
        const trouve::pattern_match m =
            trouve::internal::find(a, text, at, method, w, nullptr, &resume);
        if (!m) break;
        got.push_back(m);
        at = m.offset + std::max<std::size_t>(m.size, 1);
      }
      FUZZ_CHECK(got == expected, "several patterns, a method and a way");
      // Every match by passes of `batch` matches, each going on where the
      // last stopped.
      for (const std::size_t batch : {1 + cut % 3, npos}) {
        got.clear();
        resume = {};
        for (std::size_t at = 0; at <= text.size();) {
          std::size_t taken = 0;
          auto kept = [&](trouve::pattern_match m) {
            got.push_back(m);
            return ++taken < batch;
          };
          trouve::internal::find_each(a, text, at, method, w, resume, kept);
          if (taken < batch) break;
          at = got.back().offset + std::max<std::size_t>(got.back().size, 1);
        }
        FUZZ_CHECK(got == expected, "several patterns in passes, a method and a way");
      }
    }
  }
}

}  // namespace

// Layout: two bytes of pattern length, a position (255: npos; otherwise a
// share of the text's length), flags (bit 0: over {a, b}, or {a, A, b, B}
// when folded; bits 1 to 3: the text repeated 2^k times, so that short
// inputs reach the long texts whose filter is chosen by rarity; bits 4 and
// 5: the folded searches too, ascii for 1, latin1 for 2 and 3; bit 7: the
// sets of patterns under leftmost_longest, cut in pieces of 1 + (the second
// byte % 5)), then the bytes of the pattern and of the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::size_t m = (std::size_t{data[0]} | std::size_t{data[1]} << 8U) % (rest.size() + 1);
  std::string pattern_bytes(rest.substr(0, m));
  std::string block(rest.substr(m));
  const unsigned folding = (data[3] >> 4U) & 3U;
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
  const auto exact = std::make_unique<char[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  // An empty text or pattern is the null view, as callers often pass it.
  const std::string_view text =
      bytes.empty() ? std::string_view() : std::string_view(exact.get(), bytes.size());
  const std::string_view pattern =
      pattern_bytes.empty() ? std::string_view() : std::string_view(pattern_bytes);
  const std::size_t pos = data[2] == 255 ? npos : text.size() * data[2] / 254;

  // The public entries.
  FUZZ_CHECK(trouve::find(text, pattern, pos) == text.find(pattern, pos), "find");
  FUZZ_CHECK(trouve::rfind(text, pattern, pos) == text.rfind(pattern, pos), "rfind");
  FUZZ_CHECK(trouve::find(text, pattern) == text.find(pattern), "find from 0");
  FUZZ_CHECK(trouve::rfind(text, pattern) == text.rfind(pattern), "rfind from the end");
  const trouve::finder prepared(pattern);
  FUZZ_CHECK(prepared.pattern() == pattern, "finder::pattern");
  FUZZ_CHECK(prepared.find(text, pos) == text.find(pattern, pos), "finder::find");
  FUZZ_CHECK(prepared.rfind(text, pos) == text.rfind(pattern, pos), "finder::rfind");
  const trouve::matches all = prepared.all(text);
  FUZZ_CHECK(std::vector<std::size_t>(all.begin(), all.end()) == every_occurrence(text, pattern),
             "finder::all");
  FUZZ_CHECK(prepared.count(text) == every_occurrence(text, pattern).size(), "finder::count");
  {
    // The text in blocks of a size the input chooses.
    const std::size_t piece = 1 + pos % 23;
    trouve::block_finder pieces{trouve::finder(pattern)};
    trouve::block_replacer replacer(trouve::finder(pattern), "<>");
    std::vector<std::size_t> found;
    std::string replaced;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      pieces.feed(text.substr(at, piece), [&](std::size_t offset) { found.push_back(offset); });
      replacer.feed(text.substr(at, piece), [&](std::string_view p) { replaced += p; });
    }
    pieces.finish([&](std::size_t offset) { found.push_back(offset); });
    replacer.finish([&](std::string_view p) { replaced += p; });
    FUZZ_CHECK(found == every_occurrence(text, pattern), "block_finder");
    FUZZ_CHECK(replaced == trouve::replace_all(text, pattern, "<>"), "block_replacer");
  }
  if (!pattern.empty()) {
    std::size_t fields = 0;
    for ([[maybe_unused]] const std::string_view field : trouve::split(text, prepared)) ++fields;
    FUZZ_CHECK(fields == every_occurrence(text, pattern).size() + 1, "split by a finder");
  }
  FUZZ_CHECK(prepared.contains(text) == (text.find(pattern) != npos), "finder::contains");
  const auto at = std::search(text.begin(), text.end(), prepared);
  FUZZ_CHECK(at == std::search(text.begin(), text.end(), pattern.begin(), pattern.end()),
             "std::search with a finder");
  sets_agree(text, pattern, pos);
  patterns_agree(text, pattern, 1 + data[1] % 5U, folding, (data[3] & 0x80U) != 0);
  if (folding != 0) {
    folded_agree(text, pattern, pos, folding == 1 ? trouve::fold::ascii : trouve::fold::latin1);
  }
  if (pattern.empty()) return 0;

  // Each way of scanning, one-shot and prepared, both ways.
  const std::size_t first = text.find(pattern);
  const std::size_t last = text.rfind(pattern);
  const trouve::internal::prepared ready(pattern);
  for (const auto w : trouve::internal::all_ways) {
    if (!trouve::internal::available(w)) continue;
    FUZZ_CHECK(trouve::internal::find(text, pattern, w) == first, "a way, forwards");
    FUZZ_CHECK(trouve::internal::rfind(text, pattern, w) == last, "a way, backwards");
    FUZZ_CHECK(trouve::internal::find(ready, text, w) == first, "a way, prepared, forwards");
    FUZZ_CHECK(trouve::internal::rfind(ready, text, w) == last, "a way, prepared, backwards");
  }

  // The linear fallbacks alone, from an offset, within 2n comparisons.
  const trouve::internal::two_way forwards(pattern);
  const trouve::internal::two_way_backward backwards(pattern);
  std::size_t comparisons = 0;
  FUZZ_CHECK(forwards.find(text, 0, comparisons) == first, "the two-way search");
  FUZZ_CHECK(comparisons <= 2 * text.size(), "the two-way search compares more than 2n");
  comparisons = 0;
  FUZZ_CHECK(backwards.rfind(text, npos, comparisons) == last, "the two-way search backwards");
  FUZZ_CHECK(comparisons <= 2 * text.size(), "the backward two-way compares more than 2n");
  const std::size_t from = pos == npos ? text.size() : pos;
  FUZZ_CHECK(forwards.find(text, from) == text.find(pattern, from), "two-way from an offset");
  FUZZ_CHECK(backwards.rfind(text, from) == text.rfind(pattern, from), "backward two-way to one");
  return 0;
}
