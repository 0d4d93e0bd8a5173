// The searches that ignore case against their peers, on the same bytes in
// one run: trouve's one-shot find and a finder under fold::ascii or
// fold::latin1, beside trouve's exact search for the same pattern in lower
// case on the same bytes; strcasestr (ASCII rows, on NUL-terminated texts);
// std::search with std::boyer_moore_horspool_searcher given a folding hash
// and predicate; Boost's ifind_first (ASCII rows: its classic locale folds
// ASCII alone); RE2 with a case-insensitive literal (Latin-1 encoding for
// the Latin-1 rows); Hyperscan with its caseless flag (ASCII rows). Every
// answer is checked against std::string_view on both texts in lower case
// before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "trouve/internal/strategy/search.hpp"
#include "trouve/internal/strategy/way.hpp"
#include "trouve/testing/folding.hpp"
#include "trouve/trouve.hpp"

#if __has_include(<boost/algorithm/string/find.hpp>)
#include <boost/algorithm/string/find.hpp>
#define DEMO_HAVE_BOOST_FIND 1
#else
#define DEMO_HAVE_BOOST_FIND 0
#endif
#if DEMO_HAVE_HYPERSCAN
#include <hs/hs.h>
#endif
#if DEMO_HAVE_RE2
#include <re2/re2.h>
#endif

namespace bench {

namespace {

enum fold_column : int {
  F_TROUVE,      // trouve::find(text, pattern, from, fold)
  F_FINDER,      // a folded trouve::finder prepared once
  F_EXACT,       // trouve::find of the pattern in lower case, exactly, on the same bytes
  F_STRCASESTR,  // strcasestr, ASCII rows
  F_BMH,         // std::boyer_moore_horspool_searcher, folding hash and predicate
  F_BOOST,       // boost::algorithm::ifind_first, ASCII rows
  F_RE2,         // RE2, a case-insensitive literal
  F_HYPERSCAN,   // Hyperscan, caseless, ASCII rows
  F_AVX2,        // the one-shot folded search by the AVX2 way, forced
  F_SSE2,        // by the SSE2 way, forced
  F_COLUMNS
};
constexpr const char* fold_column_names[F_COLUMNS] = {
    "trouve", "finder", "exact", "strcasestr", "bmh", "boost", "re2", "hyperscan", "avx2", "sse2"};

using trouve::testing::lowered;

unsigned char lower_byte(unsigned char b, trouve::fold f) { return trouve::testing::lower(b, f); }

// A row's bytes: texts of `slice` bytes (the whole text when 0), each
// followed by a NUL for strcasestr, `count` for every occurrence.
struct fold_input {
  std::shared_ptr<const std::string> owned;  // the texts, when not the prose itself
  std::string_view whole;
  std::size_t slice = 0;
  std::size_t stride = 0;
  std::string pattern;
  trouve::fold f = trouve::fold::ascii;
  bool count = false;

