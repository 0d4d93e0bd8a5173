// Several patterns at once against their peers, on the same bytes in one
// run: trouve::patterns (as the library chooses, and with its automaton
// alone, and its own method with the AVX2 and SSE2 ways forced); Hyperscan's
// literal set (hs_compile_lit_multi, compiled outside the timing); RE2's
// alternation of the escaped literals, and RE2::Set on the rows where
// nothing matches; a loop of trouve::find over each pattern (each one's next
// occurrence kept, the leftmost taken); a naive loop over the offsets (in
// cache and on short texts); memchr of a byte the text lacks, for scale.
// Then replacing 100 words in 64 MiB: trouve::replace_all with the set,
// absl's StrReplaceAll where it is installed, and 100 calls of the
// one-pattern replace_all. Every answer is checked before it is timed: the
// number of non-overlapping leftmost-first matches, by a loop of
// std::string_view::find (Hyperscan reports every match, overlapping ones
// too: its count is checked against theirs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness.hpp"
#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/way.hpp"
#include "trouve/replace.hpp"
#include "trouve/trouve.hpp"

#if DEMO_HAVE_HYPERSCAN
#include <hs/hs.h>
#endif
#if DEMO_HAVE_RE2
#include <re2/re2.h>
#include <re2/set.h>
#endif
#if DEMO_HAVE_ABSL
#include <absl/strings/str_replace.h>
#endif

namespace bench {

namespace {

enum p_column : int {
  P_PATTERNS,   // trouve::patterns::count, as the library chooses
  P_ALL,        // the same matches by trouve::patterns::all's iterator
  P_AUTOMATON,  // its automaton alone, no skips
  P_AVX2,       // its method as chosen, the AVX2 way forced for its scans
  P_SSE2,       // the SSE2 way
  P_HYPERSCAN,  // Hyperscan's literal set: every match
  P_RE2,        // RE2, the alternation of the escaped literals
  P_RE2_SET,    // RE2::Set, whether any matches (rows where none does)
  P_FIND_LOOP,  // a loop of trouve::find over each pattern
  P_NAIVE,      // each offset, each pattern
  P_MEMCHR,     // memchr of a byte the text lacks
  P_COLUMNS
};
constexpr const char* p_column_names[P_COLUMNS] = {"patterns",  "all",       "automaton", "avx2",
                                                   "sse2",      "hyperscan", "re2",       "re2 set",
                                                   "find loop", "naive",     "memchr"};

// Copies share `owned`, so `whole` stays valid in each copy and after a move. With `owned` null,
// `whole` views natural_text(), which must outlive the row.
struct p_input {
  std::shared_ptr<const std::string> owned;  // the texts, when not the prose itself
  std::string_view whole;
  std::size_t slice = 0;  // texts of this size (the whole when 0)
  std::vector<std::string> list;

