// The search against its peers, on the same bytes in one run. First
// common::index (trouve::find behind it) against the C
// library's memmem, std::string_view::find, Hyperscan's literal matcher
// (where it is installed; its database is compiled outside the timing),
// std::search with the Boyer-Moore-Horspool searcher, and memchr of an
// absent byte, which reads the same bytes with no search at all (the speed
// of memory). Beside them: each of index's ways of scanning, and its linear
// fallback (the two-way search) alone. Then the library's own entries: a
// finder prepared once over many short texts, rfind, and every occurrence.
// Every answer is checked against std::string_view once before it is
// timed. Prints the tables at the end; with
// --benchmark_out=FILE.json the times also go to FILE for bench/plot.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.hpp"
#include "trouve/internal/search.hpp"
#include "trouve/internal/two_way.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/trouve.hpp"

#if DEMO_HAVE_HYPERSCAN
#include <hs/hs.h>
#endif

namespace {

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = kib * kib;

// An input: the text searched (a view of the shared prose, or of `owned`
// when it is made of its own), the pattern, and for the rows that search
// many short texts, their size: the text is then cut into such slices.
struct input {
  std::string owned;
  std::string_view text;
  std::string pattern;
  char absent;  // a byte that the text does not hold, for memchr
  std::size_t slice = 0;
};

// An input that owns its text.
input owning(std::string text, std::string pattern, char absent) {
  return input{std::move(text), {}, std::move(pattern), absent, 0};
}

bool occurs(std::string_view text, std::string_view pattern) {
  return text.find(pattern) != std::string_view::npos;
}

// 64 MiB of the prose of the tests (trouve/testing/prose.hpp). It holds no 'Z'.
const std::string& natural_text() {
  static const std::string text = trouve::testing::prose(64 * mib);
  return text;
}

// A pattern of `length` bytes of the prose that does not occur in its first
// `size` bytes: a slice with some of its letters changed until it is absent.
std::string absent_from_prose(std::size_t length, std::size_t size = 64 * mib) {
  const std::string_view text = std::string_view(natural_text()).substr(0, size);
  std::string pattern(text.substr((length * 7919 * 1000) % (text.size() - length), length));
  for (std::size_t round = 0; occurs(text, pattern); ++round) {
    const std::size_t at = (length / 2 + round / 26 * 5) % length;
    pattern[at] = static_cast<char>('a' + round % 26);
  }
  return pattern;
}

// Inputs are made once and kept, never moved: the rows name them by key.
const input& kept(const std::string& key, const std::function<input()>& make) {
  static std::map<std::string, std::unique_ptr<input>> made;
  auto& slot = made[key];
  if (!slot) {
    slot = std::make_unique<input>(make());
    if (!slot->owned.empty()) slot->text = slot->owned;  // a short string moved its bytes
  }
  return *slot;
}

// The first `size` bytes of the prose and an absent pattern of `length`.
const input& prose(std::size_t size, std::size_t length) {
  return kept("prose/" + std::to_string(size) + "/" + std::to_string(length), [=] {
    return input{{},
                 std::string_view(natural_text()).substr(0, size),
                 absent_from_prose(length, size),
                 '\x01',
                 0};
  });
}

// The first `size` bytes of the prose with `pattern` at its very end, or not
// at all.
const input& prose_with(std::size_t size, const std::string& pattern, bool at_end) {
  return kept("with/" + std::to_string(size) + "/" + pattern + (at_end ? "/end" : ""), [=] {
    if (!at_end)
      return input{{}, std::string_view(natural_text()).substr(0, size), pattern, '\x01', 0};
    input made = owning(natural_text().substr(0, size), pattern, '\x01');
    made.owned.replace(size - pattern.size(), pattern.size(), pattern);
    return made;
  });
}

// Many texts of `size` bytes, consecutive slices of the prose, each with
// `pattern` at its very end or not at all: 1 MiB of them in all, for a
// pattern prepared once and searched in each.
const input& batch_of(std::size_t size, const std::string& pattern, bool at_end) {
  return kept("batch/" + std::to_string(size) + "/" + pattern + (at_end ? "/end" : ""), [=] {
    input made = owning(natural_text().substr(0, mib), pattern, '\x01');
    for (std::size_t at = 0; at + size <= made.owned.size(); at += size) {
      if (at_end) made.owned.replace(at + size - pattern.size(), pattern.size(), pattern);
    }
    made.slice = size;
    return made;
  });
}

// 64 MiB of random bytes but 0x01, and an 8-byte pattern not among them.
const input& random_absent() {
  return kept("random", [] {
    std::mt19937_64 random(1);
    std::string text(64 * mib, '\0');
    for (std::size_t i = 0; i < text.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(text.data() + i, &word, 8);
    }
    std::replace(text.begin(), text.end(), '\x01', '\x02');
    std::string pattern(8, '\0');
    const std::uint64_t word = random();
    std::memcpy(pattern.data(), &word, 8);
    while (occurs(text, pattern)) ++pattern[0];
    return owning(std::move(text), std::move(pattern), '\x01');
  });
}

const input& runs_of_a(std::size_t size, const std::string& pattern) {
  return kept("a/" + std::to_string(size) + "/" + pattern,
              [=] { return owning(std::string(size, 'a'), pattern, 'x'); });
}

// Every position passes a filter on the pattern's bytes, and its comparison
// runs deep before it fails: what the filter's bound is for.
const input& filter_breaker() {
  return kept("breaker", [] {
    std::string text;
    while (text.size() < mib) text += std::string(4095, 'a') + 'x';
    return owning(std::move(text), std::string(4096, 'a'), 'y');
  });
}

// The columns: index, its peers, its ways of scanning and its fallback.
enum column : int {
  INDEX,
  MEMMEM,
  FIND,
  HYPERSCAN,
  BMH,
  MEMCHR,
  FALLBACK,
  WAY_PLAIN,
  WAY_SSE2,
  WAY_AVX2,
  WAY_AVX512,
  WAY_NEON,
  FINDER,      // a trouve::finder prepared once
  RFIND,       // trouve::rfind
  SV_RFIND,    // std::string_view::rfind
  ALL,         // every occurrence: trouve::finder::all
  MEMMEM_ALL,  // every occurrence: a loop of memmem
  FIND_ALL,    // every occurrence: a loop of std::string_view::find
  MEMCHR_ALL,  // every occurrence of one byte: a loop of memchr
  COLUMNS
};
const char* const column_names[COLUMNS] = {
    "index",    "memmem", "find",       "hyperscan", "bmh",       "memchr", "fallback",
    "plain",    "sse2",   "avx2",       "avx512",    "neon",      "finder", "rfind",
    "sv_rfind", "all",    "memmem_all", "find_all",  "memchr_all"};

bool have(column c) {
  if (c == HYPERSCAN) return DEMO_HAVE_HYPERSCAN != 0;
  if (c >= WAY_PLAIN && c <= WAY_NEON) {
    return trouve::internal::available(trouve::internal::all_ways[c - WAY_PLAIN]);
  }
  return true;
}

#if DEMO_HAVE_HYPERSCAN
// A literal database and its scratch, made outside the timing.
class hyperscan {
 public:
  explicit hyperscan(const std::string& pattern) {
    hs_compile_error_t* failure = nullptr;
    if (hs_compile_lit(pattern.data(), HS_FLAG_SINGLEMATCH, pattern.size(), HS_MODE_BLOCK, nullptr,
                       &database_, &failure) != HS_SUCCESS) {
      std::fprintf(stderr, "hyperscan: %s\n", failure->message);
      hs_free_compile_error(failure);
      std::abort();
    }
    hs_alloc_scratch(database_, &scratch_);
    length_ = pattern.size();
  }
  hyperscan(const hyperscan&) = delete;
  hyperscan& operator=(const hyperscan&) = delete;
  ~hyperscan() {
    hs_free_scratch(scratch_);
    hs_free_database(database_);
  }