  [[nodiscard]] std::size_t texts() const { return slice == 0 ? 1 : whole.size() / stride; }
  [[nodiscard]] std::string_view text(std::size_t k) const {
    return slice == 0 ? whole : whole.substr(k * stride, slice);
  }
  [[nodiscard]] std::size_t bytes() const { return slice == 0 ? whole.size() : slice * texts(); }
};

struct fold_row {
  std::string group;
  std::string label;
  fold_input in;
  std::vector<fold_column> columns;
};

// The prose in lower case under latin1 (which is the ascii one too on
// patterns of ASCII letters alone: the prose's accented capitals lowered
// can only meet the pattern's accented letters).
const std::string& lowered_prose() {
  static const std::string low = lowered(natural_text(), trouve::fold::latin1);
  return low;
}

// `pattern` in mixed case: every other letter a capital.
std::string mixed_case(std::string pattern, trouve::fold f) {
  bool up = false;
  for (char& c : pattern) {
    const auto b = static_cast<unsigned char>(c);
    const auto capital = static_cast<unsigned char>(b & ~0x20U);
    if (capital == b || lower_byte(capital, f) != b) continue;  // no capital under f
    if (up) c = static_cast<char>(capital);
    up = !up;
  }
  return pattern;
}

// A pattern of `length` bytes of the prose, in mixed case, that does not
// occur in its first `size` bytes in any case: a slice with letters changed
// until it is absent; for latin1 rows, with an accented letter in it.
std::string absent_folded(std::size_t length, std::size_t size, trouve::fold f) {
  const std::string_view low = std::string_view(lowered_prose()).substr(0, size);
  std::string pattern(low.substr((length * 7919 * 1000 + 17) % (low.size() - length), length));
  std::replace(pattern.begin(), pattern.end(), '\n', ' ');
  if (f == trouve::fold::latin1) pattern[length / 2] = '\xE9';
  for (std::size_t round = 0; trouve::find(low, pattern) != std::string_view::npos; ++round) {
    const std::size_t at = (length / 3 + round / 26 * 5) % length;
    if (f == trouve::fold::latin1 && at == length / 2) continue;
    pattern[at] = static_cast<char>('a' + round % 26);
  }
  return mixed_case(pattern, f);
}

// A phrase of the prose in capitals, `length` bytes, absent from its first
// `size` bytes in any case: the letters a reader types with the caps lock
// on, common ones, so that a filter on two of its bytes under folding
// passes much of the text.
std::string absent_capitals(std::size_t length, std::size_t size) {
  const std::string_view low = std::string_view(lowered_prose()).substr(0, size);
  std::string pattern(low.substr((length * 7919 * 1000 + 17) % (low.size() - length), length));
  for (char& c : pattern) {
    if (c == '\n' || static_cast<unsigned char>(c) >= 0x80) c = ' ';
  }
  for (std::size_t round = 0; trouve::find(low, pattern) != std::string_view::npos; ++round) {
    pattern[(length / 3 + round / 26 * 5) % length] = static_cast<char>('a' + round % 26);
  }
  for (char& c : pattern) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return pattern;
}

// The whole prose, 64 MiB (followed by a NUL, as a std::string is).
fold_input whole_prose() {
  fold_input in;
  in.whole = natural_text();
  return in;
}

// Four texts of `size` bytes of prose searched in turn (one text searched
// again and again is learnt by the branch predictors), each followed by a
// NUL for strcasestr: the rows in cache.
fold_input prose_in_turn(std::size_t size) {
  fold_input in;
  in.slice = size;
  in.stride = size + 1;
  std::string texts;
  for (std::size_t k = 0; k < 4; ++k) {
    texts += natural_text().substr(k * size, size);
    texts.push_back('\0');
  }
  in.owned = std::make_shared<const std::string>(std::move(texts));
  in.whole = *in.owned;
  return in;
}

// 1 MiB of texts of `size` bytes of prose, each with `pattern` at its end
// (in lower case) or not at all, and a NUL after each.
fold_input batch(std::size_t size, const std::string& pattern, trouve::fold f, bool at_end) {
  fold_input in;
  in.slice = size;
  in.stride = size + 1;
  std::string texts;
  for (std::size_t at = 0; at + size <= mib; at += size) {
    std::string text(natural_text().substr(at, size));
    if (at_end) text.replace(size - pattern.size(), pattern.size(), lowered(pattern, f));
    texts += text;
    texts.push_back('\0');
  }
  in.owned = std::make_shared<const std::string>(std::move(texts));
  in.whole = *in.owned;
  in.pattern = pattern;
  in.f = f;
  return in;
}

#if DEMO_HAVE_HYPERSCAN
// The pattern as a caseless literal, compiled once.
class hyperscan_literal {
 public:
  explicit hyperscan_literal(const std::string& pattern) {
    std::string expression;
    for (const char c : pattern) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      expression += escaped;
    }
    hs_compile_error_t* failure = nullptr;
    if (hs_compile(expression.c_str(), HS_FLAG_CASELESS, HS_MODE_BLOCK, nullptr, &database_,
                   &failure) != HS_SUCCESS) {
      std::fprintf(stderr, "hyperscan: %s\n", failure->message);
      hs_free_compile_error(failure);
      std::abort();
    }
    hs_alloc_scratch(database_, &scratch_);
  }
  hyperscan_literal(const hyperscan_literal&) = delete;
  hyperscan_literal& operator=(const hyperscan_literal&) = delete;
  ~hyperscan_literal() {
    hs_free_scratch(scratch_);
    hs_free_database(database_);
  }