  // The division drops a remainder: 1 MiB in slices of 16 bytes is 65536 texts, while 100 bytes in
  // slices of 16 would be 6, the last 4 bytes unread.
  [[nodiscard]] std::size_t texts() const { return slice == 0 ? 1 : whole.size() / slice; }
  [[nodiscard]] std::string_view text(std::size_t k) const {
    return slice == 0 ? whole : whole.substr(k * slice, slice);
  }
  // Counts just the bytes the texts cover, so that a dropped tail does not inflate the throughput.
  [[nodiscard]] std::size_t bytes() const { return slice == 0 ? whole.size() : slice * texts(); }
};

struct p_row {
  std::string group;
  std::string label;
  p_input in;
  std::vector<p_column> columns;
  // The set's folding and rule (fold::ascii: Hyperscan's caseless
  // literals and RE2's (?i) fold the same letters, the patterns being
  // ASCII); the peers under leftmost_longest: RE2's longest match,
  // Hyperscan every match as on every row.
  trouve::fold folding = trouve::fold::none;
  trouve::match_kind kind = trouve::match_kind::leftmost_first;
};

// `text` with A to Z in lower case (fold::ascii), or as it is.
std::string folded(std::string_view text, trouve::fold f) {
  std::string out(text);
  if (f != trouve::fold::none) {
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// The non-overlapping leftmost-first matches of `list` in `text` by a loop
// of std::string_view::find, each pattern's next occurrence kept (with
// `longest`, leftmost-longest: of those at the leftmost start, the
// longest); or with `overlapping`, every occurrence of every pattern.
std::size_t std_count(std::string_view text, const std::vector<std::string>& list, bool overlapping,
                      bool longest = false) {
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t count = 0;
  if (overlapping) {
    for (const std::string& p : list) {
      for (std::size_t at = text.find(p); at != npos; at = text.find(p, at + 1)) ++count;
    }
    return count;
  }
  std::vector<std::size_t> next(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) next[i] = text.find(list[i]);
  for (std::size_t from = 0;;) {
    std::size_t best = npos;
    std::size_t winner = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (next[i] != npos && next[i] < from) next[i] = text.find(list[i], from);
      if (next[i] < best ||
          (longest && next[i] == best && best != npos && list[i].size() > list[winner].size())) {
        best = next[i], winner = i;
      }
    }
    if (best == npos) return count;
    ++count;
    from = best + list[winner].size();
  }
}

#if DEMO_HAVE_HYPERSCAN
// The literals compiled once; scan() counts every match.
class hyperscan_set {
 public:
  explicit hyperscan_set(const std::vector<std::string>& list, bool caseless) {
    std::vector<const char*> expressions;
    std::vector<std::size_t> lengths;
    std::vector<unsigned> flags(list.size(), caseless ? HS_FLAG_CASELESS : 0U);
    std::vector<unsigned> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
      expressions.push_back(list[i].data());
      lengths.push_back(list[i].size());
      ids.push_back(static_cast<unsigned>(i));
    }
    hs_compile_error_t* failure = nullptr;
    if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(),
                             static_cast<unsigned>(list.size()), HS_MODE_BLOCK, nullptr, &database_,
                             &failure) != HS_SUCCESS) {
      std::fprintf(stderr, "hyperscan: %s\n", failure->message);
      hs_free_compile_error(failure);
      std::abort();
    }
    hs_alloc_scratch(database_, &scratch_);
  }
  hyperscan_set(const hyperscan_set&) = delete;
  hyperscan_set& operator=(const hyperscan_set&) = delete;
  ~hyperscan_set() {
    hs_free_scratch(scratch_);
    hs_free_database(database_);
  }

  [[nodiscard]] std::size_t scan(std::string_view text) const {
    std::size_t count = 0;
    hs_scan(
        database_, text.data(), static_cast<unsigned>(text.size()), 0, scratch_,
        [](unsigned, unsigned long long, unsigned long long, unsigned, void* context) {
          ++*static_cast<std::size_t*>(context);
          return 0;
        },
        &count);
    return count;
  }

 private:
  hs_database_t* database_ = nullptr;
  hs_scratch_t* scratch_ = nullptr;
};
#endif

// The searchers of a column, prepared outside the timing.
class p_contender {
 public:
  p_contender(const p_row& r, p_column c)
      : r_(r), set_(r.in.list, r.folding, r.kind), views_(r.in.list.begin(), r.in.list.end()) {
    if (c == P_AUTOMATON || c == P_AVX2 || c == P_SSE2) {
      automaton_ = std::make_unique<trouve::internal::automaton>(views_.data(), views_.size(),
                                                                 r.folding, r.kind);
    }
    for (const std::string& p : r.in.list) finders_.emplace_back(p);
#if DEMO_HAVE_HYPERSCAN
    if (c == P_HYPERSCAN) {
      hs_ = std::make_unique<hyperscan_set>(r.in.list, r.folding != trouve::fold::none);
    }
#endif
#if DEMO_HAVE_RE2
    if (c == P_RE2 || c == P_RE2_SET) {
      RE2::Options options;
      options.set_log_errors(false);
      options.set_max_mem(std::int64_t{1} << 30);
      options.set_encoding(RE2::Options::EncodingLatin1);
      options.set_case_sensitive(r.folding == trouve::fold::none);
      options.set_longest_match(r.kind == trouve::match_kind::leftmost_longest);
      std::string alternation;
      for (const std::string& p : r.in.list) {
        if (!alternation.empty()) alternation.push_back('|');
        alternation.append(RE2::QuoteMeta(p));
      }
      if (c == P_RE2) re2_ = std::make_unique<RE2>("(?:" + alternation + ")", options);
      if (c == P_RE2_SET) {
        re2_set_ = std::make_unique<RE2::Set>(options, RE2::UNANCHORED);
        for (const std::string& p : r.in.list) re2_set_->Add(RE2::QuoteMeta(p), nullptr);
        set_compiled_ = re2_set_->Compile();
      }
    }
#endif
  }

  // The column is a template argument, so the timed loop holds no dispatch on it. On sliced rows
  // one call covers all the texts.
  template <p_column C>
  [[nodiscard]] std::size_t answer() const {
    std::size_t sum = 0;
    for (std::size_t k = 0; k < r_.in.texts(); ++k) sum += one<C>(r_.in.text(k));
    return sum;
  }

