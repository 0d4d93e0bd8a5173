// The harness's inputs, the timing of each column, and main().
#include "harness.hpp"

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
#include "trouve/internal/algorithms/two_way.hpp"
#include "trouve/internal/strategy/search.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/trouve.hpp"

#if DEMO_HAVE_HYPERSCAN
#include <hs/hs.h>
#endif

namespace bench {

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
std::string absent_from_prose(std::size_t length, std::size_t size) {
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

const input& prose_in_turn(std::size_t size, std::size_t length) {
  return kept("in turn/" + std::to_string(size) + "/" + std::to_string(length), [=] {
    input made{{},
               std::string_view(natural_text()).substr(0, 4 * size),
               absent_from_prose(length, 4 * size),
               '\x01',
               0};
    made.slice = size;
    return made;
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

const char* const column_names[COLUMNS] = {
    "index", "memmem",   "find", "hyperscan",  "bmh",        "memchr",    "fallback",
    "plain", "sse2",     "avx2", "avx512",     "avx512vbmi", "neon",      "finder",
    "rfind", "sv_rfind", "all",  "memmem_all", "find_all",   "memchr_all"};

bool have(column c) {
  if (c == HYPERSCAN) return DEMO_HAVE_HYPERSCAN != 0;
  if (c >= WAY_PLAIN && c <= WAY_NEON) {
    return trouve::internal::available(trouve::internal::all_ways[c - WAY_PLAIN]);
  }
  return true;
}

namespace {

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
  checked_then_timed(
      state, [&] { return searcher.answer<C>(); }, true, searcher.expected(), in.text.size());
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

}  // namespace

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

std::size_t occurrences(const input& in) { return contender(in, ALL).answer<ALL>(); }

}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  std::vector<row> all = search_rows();
  for (row& r : entry_rows()) all.push_back(std::move(r));
  register_rows(
      all, [](column c) { return have(c); }, &table_reporter::key,
      [](benchmark::State& state, const row& r, column c) {
        column_runs.at(static_cast<std::size_t>(c))(state, r.make());
      });
  register_set_benchmarks();
  register_fold_benchmarks();
  register_pattern_benchmarks();
  register_by_hand_benchmarks();
  register_utf8_benchmarks();
  benchmark::Initialize(&argc, argv);
  table_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_search_tables(reporter, all);
  print_entry_tables(reporter, all);
  print_set_tables(reporter);
  print_fold_tables(reporter);
  print_pattern_tables(reporter);
  print_by_hand_tables(reporter);
  print_utf8_tables(reporter);
  benchmark::Shutdown();
  return 0;
}