  // Where the first match ends (from 1), or 0; or, `every`, how many
  // (non-overlapping, as the others count).
  [[nodiscard]] std::size_t scan(std::string_view text, std::size_t m, bool every) const {
    struct state {
      bool every;
      std::size_t m;
      std::size_t result;
      std::size_t free_from;
    } s{every, m, 0, 0};
    hs_scan(
        database_, text.data(), static_cast<unsigned>(text.size()), 0, scratch_,
        [](unsigned, unsigned long long, unsigned long long to, unsigned, void* context) {
          auto* st = static_cast<state*>(context);
          if (st->every) {
            if (to - st->m >= st->free_from) {
              ++st->result;
              st->free_from = to;
            }
            return 0;
          }
          st->result = static_cast<std::size_t>(to);
          return 1;
        },
        &s);
    return s.result;
  }

 private:
  hs_database_t* database_ = nullptr;
  hs_scratch_t* scratch_ = nullptr;
};
#endif

// The position from 1, or 0.
std::size_t from_one(std::size_t at) { return at == std::string_view::npos ? 0 : at + 1; }

// The searchers of a column, prepared outside the timing.
class fold_contender {
 public:
  fold_contender(const fold_row& r, fold_column c)
      : r_(r),
        finder_(r.in.pattern, r.in.f),
        low_pattern_(lowered(r.in.pattern, r.in.f)),
        bmh_(r.in.pattern.begin(), r.in.pattern.end(), hash{r.in.f}, equal{r.in.f}) {
#if DEMO_HAVE_HYPERSCAN
    if (c == F_HYPERSCAN) hs_ = std::make_unique<hyperscan_literal>(r.in.pattern);
#endif
#if DEMO_HAVE_RE2
    if (c == F_RE2) {
      RE2::Options options;
      options.set_literal(true);
      options.set_case_sensitive(false);
      options.set_encoding(RE2::Options::EncodingLatin1);
      options.set_log_errors(false);
      re2_ = std::make_unique<RE2>(r.in.pattern, options);
    }
#endif
    static_cast<void>(c);
  }

  template <fold_column C>
  [[nodiscard]] std::size_t answer() const {
    std::size_t sum = 0;
    for (std::size_t k = 0; k < r_.in.texts(); ++k) sum += one<C>(r_.in.text(k));
    return sum;
  }

  // By the standard on both in lower case; the exact column's answer on
  // the text in lower case (the exact search itself runs on the text as it
  // is, whose answer differs where capitals stand).
  [[nodiscard]] std::size_t expected() const {
    std::size_t sum = 0;
    for (std::size_t k = 0; k < r_.in.texts(); ++k) {
      const std::string low = lowered(r_.in.text(k), r_.in.f);
      const std::string_view t = low;
      if (r_.in.count) {
        for (std::size_t at = t.find(low_pattern_); at != std::string_view::npos;
             at = t.find(low_pattern_, at + low_pattern_.size())) {
          ++sum;
        }
      } else {
        sum += from_one(t.find(low_pattern_));
      }
    }
    return sum;
  }

 private:
  struct hash {
    trouve::fold f;
    std::size_t operator()(char c) const { return lower_byte(static_cast<unsigned char>(c), f); }
  };
  struct equal {
    trouve::fold f;
    bool operator()(char a, char b) const {
      return lower_byte(static_cast<unsigned char>(a), f) ==
             lower_byte(static_cast<unsigned char>(b), f);
    }
  };

  template <fold_column C>
  [[nodiscard]] std::size_t one(std::string_view text) const {
    if (!r_.in.count) return from_one(first<C>(text, 0));
#if DEMO_HAVE_HYPERSCAN
    if constexpr (C == F_HYPERSCAN) return hs_->scan(text, r_.in.pattern.size(), true);
#endif
    if constexpr (C == F_FINDER) {
      std::size_t count = 0;
      for ([[maybe_unused]] const std::size_t at : finder_.all(text)) ++count;
      return count;
    }
    std::size_t count = 0;
    const std::size_t m = r_.in.pattern.size();
    for (std::size_t at = first<C>(text, 0); at != std::string_view::npos;
         at = first<C>(text, at + m)) {
      ++count;
    }
    return count;
  }