  // Whether the column's searcher was made (RE2 may refuse a large set).
  [[nodiscard]] bool ready() const {
#if DEMO_HAVE_RE2
    // A null pointer means the column does not use that searcher, which leaves it ready.
    if (re2_ != nullptr && !re2_->ok()) return false;
    if (re2_set_ != nullptr && !set_compiled_) return false;
#endif
    return true;
  }

  [[nodiscard]] std::size_t expected(p_column c) const {
    std::size_t sum = 0;
    std::vector<std::string> list;
    for (const std::string& p : r_.in.list) list.push_back(folded(p, r_.folding));
    const bool longest = r_.kind == trouve::match_kind::leftmost_longest;
    for (std::size_t k = 0; k < r_.in.texts(); ++k) {
      if (c == P_MEMCHR) continue;  // the byte is absent
      const std::string text = folded(r_.in.text(k), r_.folding);
      if (c == P_RE2_SET) {
        sum += std_count(text, list, false) != 0 ? 1U : 0U;
      } else {
        sum += std_count(text, list, c == P_HYPERSCAN, longest);
      }
    }
    return sum;
  }

 private:
  template <p_column C>
  [[nodiscard]] std::size_t one(std::string_view text) const {
    using trouve::internal::pattern_method;
    if constexpr (C == P_PATTERNS) {
      return set_.count(text);
    } else if constexpr (C == P_ALL) {
      std::size_t count = 0;
      for ([[maybe_unused]] const trouve::pattern_match m : set_.all(text)) ++count;
      return count;
    } else if constexpr (C == P_AUTOMATON || C == P_AVX2 || C == P_SSE2) {
      const pattern_method method =
          C == P_AUTOMATON ? pattern_method::AUTOMATON : automaton_->method;
      const trouve::internal::way w =
          C == P_SSE2 ? trouve::internal::way::SSE2 : trouve::internal::way::AVX2;
      // (count()'s one pass over every match, the method and the way forced.)
      std::size_t count = 0;
      auto counted = [&](trouve::pattern_match) { return ++count, true; };
      trouve::detail::pattern_resume resume;
      trouve::internal::find_each(*automaton_, text, 0, method, w, resume, counted);
      return count;
#if DEMO_HAVE_HYPERSCAN
    } else if constexpr (C == P_HYPERSCAN) {
      return hs_->scan(text);
#endif
#if DEMO_HAVE_RE2
    } else if constexpr (C == P_RE2) {
      std::size_t count = 0;
      re2::StringPiece rest(text.data(), text.size());
      while (RE2::FindAndConsume(&rest, *re2_)) ++count;
      return count;
    } else if constexpr (C == P_RE2_SET) {
      return re2_set_->Match(re2::StringPiece(text.data(), text.size()), nullptr) ? 1 : 0;
#endif
    } else if constexpr (C == P_FIND_LOOP) {
      constexpr std::size_t npos = std::string_view::npos;
      next_.resize(finders_.size());
      for (std::size_t i = 0; i < finders_.size(); ++i) next_[i] = finders_[i].find(text);
      std::size_t count = 0;
      for (std::size_t from = 0;;) {
        std::size_t best = npos;
        std::size_t winner = 0;
        for (std::size_t i = 0; i < finders_.size(); ++i) {
          if (next_[i] != npos && next_[i] < from) next_[i] = finders_[i].find(text, from);
          if (next_[i] < best) best = next_[i], winner = i;
        }
        if (best == npos) return count;
        ++count;
        from = best + finders_[winner].pattern().size();
      }
    } else if constexpr (C == P_NAIVE) {
      std::size_t count = 0;
      for (std::size_t at = 0; at < text.size();) {
        std::size_t size = 0;
        bool found = false;
        for (const std::string& p : r_.in.list) {
          if (p.size() <= text.size() - at &&
              std::memcmp(text.data() + at, p.data(), p.size()) == 0) {
            found = true;
            size = p.size();
            break;
          }
        }
        if (found) {
          ++count;
          at += size;
        } else {
          ++at;
        }
      }
      return count;
    } else if constexpr (C == P_MEMCHR) {
      return std::memchr(text.data(), 'Z', text.size()) == nullptr ? 0 : 1;
    } else {
      return 0;
    }
  }

  const p_row& r_;
  trouve::patterns set_;
  std::vector<std::string_view> views_;
  std::unique_ptr<trouve::internal::automaton> automaton_;
  std::vector<trouve::finder> finders_;
  mutable std::vector<std::size_t> next_;
#if DEMO_HAVE_HYPERSCAN
  std::unique_ptr<hyperscan_set> hs_;
#endif
#if DEMO_HAVE_RE2
  std::unique_ptr<RE2> re2_;
  std::unique_ptr<RE2::Set> re2_set_;
  bool set_compiled_ = false;
#endif
};