  // The position (from 1) of the first occurrence, or 0.
  std::size_t find(std::string_view text) const {
    unsigned long long end = 0;
    hs_scan(
        database_, text.data(), static_cast<unsigned>(text.size()), 0, scratch_,
        [](unsigned, unsigned long long, unsigned long long to, unsigned, void* context) {
          *static_cast<unsigned long long*>(context) = to;
          return 1;  // the first is enough
        },
        &end);
    return end == 0 ? 0 : static_cast<std::size_t>(end) - length_ + 1;
  }

 private:
  hs_database_t* database_ = nullptr;
  hs_scratch_t* scratch_ = nullptr;
  std::size_t length_ = 0;
};
#endif

std::size_t from_one(std::size_t offset) {
  return offset == std::string_view::npos ? 0 : offset + 1;
}

std::size_t memmem_offset(std::string_view text, std::string_view pattern) {
  const void* found = ::memmem(text.data(), text.size(), pattern.data(), pattern.size());
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// Every occurrence, non-overlapping, counted by `find(text, from)`.
template <class Find>
std::size_t count_all(std::string_view text, std::size_t m, Find find) {
  std::size_t count = 0;
  for (std::size_t at = find(text, 0); at != std::string_view::npos; at = find(text, at + m)) {
    ++count;
  }
  return count;
}

// The searchers of one column, prepared outside the timing.
class contender {
 public:
  contender(const input& in, column c)
      : in_(in),
        c_(c),
        prepared_(in.pattern),
        bmh_(in.pattern.begin(), in.pattern.end()),
        way_(c >= WAY_PLAIN && c <= WAY_NEON ? trouve::internal::all_ways[c - WAY_PLAIN]
                                             : trouve::internal::way::PLAIN) {
#if DEMO_HAVE_HYPERSCAN
    if (c == HYPERSCAN) hs_ = std::make_unique<hyperscan>(in.pattern);
#endif
  }

  // The column's answer on the whole input: the position (from 1) of the
  // first occurrence, of the last for the rfind columns, or 0; the number of
  // occurrences for the all columns; summed over the slices of a batch. A
  // template, so that each column's search is compiled into its own loop,
  // as a caller's would be, and no column pays for another's code.
  template <column C>
  std::size_t answer() const {
    return over_input([this](std::string_view text) { return one<C>(text); });
  }

  // What the answer must be, by std::string_view; memchr searches nothing.
  std::size_t expected() const {
    const auto reference = [&](std::string_view text) -> std::size_t {
      switch (c_) {
        case MEMCHR: return std::memchr(text.data(), in_.absent, text.size()) == nullptr ? 0 : 1;
        case RFIND:
        case SV_RFIND: return from_one(text.rfind(in_.pattern));
        case ALL:
        case MEMMEM_ALL:
        case FIND_ALL:
        case MEMCHR_ALL:
          return count_all(text, in_.pattern.size(), [&](std::string_view t, std::size_t from) {
            return t.find(in_.pattern, from);
          });
        default: return from_one(text.find(in_.pattern));
      }
    };
    return over_input(reference);
  }

 private:
  // `answer_of` on the whole text, or summed over its slices.
  template <class Answer>
  std::size_t over_input(const Answer& answer_of) const {
    if (in_.slice == 0) return answer_of(in_.text);
    std::size_t sum = 0;
    for (std::size_t at = 0; at + in_.slice <= in_.text.size(); at += in_.slice) {
      sum += answer_of(in_.text.substr(at, in_.slice));
    }
    return sum;
  }

  template <column C>
  std::size_t one(std::string_view text) const {
    const std::string_view pattern = in_.pattern;
    const std::size_t m = pattern.size();
    if constexpr (C == INDEX) {
      return common::index(text, pattern);
    } else if constexpr (C == MEMMEM) {
      return from_one(memmem_offset(text, pattern));
    } else if constexpr (C == FIND) {
      return from_one(text.find(pattern));
    } else if constexpr (C == HYPERSCAN) {
#if DEMO_HAVE_HYPERSCAN
      return hs_->find(text);
#else
      return 0;
#endif
    } else if constexpr (C == BMH) {
      const auto at = std::search(text.begin(), text.end(), bmh_);
      return at == text.end() ? 0 : static_cast<std::size_t>(at - text.begin()) + 1;
    } else if constexpr (C == MEMCHR) {
      return std::memchr(text.data(), in_.absent, text.size()) == nullptr ? 0 : 1;
    } else if constexpr (C == FALLBACK) {
      return from_one(trouve::internal::two_way(pattern).find(text));
    } else if constexpr (C == FINDER) {
      return from_one(prepared_.find(text));
    } else if constexpr (C == RFIND) {
      return from_one(trouve::rfind(text, pattern));
    } else if constexpr (C == SV_RFIND) {
      return from_one(text.rfind(pattern));
    } else if constexpr (C == ALL) {
      std::size_t count = 0;
      for ([[maybe_unused]] const std::size_t at : prepared_.all(text)) ++count;
      return count;
    } else if constexpr (C == MEMMEM_ALL) {
      return count_all(text, m, [&](std::string_view t, std::size_t from) {
        const std::size_t at = memmem_offset(t.substr(from), pattern);
        return at == std::string_view::npos ? at : from + at;
      });
    } else if constexpr (C == FIND_ALL) {
      return count_all(text, m,
                       [&](std::string_view t, std::size_t from) { return t.find(pattern, from); });
    } else if constexpr (C == MEMCHR_ALL) {
      return count_all(text, m, [&](std::string_view t, std::size_t from) {
        const void* seen = std::memchr(t.data() + from, pattern[0], t.size() - from);
        return seen == nullptr
                   ? std::string_view::npos
                   : static_cast<std::size_t>(static_cast<const char*>(seen) - t.data());
      });
    } else {
      return from_one(trouve::internal::find(text, pattern, way_));
    }
  }

  const input& in_;
  column c_;
  trouve::finder prepared_;
  std::boyer_moore_horspool_searcher<std::string::const_iterator> bmh_;
  trouve::internal::way way_;
#if DEMO_HAVE_HYPERSCAN
  std::unique_ptr<hyperscan> hs_;
#endif
};

template <column C>
void run(benchmark::State& state, const input& in) {
  const contender searcher(in, C);
  // Every answer checked once before it is timed.
  if (const std::size_t got = searcher.answer<C>(); got != searcher.expected()) {
    state.SkipWithError(
        ("wrong answer: " + std::to_string(got) + ", not " + std::to_string(searcher.expected()))
            .c_str());
    return;
  }
  for (auto _ : state) {
    std::size_t result = searcher.answer<C>();
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.text.size()));
  if (in.slice != 0) {
    const std::size_t texts = in.text.size() / in.slice;
    state.counters["texts"] = static_cast<double>(texts);
  }
}

// run<C> for each column, by its number.
template <std::size_t... C>
constexpr auto runs_of(std::index_sequence<C...> /*columns*/) {
  return std::array<void (*)(benchmark::State&, const input&), COLUMNS>{
      &run<static_cast<column>(C)>...};
}
constexpr auto column_runs = runs_of(std::make_index_sequence<COLUMNS>{});

// A row of a table: its label, its input, and the columns measured.
struct row {
  std::string group;
  std::string label;
  std::function<const input&()> make;
  std::vector<column> columns;
};

const std::vector<column> every_way = {INDEX,     MEMMEM,   FIND,     HYPERSCAN,  MEMCHR,  FALLBACK,
                                       WAY_PLAIN, WAY_SSE2, WAY_AVX2, WAY_AVX512, WAY_NEON};

std::vector<row> rows() {
  std::vector<row> all;
  std::vector<column> wide = every_way;
  wide.push_back(BMH);
  // Out of cache: 64 MiB.
  for (const std::size_t length : {2U, 3U, 4U, 6U, 8U, 12U, 16U, 32U, 64U}) {
    all.push_back({"large", "natural/" + std::to_string(length),
                   [=]() -> const input& { return prose(64 * mib, length); }, wide});
  }
  all.push_back({"large", "natural/16 at end",
                 []() -> const input& { return prose_with(64 * mib, absent_from_prose(16), true); },
                 wide});
  all.push_back({"large", "random/8", random_absent, wide});
  all.push_back({"large", "a^1M, a^4095 b",
                 []() -> const input& { return runs_of_a(mib, std::string(4095, 'a') + 'b'); },
                 wide});
  all.push_back({"large", "a^1M, a^2048 b a^2047",
                 []() -> const input& {
                   return runs_of_a(mib, std::string(2048, 'a') + 'b' + std::string(2047, 'a'));
                 },
                 wide});
  all.push_back({"large", "a^16M, aaabaaaa",
                 []() -> const input& { return runs_of_a(16 * mib, "aaabaaaa"); }, wide});
  all.push_back({"large", "(a^4095 x)^256, a^4096", filter_breaker, wide});
  // Periodic texts where nearly every position passes the filter, searched
  // for patterns of their own letters: where the search must fall back, and
  // its fallback meets glibc's on periodic patterns.
  struct periodic {
    const char* label;
    const char* block;
    std::string pattern;
  };
  const auto times = [](std::string_view block, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += block;
    return out;
  };
  for (const periodic& p :
       {periodic{"(a^7 b)^*, a^8", "aaaaaaab", std::string(8, 'a')},
        periodic{"(ab)^*, (ab)^100 aa", "ab", times("ab", 100) + "aa"},
        periodic{"(abaabaa)^*, (abaabaa)^9 b", "abaabaa", times("abaabaa", 9) + "b"}}) {
    all.push_back({"large", std::string(p.label) + ", 1 MiB",
                   [p]() -> const input& {
                     return kept(std::string("periodic/") + p.label, [&p] {
                       std::string text;
                       while (text.size() < mib) text += p.block;
                       return owning(std::move(text), p.pattern, 'x');
                     });
                   },
                   wide});
  }
  all.push_back({"large", "voiture, tu",
                 []() -> const input& {
                   return kept("voiture", [] { return owning("voiture", "tu", 'x'); });
                 },
                 wide});
  // In cache: 128 KiB searched over and over.
  for (const std::size_t length : {2U, 3U, 4U, 6U, 8U, 12U, 16U, 32U, 64U, 128U, 256U}) {
    all.push_back({"cache", "natural/" + std::to_string(length),
                   [=]() -> const input& { return prose(128 * kib, length); }, every_way});
  }
  // Short texts: a pattern whose first byte is rare and one whose first byte
  // is common, at the end of the text or absent.
  for (const std::size_t size : {16U, 64U, 256U, 1024U, 4096U}) {
    for (const char* pattern : {"Zurich", " Zurich"}) {
      for (const bool at_end : {true, false}) {
        all.push_back(
            {"short",
             std::to_string(size) + " B, '" + pattern + "'" + (at_end ? " at the end" : " absent"),
             [=]() -> const input& { return prose_with(size, pattern, at_end); }, every_way});
      }
    }
  }
  // The library's own entries. A finder prepared once over 1 MiB of short
  // texts, against the peers prepared once too (Hyperscan's database, the
  // Horspool searcher) and the one-shot calls.
  for (const std::size_t size : {16U, 64U, 256U, 1024U, 4096U}) {
    for (const char* pattern : {"Zurich", " Zurich"}) {
      for (const bool at_end : {true, false}) {
        all.push_back(
            {"prepared",
             std::to_string(size) + " B, '" + pattern + "'" + (at_end ? " at the end" : " absent"),
             [=]() -> const input& { return batch_of(size, pattern, at_end); },
             {FINDER, INDEX, MEMMEM, FIND, HYPERSCAN, BMH}});
      }
    }
  }
  // rfind over a whole text (absent patterns), beside the forward search.
  for (const std::size_t size : {64 * mib, 128 * kib}) {
    for (const std::size_t length : {2U, 4U, 8U, 16U, 64U}) {
      all.push_back({"rfind",
                     (size == 64 * mib ? "64 MiB" : "128 KiB") + std::string(", natural/") +
                         std::to_string(length),
                     [=]() -> const input& { return prose(size, length); },
                     {RFIND, SV_RFIND, INDEX, MEMCHR}});
    }
  }
  // Every occurrence in 64 MiB of prose, of frequent and rare words, and of
  // its most frequent letter, where a loop of memchr is the peer too.
  for (const char* word : {"e", "de ", "la ", " et ", "jardin", "gouvernement", "oiseau bleu"}) {
    std::vector<column> loops = {ALL, MEMMEM_ALL, FIND_ALL};
    if (word[1] == '\0') loops.push_back(MEMCHR_ALL);
    all.push_back({"all", std::string("'") + word + "'",
                   [=]() -> const input& {
                     return kept(std::string("all/") + word, [=] {
                       return input{{}, natural_text(), word, '\x01', 0};
                     });
                   },
                   loops});
  }
  // Text sizes from 64 B to 64 MiB, for the plot: an absent 8-byte pattern.
  for (std::size_t size = 64; size <= 64 * mib; size *= 4) {
    all.push_back({"sizes",
                   std::to_string(size),
                   [=]() -> const input& { return prose_with(size, "Zurichois", false); },
                   {INDEX, MEMMEM, FIND, HYPERSCAN, MEMCHR}});
  }
  // The ways against memchr by text size, on an absent pattern of common
  // letters: where each way stops being held by the caches.
  for (std::size_t size = 16 * kib; size <= 64 * mib; size *= 4) {
    all.push_back({"ways",
                   std::to_string(size),
                   [=]() -> const input& { return prose(size, 8); },
                   {INDEX, MEMCHR, WAY_SSE2, WAY_AVX2, WAY_AVX512, WAY_NEON}});
  }
  return all;
}

// Keeps each benchmark's least time over the repetitions: on a shared
// machine, noise only ever adds time.
class table_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const auto [kept_time, fresh] =
          times_.emplace(run.benchmark_name(), run.GetAdjustedRealTime());
      if (!fresh) kept_time->second = std::min(kept_time->second, run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The time of `c` on `r` in ns, or 0 when it was not measured.
  [[nodiscard]] double time(const row& r, column c) const {
    const auto found = times_.find(key(r, c));
    return found == times_.end() ? 0 : found->second;
  }

  static std::string key(const row& r, column c) {
    return r.group + "/" + r.label + "/" + column_names[c];
  }

 private:
  std::map<std::string, double> times_;
};

std::string speed(double bytes, double ns) {
  char buffer[32];
  if (ns <= 0) return "n/a";
  if (bytes < 64 * kib) {
    std::snprintf(buffer, sizeof buffer, "%.1f ns", ns);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f GB/s", bytes / ns);
  }
  return buffer;
}

std::string ratio(double a, double b) {
  char buffer[16];
  if (a <= 0 || b <= 0) return "n/a";
  std::snprintf(buffer, sizeof buffer, "%.2f", a / b);
  return buffer;
}

// The peers of index, for "the fastest peer".
const column peers[] = {MEMMEM, FIND, HYPERSCAN};

void print_tables(const table_reporter& times, const std::vector<row>& all) {
  const auto ways = [&](const row& r, double bytes) {
    std::string cells;
    for (int c = WAY_PLAIN; c <= WAY_NEON; ++c) {
      if (have(static_cast<column>(c))) {
        cells.append(" ").append(speed(bytes, times.time(r, static_cast<column>(c)))).append(" |");
      }
    }
    return cells;
  };
  std::string way_heads;
  std::string way_rule;
  for (int c = WAY_PLAIN; c <= WAY_NEON; ++c) {
    if (have(static_cast<column>(c))) {
      way_heads += std::string(" ") + column_names[c] + " |";
      way_rule += "---|";
    }
  }
  // Each peer over index (above 1: index is faster); index over memchr; the
  // fallback over memmem; then index's ways.
  double worst_peer = 1e9;
  double worst_memchr = 0;
  std::printf(
      "\n### Large texts (64 MiB of prose and random bytes; the runs of a as named) and the "
      "programs' own call\n\n");
  std::printf(
      "| input | index | memmem / index | find / index | hyperscan / index | bmh / index |"
      " index / memchr | fallback / memmem |%s\n|---|---|---|---|---|---|---|---|%s\n",
      way_heads.c_str(), way_rule.c_str());
  for (const row& r : all) {
    if (r.group != "large" || times.time(r, INDEX) <= 0) continue;
    const auto bytes = static_cast<double>(r.make().text.size());
    const double t = times.time(r, INDEX);
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |%s\n", r.label.c_str(),
                speed(bytes, t).c_str(), ratio(times.time(r, MEMMEM), t).c_str(),
                ratio(times.time(r, FIND), t).c_str(), ratio(times.time(r, HYPERSCAN), t).c_str(),
                ratio(times.time(r, BMH), t).c_str(), ratio(t, times.time(r, MEMCHR)).c_str(),
                ratio(times.time(r, FALLBACK), times.time(r, MEMMEM)).c_str(),
                ways(r, bytes).c_str());
    if (r.label.rfind("natural", 0) == 0)
      worst_memchr = std::max(worst_memchr, t / times.time(r, MEMCHR));
    for (const column p : peers) {
      if (times.time(r, p) > 0) worst_peer = std::min(worst_peer, times.time(r, p) / t);
    }
  }
  std::printf(
      "\n64 MiB: index / memchr on natural text at worst %.2f (goal <= 1.11);"
      " fastest peer / index at worst %.2f (goal >= 1)\n",
      worst_memchr, worst_peer);