  template <fold_column C>
  [[nodiscard]] std::size_t first(std::string_view text, std::size_t from) const {
    const std::string& pattern = r_.in.pattern;
    constexpr std::size_t npos = std::string_view::npos;
    if (from > text.size()) return npos;
    if constexpr (C == F_TROUVE) {
      return trouve::find(text, pattern, from, r_.in.f);
    } else if constexpr (C == F_FINDER) {
      return finder_.find(text, from);
    } else if constexpr (C == F_EXACT) {
      return trouve::find(text, low_pattern_, from);
    } else if constexpr (C == F_AVX2 || C == F_SSE2) {
      const std::size_t at = trouve::internal::find(
          text.substr(from), pattern,
          C == F_AVX2 ? trouve::internal::way::AVX2 : trouve::internal::way::SSE2, nullptr,
          r_.in.f);
      return at == npos ? npos : from + at;
    } else if constexpr (C == F_STRCASESTR) {
      // The text is followed by a NUL (the prose, and each slice).
      const char* seen = ::strcasestr(text.data() + from, pattern.c_str());
      return seen == nullptr ||
                     static_cast<std::size_t>(seen - text.data()) + pattern.size() > text.size()
                 ? npos
                 : static_cast<std::size_t>(seen - text.data());
    } else if constexpr (C == F_BMH) {
      const auto found =
          std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), bmh_);
      return found == text.end() ? npos : static_cast<std::size_t>(found - text.begin());
#if DEMO_HAVE_BOOST_FIND
    } else if constexpr (C == F_BOOST) {
      const auto range =
          boost::make_iterator_range(text.begin() + static_cast<std::ptrdiff_t>(from), text.end());
      const auto found = boost::algorithm::ifind_first(range, pattern);
      return found.empty() ? npos : static_cast<std::size_t>(found.begin() - text.begin());
#endif
#if DEMO_HAVE_RE2
    } else if constexpr (C == F_RE2) {
      re2::StringPiece match;
      if (!re2_->Match(re2::StringPiece(text.data(), text.size()), from, text.size(),
                       RE2::UNANCHORED, &match, 1)) {
        return npos;
      }
      return static_cast<std::size_t>(match.data() - text.data());
#endif
#if DEMO_HAVE_HYPERSCAN
    } else if constexpr (C == F_HYPERSCAN) {
      const std::size_t end = hs_->scan(text.substr(from), pattern.size(), false);
      return end == 0 ? npos : from + end - pattern.size();
#endif
    } else {
      return npos;
    }
  }

  const fold_row& r_;
  trouve::finder finder_;
  std::string low_pattern_;
  std::boyer_moore_horspool_searcher<std::string::const_iterator, hash, equal> bmh_;
#if DEMO_HAVE_HYPERSCAN
  std::unique_ptr<hyperscan_literal> hs_;
#endif
#if DEMO_HAVE_RE2
  std::unique_ptr<RE2> re2_;
#endif
};

template <fold_column C>
void run_fold(benchmark::State& state, const fold_row& r) {
  const fold_contender searcher(r, C);
  // The exact search finds the pattern in lower case only, so its answer is
  // not checked; it is there for its time on the same bytes.
  checked_then_timed(
      state, [&] { return searcher.answer<C>(); }, C != F_EXACT, searcher.expected(), r.in.bytes());
}

template <std::size_t... C>
constexpr auto fold_runs_of(std::index_sequence<C...> /*columns*/) {
  return std::array<void (*)(benchmark::State&, const fold_row&), F_COLUMNS>{
      &run_fold<static_cast<fold_column>(C)>...};
}
constexpr auto fold_runs = fold_runs_of(std::make_index_sequence<F_COLUMNS>{});

bool have(fold_column c) {
  if (c == F_HYPERSCAN) return DEMO_HAVE_HYPERSCAN != 0;
  if (c == F_BOOST) return DEMO_HAVE_BOOST_FIND != 0;
  if (c == F_RE2) return DEMO_HAVE_RE2 != 0;
  if (c == F_AVX2) return trouve::internal::available(trouve::internal::way::AVX2);
  if (c == F_SSE2) return trouve::internal::available(trouve::internal::way::SSE2);
  return true;
}