// Each row's expected answers, by column kind, computed once.
std::size_t expected_of(const p_row& r, const p_contender& c, p_column column) {
  // Keyed by the row's address. The benchmark library may call a runner several times while it
  // settles the iteration count, and the count by plain finds over 64 MiB is too slow to repeat.
  static std::map<std::pair<const p_row*, int>, std::size_t> known;
  // Columns with the same right answer share a kind: seven of the ten fall in kind 0, so their
  // count is made once for the row.
  const int kind = column == P_HYPERSCAN ? 1 : column == P_RE2_SET ? 2 : column == P_MEMCHR ? 3 : 0;
  const auto key = std::make_pair(&r, kind);
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  return known[key] = c.expected(column);
}

template <p_column C>
void run_patterns(benchmark::State& state, const p_row& r) {
  const p_contender searcher(r, C);
  if (!searcher.ready()) {
    state.SkipWithError("the peer could not prepare the set");
    return;
  }
  checked_then_timed(
      state, [&] { return searcher.answer<C>(); }, true, expected_of(r, searcher, C), r.in.bytes());
}

template <std::size_t... C>
constexpr auto p_runs_of(std::index_sequence<C...> /*columns*/) {
  // Entry i is the runner for column i, so entry 5 is run_patterns<P_RE2>. This lets a column
  // known only at run time reach its template.
  return std::array<void (*)(benchmark::State&, const p_row&), P_COLUMNS>{
      &run_patterns<static_cast<p_column>(C)>...};
}
constexpr auto p_runs = p_runs_of(std::make_index_sequence<P_COLUMNS>{});

// The peers depend on what was built in, the forced ways on what the library reports as available
// at run time.
bool have(p_column c) {
  if (c == P_HYPERSCAN) return DEMO_HAVE_HYPERSCAN != 0;
  if (c == P_RE2 || c == P_RE2_SET) return DEMO_HAVE_RE2 != 0;
  if (c == P_AVX2) return trouve::internal::available(trouve::internal::way::AVX2);
  if (c == P_SSE2) return trouve::internal::available(trouve::internal::way::SSE2);
  return true;
}

// `count` patterns of 3 to 12 bytes, slices of the prose with letters
// changed until none occurs in `text`.
std::vector<std::string> absent_patterns(std::size_t count, std::string_view text) {
  const std::string& prose = natural_text();
  std::vector<std::string> list;
  for (std::size_t i = 0; i < count; ++i) {
    // 7 and 10 share no factor, so ten patterns in a row take each length from 3 to 12 once: 3,
    // 10, 7, 4 and so on.
    const std::size_t length = 3 + (i * 7) % 10;
    // Scatters the starts over the prose. The modulus keeps start plus length inside it, so no
    // slice is cut short; the prose must be longer than 12 bytes.
    std::string p = prose.substr((i * 7919 * 1000 + 17) % (prose.size() - length), length);
    std::replace(p.begin(), p.end(), '\n', ' ');
    list.push_back(p);
  }
  for (std::size_t round = 0;; ++round) {
    // Rebuilt each round because the patterns have changed. A pattern hidden behind an overlapping
    // match may go unseen in a round, but the loop ends only when nothing matches at all, and then
    // none occurs.
    const trouve::patterns set(list);
    std::vector<bool> seen(list.size());
    bool any = false;
    for (const trouve::pattern_match m : set.all(text)) seen[m.pattern] = any = true;
    if (!any) break;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!seen[i]) continue;
      std::string& p = list[i];
      // The changed position moves on by one each round, so a pattern that still occurs is altered
      // somewhere else next time. A 3-byte pattern changes at 1, then 2, then 0; pattern 2 gets
      // 'c' in round 0 and 'j' in round 1.
      p[(p.size() / 3 + round) % p.size()] = static_cast<char>('a' + (round * 7 + i) % 26);
    }
  }
  // Distinct, so that each is one pattern.
  std::sort(list.begin(), list.end());
  // unique drops only adjacent equals, hence the sort before it. The list may come back shorter
  // than `count`.
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

// `count` distinct words of six letters of "esaitnrul", at random (some
// occur in the prose).
std::vector<std::string> common_letters_words(std::size_t count) {
  std::mt19937 random(11);
  const std::string_view letters = "esaitnrul";
  std::vector<std::string> words;
  while (words.size() < count) {
    std::string w(6, ' ');
    for (char& c : w) c = letters[random() % letters.size()];
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  }
  return words;
}

