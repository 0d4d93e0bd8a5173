// Differential fuzzing of the library trouve's sets of patterns: the
// pattern's bytes cut into a set, every entry (all, count, contains, find
// from an offset, replace_all, the block states) and a method and a way of
// the internal search (each input its own), both rules, every folding,
// against a plain oracle
// that tries each offset and each pattern. The input is read as
// trouve_input.hpp says, the seeds those of fuzz_trouve.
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
#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/set_passes.hpp"
#include "trouve/replace.hpp"
#include "trouve/testing/folding.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve_fuzz::npos;

// The pattern's bytes cut into a set of patterns (pieces of `cut` bytes, 1
// to 5, the empty one where a piece's first byte is 0xFF), on the text's
// first 2 KiB (4 KiB ran half as many inputs a second), under a folding
// and a rule the input chooses: a method
// and a way against the plain oracle (each offset, each pattern, the winner
// by the rule), and replace_all against the matches.
void patterns_agree(std::string_view whole, std::string_view bytes, std::size_t cut,
                    unsigned folding, bool longest, unsigned choice) {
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
  const std::string_view text = whole.substr(0, 2048);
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
  // One method and one way of the internal search, as the input chooses
  // (all of them a run took most of its time).
  std::vector<std::string_view> views(list.begin(), list.end());
  const trouve::internal::automaton a(views.data(), views.size(), f, k);
  using trouve::internal::pattern_method;
  const pattern_method methods[] = {pattern_method::AUTOMATON, pattern_method::SKIP,
                                    pattern_method::BUCKETS, pattern_method::SUBSTRING,
                                    pattern_method::PAIR};
  std::vector<trouve::internal::way> ways;
  for (const auto w : trouve::internal::all_ways) {
    if (trouve::internal::available(w)) ways.push_back(w);
  }
  {
    const pattern_method method = methods[choice % 5];
    const trouve::internal::way w = ways[choice / 5 % ways.size()];
    {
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
    // A pair's finders take texts of a few KiB and more: the text again and
    // again up to there, against the oracle on that text.
    if (method == pattern_method::PAIR && a.method == pattern_method::PAIR && !text.empty()) {
      std::string longer;
      while (longer.size() <= trouve::internal::several::finders_from) longer += text;
      const std::string low_longer = trouve::testing::lowered(longer, f);
      std::vector<trouve::pattern_match> want;
      for (std::size_t at = 0; at < longer.size();) {
        std::size_t winner = npos;
        for (std::size_t i = 0; i < 2; ++i) {
          if (low[i].size() > longer.size() - at ||
              low_longer.compare(at, low[i].size(), low[i]) != 0) {
            continue;
          }
          if (winner == npos || (longest && low[i].size() > low[winner].size())) winner = i;
          if (!longest) break;
        }
        if (winner == npos) {
          ++at;
          continue;
        }
        want.push_back({winner, at, low[winner].size()});
        at += low[winner].size();
      }
      std::vector<trouve::pattern_match> got;
      trouve::detail::pattern_resume resume;
      auto kept = [&](trouve::pattern_match m) {
        got.push_back(m);
        return true;
      };
      trouve::internal::find_each(a, longer, 0, method, w, resume, kept);
      FUZZ_CHECK(got == want, "a pair by its finders");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trouve_fuzz::input in;
  if (!in.read(data, size)) return 0;
  patterns_agree(in.text, in.pattern, in.cut, in.folding, in.longest, in.choice);
  return 0;
}