  worst_peer = 1e9;
  worst_memchr = 0;
  std::printf("\n### 128 KiB in cache, absent natural patterns\n\n");
  std::printf(
      "| pattern | index | index / memchr | memmem / index | find / index | hyperscan / index |"
      " fallback / memmem |%s\n|---|---|---|---|---|---|---|%s\n",
      way_heads.c_str(), way_rule.c_str());
  for (const row& r : all) {
    if (r.group != "cache" || times.time(r, INDEX) <= 0) continue;
    const auto bytes = static_cast<double>(r.make().text.size());
    const double t = times.time(r, INDEX);
    std::printf(
        "| %s | %s | %s | %s | %s | %s | %s |%s\n", r.label.c_str(), speed(bytes, t).c_str(),
        ratio(t, times.time(r, MEMCHR)).c_str(), ratio(times.time(r, MEMMEM), t).c_str(),
        ratio(times.time(r, FIND), t).c_str(), ratio(times.time(r, HYPERSCAN), t).c_str(),
        ratio(times.time(r, FALLBACK), times.time(r, MEMMEM)).c_str(), ways(r, bytes).c_str());
    worst_memchr = std::max(worst_memchr, t / times.time(r, MEMCHR));
    for (const column p : peers) {
      if (times.time(r, p) > 0) worst_peer = std::min(worst_peer, times.time(r, p) / t);
    }
  }
  std::printf(
      "\nin cache: index / memchr at worst %.2f (goal <= 1.5);"
      " fastest peer / index at worst %.2f (goal >= 1)\n",
      worst_memchr, worst_peer);

