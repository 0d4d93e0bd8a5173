// Differential fuzzing of the library trouve's substring searches against
// std::string_view: the public find, rfind, finder (find, rfind, all,
// count, contains, split, and as a searcher for std::search), the block
// finder and replacer, each way of scanning forwards and backwards,
// one-shot and prepared, and the two-way searches alone, within their bound
// of 2n comparisons; and the folded searches (fold::ascii and fold::latin1),
// every entry and way, against std::string_view on both texts mapped to
// lower case. The input is read as trouve_input.hpp says; the sets of bytes
// and of patterns have targets of their own on the same inputs
// (fuzz_sets, fuzz_patterns), so that each target tries many inputs a
// second.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "fuzz/trouve_input.hpp"
#include "trouve/internal/algorithms/two_way.hpp"
#include "trouve/internal/strategy/search.hpp"
#include "trouve/replace.hpp"
#include "trouve/testing/fenced_text.hpp"
#include "trouve/testing/folding.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve::testing::every_occurrence;
using trouve_fuzz::npos;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trouve_fuzz::input in;
  if (!in.read(data, size)) return 0;
  const std::string_view text = in.text;
  const std::string_view pattern = in.pattern;
  const std::size_t pos = in.pos;
  const unsigned folding = in.folding;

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