// `s` with its bytes above 0x7F as \xNN, so that tables print as ASCII.
std::string printable(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      out += escaped;
    }
  }
  return out;
}

std::string key(const fold_row& r, fold_column c) {
  return "fold/" + r.group + "/" + r.label + "/" + fold_column_names[c];
}

std::vector<fold_row>& fold_rows() {
  static std::vector<fold_row> rows = [] {
    std::vector<fold_row> all;
    // The peers that fold ASCII alone take the ASCII rows.
    const auto columns = [](trouve::fold f, bool ways) {
      std::vector<fold_column> c = {F_TROUVE, F_FINDER, F_EXACT, F_BMH, F_RE2};
      if (f == trouve::fold::ascii) c.insert(c.end(), {F_STRCASESTR, F_BOOST, F_HYPERSCAN});
      if (ways) c.insert(c.end(), {F_AVX2, F_SSE2});
      return c;
    };
    for (const std::size_t size : {64 * mib, 128 * kib}) {
      const std::string where = size == 64 * mib ? "64 MiB" : "128 KiB";
      for (const trouve::fold f : {trouve::fold::ascii, trouve::fold::latin1}) {
        for (const std::size_t length : {2U, 4U, 8U, 16U, 32U, 64U}) {
          if (f == trouve::fold::latin1 && (length == 2 || length == 64)) continue;
          fold_input in = size < 64 * mib ? prose_in_turn(size) : whole_prose();
          in.pattern = absent_folded(length, size < 64 * mib ? 4 * size : size, f);
          in.f = f;
          all.push_back({where,
                         (f == trouve::fold::ascii ? "ascii/" : "latin1/") +
                             std::to_string(length) + " '" + printable(in.pattern) + "'",
                         std::move(in), columns(f, true)});
        }
      }
    }
    for (const std::size_t size : {16U, 64U, 256U, 1024U, 4096U}) {
      for (const bool at_end : {false, true}) {
        const std::string pattern = at_end ? "Jardin" : "Zurich";
        all.push_back(
            {"short",
             std::to_string(size) + " B, '" + pattern + "'" + (at_end ? " at the end" : " absent"),
             batch(size, pattern, trouve::fold::ascii, at_end),
             columns(trouve::fold::ascii, false)});
      }
      all.push_back({"short", std::to_string(size) + " B, 'soci\\xC9T\\xC9' absent",
                     batch(size, "soci\xC9T\xC9", trouve::fold::latin1, false),
                     columns(trouve::fold::latin1, false)});
    }
    // A phrase in capitals of common letters at every size.
    for (const std::size_t size : {64 * mib, 128 * kib}) {
      fold_input in = size < 64 * mib ? prose_in_turn(size) : whole_prose();
      in.pattern = absent_capitals(21, size < 64 * mib ? 4 * size : size);
      in.f = trouve::fold::ascii;
      all.push_back({"capitals",
                     (size == 64 * mib ? "64 MiB '" : "128 KiB '") + printable(in.pattern) + "'",
                     std::move(in), columns(trouve::fold::ascii, true)});
    }
    for (const std::size_t size : {64U, 1024U}) {
      const std::string pattern = absent_capitals(21, 64 * mib);
      all.push_back({"capitals", std::to_string(size) + " B texts '" + printable(pattern) + "'",
                     batch(size, pattern, trouve::fold::ascii, false),
                     columns(trouve::fold::ascii, false)});
    }
    for (const trouve::fold f : {trouve::fold::ascii, trouve::fold::latin1}) {
      fold_input in;
      in.whole = natural_text();
      in.pattern = f == trouve::fold::ascii ? "LES" : "D\xC9J\xC0";
      in.f = f;
      in.count = true;
      all.push_back({"all", "64 MiB, every '" + printable(in.pattern) + "'", std::move(in),
                     columns(f, false)});
    }
    return all;
  }();
  return rows;
}

double time_of(const table_reporter& times, const fold_row& r, fold_column c) {
  return times.time(key(r, c));
}

}  // namespace

void register_fold_benchmarks() {
  register_rows(
      fold_rows(), [](fold_column c) { return have(c); },
      [](const fold_row& r, fold_column c) { return key(r, c); },
      [](benchmark::State& state, const fold_row& r, fold_column c) {
        fold_runs.at(static_cast<std::size_t>(c))(state, r);
      });
}