  worst_peer = 1e9;
  std::printf("\n### Short texts, ns a call\n\n");
  std::printf(
      "| text | index | memmem | find | hyperscan | fastest peer / index |%s\n"
      "|---|---|---|---|---|---|%s\n",
      way_heads.c_str(), way_rule.c_str());
  for (const row& r : all) {
    if (r.group != "short" || times.time(r, INDEX) <= 0) continue;
    const double t = times.time(r, INDEX);
    double fastest = 1e18;
    for (const column p : peers) {
      if (times.time(r, p) > 0) fastest = std::min(fastest, times.time(r, p));
    }
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %s |%s\n", r.label.c_str(), t,
                times.time(r, MEMMEM), times.time(r, FIND), times.time(r, HYPERSCAN),
                ratio(fastest, t).c_str(), ways(r, 0).c_str());
    worst_peer = std::min(worst_peer, fastest / t);
  }
  std::printf("\nshort texts: fastest peer / index at worst %.2f (goal >= 1)\n", worst_peer);

  worst_peer = 1e9;
  std::printf("\n### A finder prepared once, over 1 MiB of short texts: ns a text\n\n");
  std::printf(
      "| texts | finder | index (one-shot) | memmem | find | hyperscan | bmh |"
      " fastest peer / finder |\n|---|---|---|---|---|---|---|---|\n");
  for (const row& r : all) {
    if (r.group != "prepared" || times.time(r, FINDER) <= 0) continue;
    const input& in = r.make();
    const std::size_t count = in.text.size() / in.slice;
    const auto texts = static_cast<double>(count);
    const auto each = [&](column c) { return times.time(r, c) / texts; };
    double fastest = 1e18;
    for (const column p : {MEMMEM, FIND, HYPERSCAN, BMH}) {
      if (times.time(r, p) > 0) fastest = std::min(fastest, each(p));
    }
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %s |\n", r.label.c_str(),
                each(FINDER), each(INDEX), each(MEMMEM), each(FIND), each(HYPERSCAN), each(BMH),
                ratio(fastest, each(FINDER)).c_str());
    worst_peer = std::min(worst_peer, fastest / each(FINDER));
  }
  std::printf("\nprepared: fastest peer / finder at worst %.2f (goal >= 1)\n", worst_peer);

  double worst_forward = 1e9;
  double worst_standard = 1e9;
  std::printf("\n### rfind over the whole text, absent patterns\n\n");
  std::printf(
      "| input | rfind | find (index) / rfind | string_view::rfind / rfind | rfind / memchr |\n"
      "|---|---|---|---|---|\n");
  for (const row& r : all) {
    if (r.group != "rfind" || times.time(r, RFIND) <= 0) continue;
    const auto bytes = static_cast<double>(r.make().text.size());
    const double t = times.time(r, RFIND);
    std::printf("| %s | %s | %s | %s | %s |\n", r.label.c_str(), speed(bytes, t).c_str(),
                ratio(times.time(r, INDEX), t).c_str(), ratio(times.time(r, SV_RFIND), t).c_str(),
                ratio(t, times.time(r, MEMCHR)).c_str());
    worst_forward = std::min(worst_forward, times.time(r, INDEX) / t);
    worst_standard = std::min(worst_standard, times.time(r, SV_RFIND) / t);
  }
  std::printf(
      "\nrfind: find / rfind at worst %.2f (goal >= 0.8); string_view::rfind / rfind at worst "
      "%.2f\n",
      worst_forward, worst_standard);

  worst_peer = 1e9;
  std::printf("\n### Every occurrence in 64 MiB of prose\n\n");
  std::printf(
      "| word | matches | all | memmem loop / all | string_view::find loop / all | memchr loop / "
      "all |\n"
      "|---|---|---|---|---|---|\n");
  for (const row& r : all) {
    if (r.group != "all" || times.time(r, ALL) <= 0) continue;
    const input& in = r.make();
    const auto bytes = static_cast<double>(in.text.size());
    const double t = times.time(r, ALL);
    std::printf(
        "| %s | %zu | %s | %s | %s | %s |\n", r.label.c_str(), contender(in, ALL).answer<ALL>(),
        speed(bytes, t).c_str(), ratio(times.time(r, MEMMEM_ALL), t).c_str(),
        ratio(times.time(r, FIND_ALL), t).c_str(), ratio(times.time(r, MEMCHR_ALL), t).c_str());
    for (const column p : {MEMMEM_ALL, FIND_ALL, MEMCHR_ALL}) {
      if (times.time(r, p) > 0) worst_peer = std::min(worst_peer, times.time(r, p) / t);
    }
  }
  std::printf("\nall: fastest loop / all at worst %.2f (goal >= 1)\n", worst_peer);

  std::printf("\n### The ways by text size, an absent 8-byte pattern: each over memchr\n\n");
  std::printf("| bytes | index |%s\n|---|---|%s\n", way_heads.c_str(), way_rule.c_str());
  for (const row& r : all) {
    if (r.group != "ways" || times.time(r, INDEX) <= 0) continue;
    const double floor = times.time(r, MEMCHR);
    std::string cells;
    for (int c = WAY_PLAIN; c <= WAY_NEON; ++c) {
      if (have(static_cast<column>(c))) {
        cells += " " + ratio(times.time(r, static_cast<column>(c)), floor) + " |";
      }
    }
    std::printf("| %s | %s |%s\n", r.label.c_str(), ratio(times.time(r, INDEX), floor).c_str(),
                cells.c_str());
  }

  std::printf(
      "\nthe absent patterns of the 64 MiB natural rows, Latin-1 bytes above 0x7F in hex:\n");
  for (const std::size_t length : {2U, 3U, 4U, 6U, 8U, 12U, 16U, 32U, 64U}) {
    std::string shown;
    for (const char ch : prose(64 * mib, length).pattern) {
      const auto byte = static_cast<unsigned char>(ch);
      char hex[8];
      if (byte >= 0x20 && byte < 0x7F) {
        shown += ch;
      } else {
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        shown += hex;
      }
    }
    std::printf("  %2zu: '%s'\n", length, shown.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<row> all = rows();
  for (const row& r : all) {
    for (const column c : r.columns) {
      if (!have(c)) continue;
      benchmark::RegisterBenchmark(table_reporter::key(r, c).c_str(),
                                   [&r, c](benchmark::State& state) {
                                     column_runs.at(static_cast<std::size_t>(c))(state, r.make());
                                   });
    }
  }
  benchmark::Initialize(&argc, argv);
  table_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_tables(reporter, all);
  benchmark::Shutdown();
  return 0;
}