// The first `count` distinct words of 3 to 12 letters of the prose.
std::vector<std::string> present_words(std::size_t count) {
  std::vector<std::string> list;
  const std::string_view prose = std::string_view(natural_text()).substr(0, mib);
  for (std::size_t at = 0; list.size() < count && at < prose.size();) {
    // At the end of the prose `end` is npos; end - at is then very large and substr cuts it to
    // what is left.
    const std::size_t end = prose.find_first_of(" \n,.;:'", at);
    const std::string_view word = prose.substr(at, end - at);
    // Two separators in a row give an empty word, which the length test drops. Only lower-case a
    // to z passes, and the upper-casing in `replacing` depends on that.
    if (word.size() >= 3 && word.size() <= 12 &&
        std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
        std::find(list.begin(), list.end(), word) == list.end()) {
      list.emplace_back(word);
    }
    // Without this, npos + 1 would wrap to 0 and the scan would start over, for ever if the prose
    // has too few words.
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return list;
}

std::string key(const p_row& r, p_column c) {
  return "patterns/" + r.group + "/" + r.label + "/" + p_column_names[c];
}

std::vector<p_row>& p_rows() {
  static std::vector<p_row> rows = [] {
    std::vector<p_row> all;
    const std::vector<p_column> ours = {P_PATTERNS, P_ALL, P_AUTOMATON, P_AVX2, P_SSE2};
    const auto columns = [&](bool in_cache, bool absent, std::size_t k = 8) {
      std::vector<p_column> c = ours;
      c.insert(c.end(), {P_HYPERSCAN, P_RE2, P_MEMCHR});
      // (The loop of finds over a thousand patterns takes seconds a pass
      // out of the caches: left to the rows of fewer.)
      if (in_cache || k < 1000) c.push_back(P_FIND_LOOP);
      if (absent) c.push_back(P_RE2_SET);
      if (in_cache) c.push_back(P_NAIVE);
      return c;
    };
    // The numbers of patterns of the rows of absent ones, from one to a
    // thousand: in a bucket each, eight to a bucket and more (24 and 28,
    // where the buckets' candidates come to cost what the automaton's
    // reading does), past the buckets, and the automaton's.
    constexpr std::array<std::size_t, 13> absent_counts = {1,  2,  4,   8,   16,  24,  28,
                                                           32, 64, 100, 128, 256, 1000};
    for (const std::size_t size : {64 * mib, 128 * kib}) {
      const std::string where = size == 64 * mib ? "64 MiB" : "128 KiB";
      p_input text;
      if (size < 64 * mib) {
        // Four distinct texts in turn: one searched again is learnt by the
        // branch predictors, and a row of matches gains the most from it
        // (bench/README.md).
        text.owned = std::make_shared<const std::string>(natural_text().substr(0, 4 * size));
        text.whole = *text.owned;
        text.slice = size;
      } else {
        text.whole = natural_text();
      }
      for (const std::size_t k : absent_counts) {
        p_input in = text;
        in.list = absent_patterns(k, in.whole);
        all.push_back({where, std::to_string(k) + " absent", std::move(in),
                       columns(size < 64 * mib, true, k)});
      }
      for (const std::size_t k : {2U, 4U, 8U, 100U}) {
        p_input in = text;
        in.list = present_words(k);
        all.push_back({where, std::to_string(k) + " present words", std::move(in),
                       columns(size < 64 * mib, false)});
      }
      // Folded (its capitals: the words that begin sentences) and under
      // leftmost_longest; the peers' every answer checked as on every row.
      for (const std::size_t k : {8U, 100U}) {
        for (const bool longest : {false, true}) {
          p_input in = text;
          in.list = present_words(k);
          p_row r{where,
                  std::to_string(k) + " present words, " + (longest ? "longest" : "folded"),
                  std::move(in),
                  {P_PATTERNS, P_AUTOMATON, P_AVX2, P_HYPERSCAN, P_RE2, P_MEMCHR}};
          if (longest) {
            r.kind = trouve::match_kind::leftmost_longest;
          } else {
            r.folding = trouve::fold::ascii;
          }
          all.push_back(std::move(r));
        }
      }
      {
        p_input in = text;
        in.list = absent_patterns(8, in.whole);
        p_row r{where,
                "8 absent, folded",
                std::move(in),
                {P_PATTERNS, P_AUTOMATON, P_AVX2, P_HYPERSCAN, P_RE2, P_MEMCHR}};
        r.folding = trouve::fold::ascii;
        all.push_back(std::move(r));
      }
      // Tokens that prose never holds, as a log holds its error codes: the
      // buckets' candidates rare, their scan alone.
      p_input tokens = text;
      tokens.list = {"ERR-4711",  "WARN-0815", "E_NOMEM",  "0xDEADBEEF",
                     "Traceback", "SIGSEGV",   "panicked", "FATAL:"};
      all.push_back({where, "8 absent tokens", std::move(tokens), columns(size < 64 * mib, true)});
    }
    // The same sets over texts of 1 KiB, 512 of them in turn (the naive
    // loop left to the sets of a hundred or fewer: it takes seconds a pass
    // past them).
    {
      p_input text;
      text.owned = std::make_shared<const std::string>(natural_text().substr(0, 512 * kib));
      text.whole = *text.owned;
      text.slice = kib;
      for (const std::size_t k : absent_counts) {
        p_input in = text;
        in.list = absent_patterns(k, in.whole);
        std::vector<p_column> c = columns(true, true, k);
        if (k > 100) c.erase(std::find(c.begin(), c.end(), P_NAIVE));
        all.push_back({"1 KiB", std::to_string(k) + " absent", std::move(in), std::move(c)});
      }
      for (const std::size_t k : {2U, 4U, 8U, 100U}) {
        p_input in = text;
        in.list = present_words(k);
        all.push_back(
            {"1 KiB", std::to_string(k) + " present words", std::move(in), columns(true, false)});
      }
    }
    // The shapes of the sets that users bring, over distinct texts in turn
    // (one text searched again is learnt by the branch predictors): words
    // that all begin with one letter, or with one prefix, and one pattern
    // past the buckets' count, beside the same number of absent patterns.
    // A prefix of an absent word is added to it: the word stays absent.
    for (const std::size_t size : {128 * kib, kib}) {
      p_input text;
      text.owned = std::make_shared<const std::string>(natural_text().substr(0, 4 * (128 * kib)));
      text.whole = *text.owned;
      text.slice = size;
      const std::string where = size == kib ? "shapes, 1 KiB" : "shapes, 128 KiB";
      for (const std::size_t k : {2U, 8U, 64U, 65U}) {
        const std::vector<std::string> list = absent_patterns(k, text.whole);
        for (const char* prefix : {"", "c", "inte"}) {
          if (k > 8 && *prefix != '\0') continue;
          p_input in = text;
          for (const std::string& word : list) in.list.push_back(prefix + word);
          const std::string label =
              std::to_string(k) + " absent" +
              (*prefix == '\0' ? std::string() : ", prefix '" + std::string(prefix) + "'");
          all.push_back({where, label, std::move(in), columns(true, true, k)});
        }
      }
      // Words of prose's commonest letters, whose halves of bytes cross into
      // other letters in the buckets' tables: the whole tables' set.
      for (const std::size_t k : {32U, 64U}) {
        p_input in = text;
        in.list = common_letters_words(k);
        all.push_back({where, std::to_string(k) + " words of 'esaitnrul'", std::move(in),
                       columns(true, false, k)});
      }
    }
    const std::vector<std::string> eight = absent_patterns(8, natural_text());
    for (const std::size_t size : {16U, 64U, 256U, 1024U, 4096U}) {
      p_input in;
      in.owned = std::make_shared<const std::string>(natural_text().substr(0, mib));
      in.whole = *in.owned;
      in.slice = size;
      in.list = eight;
      all.push_back(
          {"short", std::to_string(size) + " B, 8 absent", std::move(in), columns(true, true)});
    }
    return all;
  }();
  return rows;
}

// Replacing 100 words in 64 MiB.
struct replacing {
  std::vector<std::string> words = present_words(100);
  std::vector<std::string> upper;
  trouve::patterns set{words};
  // absl's rule: where several words begin at one place, the longest.
  trouve::patterns longest{words, trouve::fold::none, trouve::match_kind::leftmost_longest};
  replacing() {
    for (std::string w : words) {
      for (char& c : w) c = static_cast<char>(c - 'a' + 'A');
      upper.push_back(w);
    }
  }
};
// run_replace first calls this while it works out the expected text, so the set is built before
// the timing.
const replacing& replacement_input() {
  static const replacing r;
  return r;
}

// The set under each rule, absl's StrReplaceAll (leftmost-longest), and 100
// calls of the one-pattern replace_all one after the other.
enum r_column : int { R_PATTERNS, R_LONGEST, R_ABSL, R_ONE_BY_ONE, R_COLUMNS };
constexpr const char* r_column_names[R_COLUMNS] = {"patterns", "patterns, longest", "absl",
                                                   "one by one"};

std::string replaced(r_column c) {
  const replacing& r = replacement_input();
  const std::string_view text = natural_text();
  if (c == R_PATTERNS) return trouve::replace_all(r.set, text, r.upper);
  if (c == R_LONGEST) return trouve::replace_all(r.longest, text, r.upper);
#if DEMO_HAVE_ABSL
  if (c == R_ABSL) {
    std::vector<std::pair<absl::string_view, absl::string_view>> pairs;
    for (std::size_t i = 0; i < r.words.size(); ++i) {
      pairs.emplace_back(absl::string_view(r.words[i].data(), r.words[i].size()),
                         absl::string_view(r.upper[i].data(), r.upper[i].size()));
    }
    return absl::StrReplaceAll(absl::string_view(text.data(), text.size()), pairs);
  }
#endif
  std::string out(text);
  for (std::size_t i = 0; i < r.words.size(); ++i)
    out = trouve::replace_all(out, r.words[i], r.upper[i]);
  return out;
}

void run_replace(benchmark::State& state, r_column c) {
  // The sets' answers are the oracle's under their rule, their text between
  // matches copied; absl is held to the leftmost-longest one; the calls one
  // by one replace what the earlier ones left, their own answer.
  const bool longest = c == R_LONGEST || c == R_ABSL;
  const std::string want = [&] {
    const replacing& r = replacement_input();
    std::string out;
    std::size_t from = 0;
    const std::string_view text = natural_text();
    std::vector<std::size_t> next(r.words.size());
    for (std::size_t i = 0; i < r.words.size(); ++i) next[i] = text.find(r.words[i]);
    for (;;) {
      std::size_t best = std::string_view::npos;
      std::size_t winner = 0;
      for (std::size_t i = 0; i < r.words.size(); ++i) {
        if (next[i] != std::string_view::npos && next[i] < from)
          next[i] = text.find(r.words[i], from);
        if (next[i] < best || (longest && next[i] == best && best != std::string_view::npos &&
                               r.words[i].size() > r.words[winner].size())) {
          best = next[i], winner = i;
        }
      }
      if (best == std::string_view::npos) break;
      out.append(text.substr(from, best - from)) += r.upper[winner];
      from = best + r.words[winner].size();
    }
    return out.append(text.substr(from));
  }();
  if (c != R_ONE_BY_ONE && replaced(c) != want) {
    state.SkipWithError("wrong answer");
    return;
  }
  for (auto _ : state) {
    std::string out = replaced(c);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(natural_text().size()));
}

double time_of(const table_reporter& times, const p_row& r, p_column c) {
  return times.time(key(r, c));
}

}  // namespace