void print_fold_tables(const table_reporter& times) {
  const auto cell = [&](const fold_row& r, fold_column c) {
    const double t = time_of(times, r, c);
    if (t <= 0) return std::string("n/a");
    // (ns a text where the texts are short, else GB/s.)
    const auto texts = static_cast<double>(r.in.texts());
    return speed(static_cast<double>(r.in.bytes()) / texts, t / texts);
  };
  struct worst {
    double value = 1e18;
    std::string row;
    void see(double v, const std::string& label) {
      if (v > 0 && v < value) value = v, row = label;
    }
  };
  worst peer;        // fastest peer / the slower of trouve and the finder
  worst exact_out;   // exact / folded, out of cache and short texts (goal >= 0.8)
  worst exact_in;    // in cache (goal >= 0.67)
  worst strcasestr;  // strcasestr / trouve from 1 KiB (goal >= 10)
  for (const char* group : {"64 MiB", "128 KiB", "short", "capitals", "all"}) {
    const std::string_view g = group;
    std::printf("\n### Ignoring case: %s%s\n\n", group,
                g == "short"      ? " (1 MiB of texts, ns a text)"
                : g == "capitals" ? " (a phrase in capitals; 1 MiB of texts in ns a text)"
                                  : "");
    std::printf("| input |");
    for (const char* name : fold_column_names) std::printf(" %s |", name);
    std::printf(" fastest peer / trouve | exact / trouve |\n|---|");
    for (int c = 0; c <= F_COLUMNS + 1; ++c) std::printf("---|");
    std::printf("\n");
    for (const fold_row& r : fold_rows()) {
      if (r.group != group) continue;
      std::printf("| %s |", r.label.c_str());
      for (int c = 0; c < F_COLUMNS; ++c) {
        std::printf(" %s |", cell(r, static_cast<fold_column>(c)).c_str());
      }
      double fastest = 1e18;
      for (const fold_column p : {F_STRCASESTR, F_BMH, F_BOOST, F_RE2, F_HYPERSCAN}) {
        if (time_of(times, r, p) > 0) fastest = std::min(fastest, time_of(times, r, p));
      }
      // A one-shot search is held to the peers; so is a finder, on the rows
      // of many short texts and of every occurrence, where it is the way to
      // search.
      // Every occurrence is a finder's (finder::all); one call a match of
      // the one-shot search reads its pattern again each time.
      const std::size_t each = r.in.bytes() / r.in.texts();  // a text's bytes
      const bool short_texts = each <= 4 * kib;
      const double ours = short_texts
                              ? std::max(time_of(times, r, F_TROUVE), time_of(times, r, F_FINDER))
                          : r.group == "all" ? time_of(times, r, F_FINDER)
                                             : time_of(times, r, F_TROUVE);
      const double exact = time_of(times, r, F_EXACT);
      if (fastest >= 1e18) fastest = 0;  // no peer measured on the row
      std::printf(" %s | %s |\n", ratio(fastest, ours).c_str(), ratio(exact, ours).c_str());
      const std::string label = r.group + ", " + r.label;
      if (fastest > 0) peer.see(fastest / ours, label);
      const bool in_cache = !short_texts && each <= 128 * kib;
      if (r.group != "all") (in_cache ? exact_in : exact_out).see(exact / ours, label);
      if (each >= kib && time_of(times, r, F_STRCASESTR) > 0) {
        strcasestr.see(time_of(times, r, F_STRCASESTR) / ours, label);
      }
    }
  }
  std::printf("\nfold: fastest peer / trouve at worst %.2f, on %s (goal >= 1)\n", peer.value,
              peer.row.c_str());
  std::printf(
      "fold: exact / folded at worst %.2f out of cache and on short texts, on %s (goal >= 0.8, "
      "1.25 times the time)\n",
      exact_out.value, exact_out.row.c_str());
  std::printf("fold: exact / folded at worst %.2f in cache, on %s (goal >= 0.67, 1.5 times)\n",
              exact_in.value, exact_in.row.c_str());
  std::printf("fold: strcasestr / trouve at worst %.1f from 1 KiB, on %s (goal >= 10)\n",
              strcasestr.value, strcasestr.row.c_str());
}

}  // namespace bench
