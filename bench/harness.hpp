// The benchmark's harness, shared by its subjects, one file each:
// search_bench.cpp (the substring search against its peers, its ways of
// scanning and its fallback), entries_bench.cpp (the library's own
// entries: a finder over many short texts, rfind, every occurrence) and
// sets_bench.cpp (the searches for sets of bytes), fold_bench.cpp (the
// searches that ignore case), patterns_bench.cpp (several patterns at
// once) and by_hand_bench.cpp (replacing, splitting, counting). Here:
// the inputs, the columns, the rows of the tables, the timing of each column
// with every answer checked against std::string_view before it is timed, and
// the cells of the tables. Prints the tables at the end; with
// --benchmark_out=FILE.json the times also go to FILE for bench/plot.sh.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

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
input owning(std::string text, std::string pattern, char absent);

bool occurs(std::string_view text, std::string_view pattern);

// 64 MiB of the prose of the tests (trouve/testing/prose.hpp). It holds no 'Z'.
const std::string& natural_text();

// A pattern of `length` bytes of the prose that does not occur in its first
// `size` bytes: a slice with some of its letters changed until it is absent.
std::string absent_from_prose(std::size_t length, std::size_t size = 64 * mib);

// Inputs are made once and kept, never moved: the rows name them by key.
const input& kept(const std::string& key, const std::function<input()>& make);

// The first `size` bytes of the prose and an absent pattern of `length`.
const input& prose(std::size_t size, std::size_t length);

// Four texts of `size` bytes in turn, the first 4 * `size` of the prose, and
// a pattern of `length` absent from them: the rows in cache, where one text
// searched again and again would be learnt by the branch predictors.
const input& prose_in_turn(std::size_t size, std::size_t length);

// The first `size` bytes of the prose with `pattern` at its very end, or not
// at all.
const input& prose_with(std::size_t size, const std::string& pattern, bool at_end);

// Many texts of `size` bytes, consecutive slices of the prose, each with
// `pattern` at its very end or not at all: 1 MiB of them in all, for a
// pattern prepared once and searched in each.
const input& batch_of(std::size_t size, const std::string& pattern, bool at_end);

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
  WAY_AVX512VBMI,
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
extern const char* const column_names[COLUMNS];

// Whether this build and processor measure `c`.
bool have(column c);

// A row of a table: its label, its input, and the columns measured.
struct row {
  std::string group;
  std::string label;
  std::function<const input&()> make;
  std::vector<column> columns;
};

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

  // The time of the benchmark named `key` in ns, or 0.
  [[nodiscard]] double time(const std::string& key) const {
    const auto found = times_.find(key);
    return found == times_.end() ? 0 : found->second;
  }

  static std::string key(const row& r, column c) {
    return r.group + "/" + r.label + "/" + column_names[c];
  }

 private:
  std::map<std::string, double> times_;
};

// A column's timing: `answer()` once, compared with `want` where `check`
// (a wrong answer fails the row, timed not at all), then timed, each call
// counted as `bytes` processed.
template <class Answer>
void checked_then_timed(benchmark::State& state, const Answer& answer, bool check, std::size_t want,
                        std::size_t bytes) {
  if (check) {
    if (const std::size_t got = answer(); got != want) {
      state.SkipWithError(
          ("wrong answer: " + std::to_string(got) + ", not " + std::to_string(want)).c_str());
      return;
    }
  }
  for (auto _ : state) {
    std::size_t result = answer();
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Each row's columns that this build and processor measure (`have(c)`),
// registered under `key(r, c)`, each run as `run(state, r, c)`. The rows
// are kept for the whole run: the benchmarks refer to them.
template <class Row, class Have, class Key, class Run>
void register_rows(const std::vector<Row>& rows, const Have& have, const Key& key, const Run& run) {
  for (const Row& r : rows) {
    for (const auto c : r.columns) {
      if (!have(c)) continue;
      benchmark::RegisterBenchmark(key(r, c).c_str(),
                                   [&r, c, run](benchmark::State& state) { run(state, r, c); });
    }
  }
}

// A speed in GB/s (ns a call below 64 KiB), or "n/a" when not measured.
std::string speed(double bytes, double ns);

// a / b to two places, or "n/a" when either was not measured.
std::string ratio(double a, double b);

// The peers of index, for "the fastest peer".
inline constexpr column peers[] = {MEMMEM, FIND, HYPERSCAN};

// How many occurrences the ALL column counts in `in`.
std::size_t occurrences(const input& in);

// The subjects: their rows, and their tables from the times measured.
std::vector<row> search_rows();
void print_search_tables(const table_reporter& times, const std::vector<row>& all);
std::vector<row> entry_rows();
void print_entry_tables(const table_reporter& times, const std::vector<row>& all);
// The sets of bytes (sets_bench.cpp) have rows and columns of their own.
void register_set_benchmarks();
void print_set_tables(const table_reporter& times);
// The searches that ignore case (fold_bench.cpp), likewise.
void register_fold_benchmarks();
void print_fold_tables(const table_reporter& times);
// Several patterns at once (patterns_bench.cpp), likewise.
void register_pattern_benchmarks();
void print_pattern_tables(const table_reporter& times);
// What users write by hand on top of find (by_hand_bench.cpp), likewise.
void register_by_hand_benchmarks();
void print_by_hand_tables(const table_reporter& times);
// Ignoring case in UTF-8 (utf8_bench.cpp), likewise.
void register_utf8_benchmarks();
void print_utf8_tables(const table_reporter& times);

}  // namespace bench