void register_pattern_benchmarks() {
  register_rows(
      p_rows(), [](p_column c) { return have(c); },
      [](const p_row& r, p_column c) { return key(r, c); },
      [](benchmark::State& state, const p_row& r, p_column c) {
        p_runs.at(static_cast<std::size_t>(c))(state, r);
      });
  for (int c = 0; c < R_COLUMNS; ++c) {
    if (c == R_ABSL && DEMO_HAVE_ABSL == 0) continue;
    benchmark::RegisterBenchmark(
        (std::string("patterns/replace/100 words in 64 MiB/") + r_column_names[c]).c_str(),
        [c](benchmark::State& state) { run_replace(state, static_cast<r_column>(c)); });
  }
}

namespace {

// The set's speed on row `label` of `group` (bytes a second), 0 where the
// row did not run.
double set_speed(const table_reporter& times, std::string_view group, std::string_view label) {
  for (const p_row& r : p_rows()) {
    if (r.group != group || r.label != label) continue;
    const double t = time_of(times, r, P_PATTERNS);
    return t > 0 ? static_cast<double>(r.in.bytes()) / t : 0;
  }
  return 0;
}

// The ratios by which a search's cost must move smoothly with the set and
// the text, each at its worst over the rows: words that share their first
// letter or a prefix against as many that do not (at least 1 / 1.5 of their
// speed), 65 patterns against 64 (at least 1 / 1.25; the shapes' rows),
// texts of 1 KiB against 128 KiB (at least 1 / 3; the shapes' rows and
// every set of the rows of 1 KiB).
void print_cliffs(const table_reporter& times) {
  struct worst {
    double ratio = 1e18;
    std::string row;
    void take(double a, double b, const std::string& where) {
      if (a <= 0 || b <= 0 || a / b >= ratio) return;
      ratio = a / b;
      row = where;
    }
  };
  worst shared;
  worst past_64;
  worst short_texts;
  for (const char* group : {"shapes, 128 KiB", "shapes, 1 KiB"}) {
    for (const char* k : {"2", "8"}) {
      const std::string base = std::string(k) + " absent";
      for (const char* prefix : {", prefix 'c'", ", prefix 'inte'"}) {
        shared.take(set_speed(times, group, base + prefix), set_speed(times, group, base),
                    std::string(group) + ", " + base + prefix);
      }
    }
    past_64.take(set_speed(times, group, "65 absent"), set_speed(times, group, "64 absent"),
                 std::string(group) + ", 65 absent");
  }
  for (const p_row& r : p_rows()) {
    if (r.group != "shapes, 1 KiB" && r.group != "1 KiB") continue;
    const std::string large = r.group == "1 KiB" ? "128 KiB" : "shapes, 128 KiB";
    short_texts.take(set_speed(times, r.group, r.label), set_speed(times, large, r.label),
                     r.group + ", " + r.label);
  }
  std::printf(
      "patterns: a shared first letter or prefix over distinct ones at worst %.2f, on %s "
      "(goal >= 0.67)\n",
      shared.ratio, shared.row.c_str());
  std::printf("patterns: 65 patterns over 64 at worst %.2f, on %s (goal >= 0.8)\n", past_64.ratio,
              past_64.row.c_str());
  std::printf("patterns: texts of 1 KiB over 128 KiB at worst %.2f, on %s (goal >= 0.33)\n",
              short_texts.ratio, short_texts.row.c_str());
}

}  // namespace

void print_pattern_tables(const table_reporter& times) {
  const auto cell = [&](const p_row& r, p_column c) {
    const double t = time_of(times, r, c);
    if (t <= 0) return std::string("n/a");
    if (r.in.slice != 0) return speed(0, t / static_cast<double>(r.in.texts()));
    return speed(static_cast<double>(r.in.bytes()), t);
  };
  double worst_peer = 1e18;
  std::string worst_row;
  for (const char* group :
       {"64 MiB", "128 KiB", "1 KiB", "short", "shapes, 128 KiB", "shapes, 1 KiB"}) {
    const std::string_view g = group;
    std::printf("\n### Several patterns: %s%s\n\n", group,
                g == "short"                               ? " (1 MiB of texts, ns a text)"
                : g == "shapes, 128 KiB" || g == "128 KiB" ? " (4 texts in turn, ns a text)"
                : g == "shapes, 1 KiB" || g == "1 KiB"     ? " (512 texts in turn, ns a text)"
                                                           : "");
    std::printf("| input |");
    for (const char* name : p_column_names) std::printf(" %s |", name);
    std::printf(" fastest peer / patterns | patterns / memchr speed |\n|---|");
    for (int c = 0; c <= P_COLUMNS + 1; ++c) std::printf("---|");
    std::printf("\n");
    for (const p_row& r : p_rows()) {
      if (r.group != group) continue;
      std::printf("| %s |", r.label.c_str());
      for (int c = 0; c < P_COLUMNS; ++c) {
        std::printf(" %s |", cell(r, static_cast<p_column>(c)).c_str());
      }
      double fastest = 0;
      for (const p_column p : {P_HYPERSCAN, P_RE2, P_RE2_SET, P_FIND_LOOP, P_NAIVE}) {
        const double t = time_of(times, r, p);
        if (t > 0 && (fastest == 0 || t < fastest)) fastest = t;
      }
      const double ours = time_of(times, r, P_PATTERNS);
      std::printf(" %s | %s |\n", ratio(fastest, ours).c_str(),
                  ratio(time_of(times, r, P_MEMCHR), ours).c_str());
      if (fastest > 0 && ours > 0 && fastest / ours < worst_peer) {
        worst_peer = fastest / ours;
        worst_row = r.group + ", " + r.label;
      }
    }
  }
  std::printf("\npatterns: fastest peer / patterns at worst %.2f, on %s (goal >= 1)\n", worst_peer,
              worst_row.c_str());
  print_cliffs(times);
  // In ms, and over the set's time under its own rule (absl's is the
  // longest's).
  std::printf("\n### Replacing 100 words in 64 MiB\n\n| column | ms | time / the set's |\n");
  std::printf("|---|---|---|\n");
  for (int c = 0; c < R_COLUMNS; ++c) {
    const auto time = [&](int of) {
      return times.time(std::string("patterns/replace/100 words in 64 MiB/") + r_column_names[of]);
    };
    const double t = time(c);
    const double set = time(c == R_ABSL ? R_LONGEST : R_PATTERNS);
    std::printf("| %s | %s | %s |\n", r_column_names[c],
                t > 0 ? std::to_string(static_cast<long long>(t / 1e6)).c_str() : "n/a",
                ratio(t, set).c_str());
  }
}

}  // namespace bench
