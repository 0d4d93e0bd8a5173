// The searches for sets of bytes against their peers, on the same bytes in
// one run: trouve's free functions and a byte_set prepared once against
// std::string_view's members, strcspn and strspn (on NUL-terminated
// copies), the loop over a 256-entry table that one writes by hand, memchr
// and memrchr for one byte, Hyperscan with the class compiled once (where
// it is installed), and Boost's is_any_of with std::find_if. Every answer is
// checked against std::string_view's before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "trouve/internal/strategy/sets.hpp"
#include "trouve/internal/strategy/way.hpp"
#include "trouve/trouve.hpp"

#if __has_include(<boost/algorithm/string/classification.hpp>)
#include <boost/algorithm/string/classification.hpp>
// Always defined, as 0 or 1, because have() reads it in an ordinary expression while the #if
// blocks test it.
#define DEMO_HAVE_BOOST 1
#else
#define DEMO_HAVE_BOOST 0
#endif
#if DEMO_HAVE_HYPERSCAN
#include <hs/hs.h>
#endif

namespace bench {

namespace {

// What a row asks, switched on in set_contender::one. COUNT has no search of its own in most
// columns: it repeats the FIRST_OF search, restarting just after each match.
enum class search { FIRST_OF, LAST_OF, FIRST_NOT_OF, COUNT };

// The values index set_column_names and set_runs, so a new column needs its name at the same place
// there, and S_COLUMNS must stay last, being the number of columns.
enum set_column : int {
  S_TROUVE,    // the free function
  S_BYTE_SET,  // a byte_set prepared once
  S_ALL,       // byte_set::all (counting rows)
  S_SV,        // std::string_view's member
  S_STRCSPN,   // strcspn, or strspn for first_not_of, on NUL-terminated texts
  S_TABLE,     // a loop over a 256-entry table made once
  S_MEMCHR,    // memchr of one byte, memrchr backwards; of an absent byte on other rows
  S_HYPERSCAN,
  S_BOOST,  // std::find_if with boost::algorithm::is_any_of
  S_AVX2,   // the byte_set's search by the AVX2 way, forced
  S_SSE2,   // by the SSE2 way, forced
  S_COLUMNS
};
// In the order of set_column. The names also end each benchmark's key, so two columns with one
// name would share a key.
constexpr const char* set_column_names[S_COLUMNS] = {"trouve",  "byte_set", "all",    "string_view",
                                                     "strcspn", "table",    "memchr", "hyperscan",
                                                     "boost",   "avx2",     "sse2"};

// A row's bytes: texts of `slice` bytes (the whole text when 0), each
// followed by a NUL so that the C library's functions stop where they end.
struct set_input {
  // With slice 0 this is the one text, and std::string supplies the NUL behind it. Otherwise it
  // holds the texts end to end, each with its own NUL.
  std::string owned;
  std::size_t slice = 0;
  std::size_t stride = 0;
  std::string set;

  [[nodiscard]] std::size_t texts() const { return slice == 0 ? 1 : owned.size() / stride; }
  [[nodiscard]] std::string_view text(std::size_t k) const {
    // With slice 16 and stride 17, text 2 starts at byte 34 and covers 34 to 49; its NUL is byte
    // 50, outside the view.
    return slice == 0 ? std::string_view(owned) : std::string_view(owned).substr(k * stride, slice);
  }
  // The NULs between texts are not counted, since no search is asked to cover them.
  [[nodiscard]] std::size_t bytes() const { return slice == 0 ? owned.size() : slice * texts(); }
};

// A set_contender keeps a reference to its row, so a row must outlive the contenders made from it.
struct set_row {
  std::string group;
  std::string label;
  search what;
  set_input in;
  std::vector<set_column> columns;
};

// The bytes that the prose never holds, in an order that mixes both halves.
const std::string& absent_bytes() {
  static const std::string absent = [] {
    bool seen[256] = {};
    for (const char c : natural_text()) seen[static_cast<unsigned char>(c)] = true;
    std::string rest;
    // Starts at 1 because NUL cannot be in a set handed to strcspn or strspn: it would end the set
    // there.
    for (int b = 1; b < 256; ++b) {
      if (!seen[b] &&
          std::string_view("Z#0").find(static_cast<char>(b)) == std::string_view::npos) {
        rest.push_back(static_cast<char>(b));
      }
    }
    // A fixed seed gives the same order in each run. The three leading bytes stay outside the
    // shuffle, so sets of one to three bytes do not depend on it.
    std::shuffle(rest.begin(), rest.end(), std::mt19937(26));
    return "Z#0" + rest;
  }();
  // Callers take prefixes of this string, so each larger set contains the smaller ones.
  return absent;
}

#if DEMO_HAVE_HYPERSCAN
// The set as one class, compiled once.
class hyperscan_class {
 public:
  // `outside` negates the class, which turns the search for a first member into first_not_of.
  hyperscan_class(const std::string& set, bool outside) {
    std::string expression = outside ? "[^" : "[";
    for (const char c : set) {
      char escaped[8];
      // Hex escapes keep bytes such as ']', '^' and '-' from acting as class syntax: '#' becomes
      // \x23. The cast to unsigned char matters where char is signed, as a negative value would
      // print as eight hex digits and overflow the two expected.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      expression += escaped;
    }
    expression += "]";
    hs_compile_error_t* failure = nullptr;
    // Block mode matches how scan() works: each text is given whole, in one call.
    if (hs_compile(expression.c_str(), HS_FLAG_DOTALL, HS_MODE_BLOCK, nullptr, &database_,
                   &failure) != HS_SUCCESS) {
      std::fprintf(stderr, "hyperscan: %s\n", failure->message);
      hs_free_compile_error(failure);
      std::abort();
    }
    hs_alloc_scratch(database_, &scratch_);
  }
  // The destructor frees the database and the scratch, so a copy would free them twice.
  hyperscan_class(const hyperscan_class&) = delete;
  hyperscan_class& operator=(const hyperscan_class&) = delete;
  ~hyperscan_class() {
    hs_free_scratch(scratch_);
    hs_free_database(database_);
  }

  // The position (from 1) of the first byte, or 0; or, `every`, how many.
  [[nodiscard]] std::size_t scan(std::string_view text, bool every) const {
    // Passed through hs_scan's context pointer, because the callback must be a lambda without
    // captures to convert to a C function pointer.
    struct state {
      bool every;
      std::size_t result;
    } s{every, 0};
    hs_scan(
        database_, text.data(), static_cast<unsigned>(text.size()), 0, scratch_,
        [](unsigned, unsigned long long, unsigned long long to, unsigned, void* context) {
          auto* st = static_cast<state*>(context);
          // Returning 0 lets the scan go on to the next match; returning 1 ends it at the first.
          if (st->every) {
            ++st->result;
            return 0;
          }
          // `to` is the offset just past the match. As a match is one byte long, that equals its
          // position counted from 1: a match at offset 4 gives 5, and 0 stays free to mean none.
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

// Makes "not found" add 0 to the sum over texts, while a match at offset 0 adds 1 and so differs
// from no match.
std::size_t from_one(std::size_t at) { return at == std::string_view::npos ? 0 : at + 1; }

// Every byte of the set, one call from each match.
template <class First>
std::size_t count_from_each(const First& first) {
  std::size_t count = 0;
  // When the last byte of the text matches, the next call starts at text.size(), so a searcher
  // passed here must accept that start and return npos. For "a,b\n" and the set ",\n" the matches
  // are 1 and 3, then first(4) finds nothing and the count is 2.
  for (std::size_t at = first(0); at != std::string_view::npos; at = first(at + 1)) ++count;
  return count;
}

// The searchers of a column, prepared outside the timing.
class set_contender {
 public:
  // Apart from Hyperscan's database, everything is prepared whichever column is asked for;
  // expected() also needs the row's set, whatever the column.
  set_contender(const set_row& r, set_column c)
      : r_(r), prepared_(r.in.set), absent_(absent_bytes().back()) {
    // A bitmap of the 256 byte values in four words: the top two bits of a byte choose the word
    // and the low six the bit. 'Z' is 90, so it sets bit 26 of word 1.
    std::uint64_t member[4] = {};
    for (const char b : r.in.set) {
      table_[static_cast<unsigned char>(b)] = true;
      member[static_cast<unsigned char>(b) >> 6] |= std::uint64_t{1}
                                                    << (static_cast<unsigned char>(b) & 63);
    }
    in_ = trouve::detail::class_of(member);
    // Flipping every bit gives the complement, so that first_not_of can run as a search for the
    // first member of out_.
    for (std::uint64_t& word : member) word = ~word;
    out_ = trouve::detail::class_of(member);
#if DEMO_HAVE_HYPERSCAN
    // Compiled for its own column alone, so hs_ is null in the others and only the S_HYPERSCAN
    // branches may use it.
    if (c == S_HYPERSCAN)
      hs_ = std::make_unique<hyperscan_class>(r.in.set, r.what == search::FIRST_NOT_OF);
#else
    static_cast<void>(c);
#endif
  }

  // The column is a template parameter, so its branch is chosen at compile time and adds no test
  // to the search. The result sums, over the row's texts, the position from 1 or the number of
  // matches.
  template <set_column C>
  [[nodiscard]] std::size_t answer() const {
    std::size_t sum = 0;
    for (std::size_t k = 0; k < r_.in.texts(); ++k) sum += one<C>(r_.in.text(k));
    return sum;
  }

  // string_view's members serve as the reference, reduced to one number by the same summing as the
  // other columns.
  [[nodiscard]] std::size_t expected() const { return answer<S_SV>(); }

 private:
  template <set_column C>
  [[nodiscard]] std::size_t one(std::string_view text) const {
    const std::string_view set = r_.in.set;
    switch (r_.what) {
      case search::FIRST_OF: return from_one(first_of<C>(text, set, 0));
      case search::FIRST_NOT_OF: return from_one(first_not_of<C>(text, set));
      case search::LAST_OF: return from_one(last_of<C>(text, set));
      case search::COUNT:
        // all() yields the matches as a range, so counting only walks it and the positions go
        // unused.
        if constexpr (C == S_ALL) {
          std::size_t count = 0;
          for ([[maybe_unused]] const std::size_t at : prepared_.all(text)) ++count;
          return count;
#if DEMO_HAVE_HYPERSCAN
        } else if constexpr (C == S_HYPERSCAN) {
          // One scan reports all the matches through its callback, where the other columns make a
          // new call after each match.
          return hs_->scan(text, true);
#endif
        } else {
          return count_from_each([&](std::size_t from) { return first_of<C>(text, set, from); });
        }
    }
    return 0;
  }

  template <set_column C>
  [[nodiscard]] std::size_t first_of(std::string_view text, std::string_view set,
                                     std::size_t from) const {
    if constexpr (C == S_AVX2 || C == S_SSE2) {
      // A start at or past the end, which includes an empty text, is answered here, so the forced
      // search is entered only with a position inside the text.
      return from >= text.size() ? std::string_view::npos
                                 : trouve::internal::first_in(text, from, in_, forced<C>());
    } else if constexpr (C == S_TROUVE) {
      return trouve::find_first_of(text, set, from);
    } else if constexpr (C == S_BYTE_SET) {
      return prepared_.find_first_of(text, from);
    } else if constexpr (C == S_SV) {
      return text.find_first_of(set, from);
    } else if constexpr (C == S_STRCSPN) {
      // The text is followed by a NUL; the set is too (a std::string).
      const std::size_t at = from + std::strcspn(text.data() + from, r_.in.set.c_str());
      // Without a member ahead, strcspn stops at the NUL behind the text, which is text.size(),
      // and that is turned into npos. The set's bytes exclude NUL, as the set is read as a C
      // string too.
      return at >= text.size() ? std::string_view::npos : at;
    } else if constexpr (C == S_TABLE) {
      for (std::size_t at = from; at < text.size(); ++at) {
        // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
        if (table_[static_cast<unsigned char>(text[at])]) return at;
      }
      return std::string_view::npos;
    } else if constexpr (C == S_MEMCHR) {
      // With a set of one byte this is a true rival. With a larger set memchr cannot answer the
      // question, so it looks for another byte and serves as a measure of reading speed; run_set
      // tells the two cases apart.
      const char byte = set.size() == 1 ? set[0] : absent_;
      const void* seen = std::memchr(text.data() + from, byte, text.size() - from);
      return seen == nullptr
                 ? std::string_view::npos
                 : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
#if DEMO_HAVE_HYPERSCAN
    } else if constexpr (C == S_HYPERSCAN) {
      const std::size_t end = hs_->scan(text.substr(from), false);
      // scan() saw only the text from `from` on and counts from 1: with from 10 and end 3 the
      // match is at 12.
      return end == 0 ? std::string_view::npos : from + end - 1;
#endif
#if DEMO_HAVE_BOOST
    } else if constexpr (C == S_BOOST) {
      // The predicate is built anew in each call, unlike the table and the byte_set, which the
      // constructor prepares once.
      const auto found = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                      boost::algorithm::is_any_of(set));
      return found == text.end() ? std::string_view::npos
                                 : static_cast<std::size_t>(found - text.begin());
#endif
    } else {
      // set_runs instantiates every column for every kind of search, so a column without this
      // search must still compile. A row must not list such a column, since npos would stand as
      // its answer.
      return std::string_view::npos;
    }
  }

  template <set_column C>
  [[nodiscard]] std::size_t first_not_of(std::string_view text, std::string_view set) const {
    if constexpr (C == S_AVX2 || C == S_SSE2) {
      // Searches for a member of the complement, made in the constructor, instead of negating the
      // test.
      return text.empty() ? std::string_view::npos
                          : trouve::internal::first_in(text, 0, out_, forced<C>());
    } else if constexpr (C == S_TROUVE) {
      return trouve::find_first_not_of(text, set);
    } else if constexpr (C == S_BYTE_SET) {
      return prepared_.find_first_not_of(text);
    } else if constexpr (C == S_SV) {
      return text.find_first_not_of(set);
    } else if constexpr (C == S_STRCSPN) {
      const std::size_t at = std::strspn(text.data(), r_.in.set.c_str());
      // NUL is never in strspn's set, so the span ends at the latest at the NUL behind the text;
      // reaching it means that every byte was a member.
      return at >= text.size() ? std::string_view::npos : at;
    } else if constexpr (C == S_TABLE) {
      for (std::size_t at = 0; at < text.size(); ++at) {
        if (!table_[static_cast<unsigned char>(text[at])]) return at;
      }
      return std::string_view::npos;
#if DEMO_HAVE_HYPERSCAN
    } else if constexpr (C == S_HYPERSCAN) {
      const std::size_t end = hs_->scan(text, false);
      // The class was compiled negated for a FIRST_NOT_OF row, so the first match is already the
      // first byte outside the set.
      return end == 0 ? std::string_view::npos : end - 1;
#endif
#if DEMO_HAVE_BOOST
    } else if constexpr (C == S_BOOST) {
      const auto found =
          std::find_if_not(text.begin(), text.end(), boost::algorithm::is_any_of(set));
      return found == text.end() ? std::string_view::npos
                                 : static_cast<std::size_t>(found - text.begin());
#endif
    } else {
      return std::string_view::npos;
    }
  }

  template <set_column C>
  [[nodiscard]] std::size_t last_of(std::string_view text, std::string_view set) const {
    if constexpr (C == S_AVX2 || C == S_SSE2) {
      // last_in starts at the last byte and goes back. An empty text is answered first, because
      // size() - 1 would wrap around.
      return text.empty() ? std::string_view::npos
                          : trouve::internal::last_in(text, text.size() - 1, in_, forced<C>());
    } else if constexpr (C == S_TROUVE) {
      return trouve::find_last_of(text, set);
    } else if constexpr (C == S_BYTE_SET) {
      return prepared_.find_last_of(text);
    } else if constexpr (C == S_SV) {
      return text.find_last_of(set);
    } else if constexpr (C == S_TABLE) {
      // The test comes before the decrement, so the body sees size() - 1 down to 0 and an empty
      // text never enters it. A plain `at >= 0` would always hold for an unsigned index.
      for (std::size_t at = text.size(); at-- > 0;) {
        if (table_[static_cast<unsigned char>(text[at])]) return at;
      }
      return std::string_view::npos;
    } else if constexpr (C == S_MEMCHR) {
      const char byte = set.size() == 1 ? set[0] : absent_;
      // memrchr is an extension of the C library, not standard C++.
      const void* seen = ::memrchr(text.data(), byte, text.size());
      return seen == nullptr
                 ? std::string_view::npos
                 : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
#if DEMO_HAVE_BOOST
    } else if constexpr (C == S_BOOST) {
      const auto found = std::find_if(text.rbegin(), text.rend(), boost::algorithm::is_any_of(set));
      // Turns a reverse iterator into an index: in a text of 5 bytes a match on the last one is
      // rbegin(), rend() - found is 5, and the index is 4.
      return found == text.rend() ? std::string_view::npos
                                  : static_cast<std::size_t>(text.rend() - found - 1);
#endif
    } else {
      return std::string_view::npos;
    }
  }

  // Anything but S_AVX2 gives SSE2, so callers must first check that the column is one of the two
  // forced ones.
  template <set_column C>
  static constexpr trouve::internal::way forced() {
    return C == S_AVX2 ? trouve::internal::way::AVX2 : trouve::internal::way::SSE2;
  }

  // A reference, not a copy; the rows come from set_rows(), whose vector is static.
  const set_row& r_;
  trouve::byte_set prepared_;
  // The set as a class, for the forced forward and backward searches; out_ is its complement, for
  // first_not_of.
  trouve::detail::byte_class in_;
  trouve::detail::byte_class out_;
  // The braces set all 256 entries to false before the constructor marks the members.
  std::array<bool, 256> table_{};
  char absent_;
#if DEMO_HAVE_HYPERSCAN
  std::unique_ptr<hyperscan_class> hs_;
#endif
};

template <set_column C>
void run_set(benchmark::State& state, const set_row& r) {
  const set_contender searcher(r, C);
  // The condition is false only for memchr on a set that is not a single byte: it then looks for a
  // different byte, and its answer need not equal the expected one.
  checked_then_timed(
      state, [&] { return searcher.answer<C>(); }, C != S_MEMCHR || r.in.set.size() == 1,
      searcher.expected(), r.in.bytes());
}

// Makes one run_set for each column and stores their addresses in column order, so that a column
// known only at run time can pick code compiled for it.
template <std::size_t... C>
constexpr auto set_runs_of(std::index_sequence<C...> /*columns*/) {
  return std::array<void (*)(benchmark::State&, const set_row&), S_COLUMNS>{
      &run_set<static_cast<set_column>(C)>...};
}
constexpr auto set_runs = set_runs_of(std::make_index_sequence<S_COLUMNS>{});

// Hyperscan and Boost depend on what the build found, the two forced ways on what the library
// reports as available. Columns that a row cannot answer are instead left out of the row's own
// list.
bool have(set_column c) {
  if (c == S_HYPERSCAN) return DEMO_HAVE_HYPERSCAN != 0;
  if (c == S_BOOST) return DEMO_HAVE_BOOST != 0;
  if (c == S_AVX2) return trouve::internal::available(trouve::internal::way::AVX2);
  if (c == S_SSE2) return trouve::internal::available(trouve::internal::way::SSE2);
  return true;
}

// Used both to register a benchmark and to look up its time, so the two cannot drift apart. Labels
// must be unique within a group, or two rows would share a key.
std::string key(const set_row& r, set_column c) {
  return "sets/" + r.group + "/" + r.label + "/" + set_column_names[c];
}

// The first `size` bytes of the prose, NUL-terminated.
set_input prose_of(std::size_t size, std::string set) {
  // The two zeros are slice and stride: one text, the whole string.
  return {std::string(natural_text().substr(0, size)), 0, 0, std::move(set)};
}

// 1 MiB of texts of `size` bytes of prose, each with the set's first byte
// at its end and a NUL after it.
set_input batch(std::size_t size, std::string set) {
  set_input in;
  in.slice = size;
  in.stride = size + 1;
  // Each text takes the next stretch of prose. With size 16 there are 65536 texts, and the NULs
  // come on top of the 1 MiB.
  for (std::size_t at = 0; at + size <= mib; at += size) {
    in.owned.append(natural_text().substr(at, size - 1));
    // The set needs at least one byte. With a set that the prose lacks, this is the text's only
    // match, so each search has to read to the last byte.
    in.owned.push_back(set[0]);
    in.owned.push_back('\0');
  }
  // Moved only after the loop, which still reads set[0].
  in.set = std::move(set);
  return in;
}

// 16 MiB of CSV-like lines: fields of prose words, numbers and quoted text.
set_input csv() {
  set_input in;
  std::mt19937 random(16);
  const std::string_view words = natural_text();
  std::size_t at = 0;
  while (in.owned.size() < 16 * mib) {
    const std::size_t fields = 4 + random() % 8;
    for (std::size_t f = 0; f < fields; ++f) {
      if (f != 0) in.owned.push_back(',');
      const std::size_t length = 1 + random() % 14;
      std::string field(words.substr(at, length));
      // Commas and newlines of the prose are replaced, so the only matches are the separators
      // added here.
      std::replace(field.begin(), field.end(), ',', ';');
      std::replace(field.begin(), field.end(), '\n', ' ');
      in.owned += random() % 4 == 0 ? std::to_string(random() % 100000) : field;
      // Steps through the prose by seven times the field's length, wrapping 64 bytes before its
      // end, so a field of at most 14 bytes is never cut short. The prose must be longer than 64
      // bytes.
      at = (at + length * 7) % (words.size() - 64);
    }
    // The text thus ends with a match, and count_from_each makes its last call with a start equal
    // to the text's size. Lines are finished whole, so the text may run a little past 16 MiB.
    in.owned.push_back('\n');
  }
  in.set = ",\n";
  return in;
}

std::vector<set_row>& set_rows() {
  // Built on the first call and kept until the program ends, so registration and printing see the
  // same rows and references to them stay valid.
  static std::vector<set_row> rows = [] {
    std::vector<set_row> all;
    // (The forced ways stand for processors without AVX-512, on the same
    // bytes; not on short texts, where they skip the entries' first look.)
    const std::vector<set_column> forward = {S_TROUVE, S_BYTE_SET, S_SV,        S_STRCSPN,
                                             S_TABLE,  S_MEMCHR,   S_HYPERSCAN, S_BOOST};
    std::vector<set_column> forward_ways = forward;
    forward_ways.insert(forward_ways.end(), {S_AVX2, S_SSE2});
    // Without S_STRCSPN and S_HYPERSCAN, for which last_of has no branch.
    const std::vector<set_column> backward = {S_TROUVE, S_BYTE_SET, S_SV,   S_TABLE,
                                              S_MEMCHR, S_BOOST,    S_AVX2, S_SSE2};
    for (const std::size_t size : {64 * mib, 128 * kib}) {
      const std::string where = size == 64 * mib ? "64 MiB" : "128 KiB";
      for (const std::size_t count : {1U, 2U, 3U, 4U, 8U, 16U, 32U, 200U}) {
        const std::string set = absent_bytes().substr(0, count);
        // The label is shared by the first_of and last_of rows below; print_set_tables pairs them
        // by it.
        const std::string label = where + ", " + std::to_string(count) + " absent";
        all.push_back({"first_of", label, search::FIRST_OF, prose_of(size, set), forward_ways});
        all.push_back({"last_of", label, search::LAST_OF, prose_of(size, set), backward});
      }
    }
    std::string blanks(128 * kib, ' ');
    for (std::size_t i = 3; i < blanks.size(); i += 5) blanks[i] = '\t';
    // Set after the tabs, so nothing overwrites it. It is the only byte outside the set, so the
    // whole text is read and the answer, counted from 1, is 131072.
    blanks.back() = 'x';
    all.push_back(
        {"first_not_of",
         "128 KiB of blanks and tabs",
         search::FIRST_NOT_OF,
         {blanks, 0, 0, " \t"},
         {S_TROUVE, S_BYTE_SET, S_SV, S_STRCSPN, S_TABLE, S_HYPERSCAN, S_BOOST, S_AVX2, S_SSE2}});
    for (const std::size_t size : {16U, 64U, 256U, 1024U, 4096U}) {
      for (const std::size_t count : {3U, 16U}) {
        all.push_back({"short", std::to_string(size) + " B, " + std::to_string(count) + " bytes",
                       search::FIRST_OF, batch(size, absent_bytes().substr(0, count)), forward});
      }
    }
    // The only row with S_ALL, which one() handles for COUNT alone. S_MEMCHR is left out, as one
    // byte cannot stand for the two separators.
    all.push_back({"count",
                   "16 MiB of CSV, ',' and line ends",
                   search::COUNT,
                   csv(),
                   {S_TROUVE, S_BYTE_SET, S_ALL, S_SV, S_STRCSPN, S_TABLE, S_HYPERSCAN, S_BOOST}});
    return all;
  }();
  return rows;
}

// The time of `c` on `r`, 0 when it was not measured.
double time_of(const table_reporter& times, const set_row& r, set_column c) {
  return times.time(key(r, c));
}

}  // namespace

void register_set_benchmarks() {
  register_rows(
      set_rows(), [](set_column c) { return have(c); },
      [](const set_row& r, set_column c) { return key(r, c); },
      [](benchmark::State& state, const set_row& r, set_column c) {
        // at() checks the index, so a value outside the columns throws instead of calling through
        // a stray pointer.
        set_runs.at(static_cast<std::size_t>(c))(state, r);
      });
}

void print_set_tables(const table_reporter& times) {
  const auto cell = [&](const set_row& r, set_column c) {
    const double t = time_of(times, r, c);
    if (t <= 0) return std::string("n/a");
    // One measured time covers all the row's texts, so it is divided by their number; a row with a
    // single text is unchanged.
    const double per_text = t / static_cast<double>(r.in.texts());
    // The byte count is 0 here because the short table shows a time for each text, not a rate.
    if (r.in.slice != 0) return speed(0, per_text);
    return speed(static_cast<double>(r.in.bytes()), t);
  };
  double worst_peer = 1e9;
  std::string worst_row;
  for (const char* group : {"first_of", "last_of", "first_not_of", "short", "count"}) {
    std::printf("\n### Sets of bytes: %s%s\n\n", group,
                std::string_view(group) == "short" ? " (1 MiB of texts, ns a text)" : "");
    std::printf("| input |");
    for (const char* name : set_column_names) std::printf(" %s |", name);
    std::printf(" fastest peer / trouve |\n|---|");
    // One rule more than there are columns, for the closing ratio; the rule of the label column is
    // already printed.
    for (int c = 0; c <= S_COLUMNS; ++c) std::printf("---|");
    std::printf("\n");
    for (const set_row& r : set_rows()) {
      if (r.group != group) continue;
      std::printf("| %s |", r.label.c_str());
      for (int c = 0; c < S_COLUMNS; ++c) {
        std::printf(" %s |", cell(r, static_cast<set_column>(c)).c_str());
      }
      // Ours: the faster of the free function and the byte_set is not the
      // claim; each is held to the peers.
      double fastest = 1e18;
      // The forced ways are left out as they are the library's own, and memchr because it joins
      // only where it answers the same question, on sets of one byte.
      for (const set_column p : {S_SV, S_STRCSPN, S_TABLE, S_HYPERSCAN, S_BOOST}) {
        if (time_of(times, r, p) > 0) fastest = std::min(fastest, time_of(times, r, p));
      }
      if (r.in.set.size() == 1 && time_of(times, r, S_MEMCHR) > 0) {
        fastest = std::min(fastest, time_of(times, r, S_MEMCHR));
      }
      // The larger time, so that both entries must beat the fastest peer. With 10 and 12 against a
      // peer's 18 the ratio is 18 / 12 = 1.5, not 1.8.
      const double ours = std::max(time_of(times, r, S_TROUVE), time_of(times, r, S_BYTE_SET));
      std::printf(" %s |\n", ratio(fastest, ours).c_str());
      // Rows where neither entry was measured have a time of 0 and are passed over, which also
      // avoids dividing by it.
      if (ours > 0 && fastest / ours < worst_peer) {
        worst_peer = fastest / ours;
        worst_row = r.group + ", " + r.label;
      }
    }
  }
  std::printf(
      "\nsets: fastest peer / the slower of trouve and byte_set at worst %.2f, on %s"
      " (goal >= 1)\n",
      worst_peer, worst_row.c_str());
  // The goals against memchr, find_first_of and the forward search.
  std::printf(
      "\nsets: against memchr of an absent byte on the same bytes (speed over memchr's), and "
      "find_last_of against find_first_of\n\n");
  std::printf(
      "| input | byte_set / memchr | avx2 / memchr | sse2 / memchr | last_of / first_of |"
      " string_view / byte_set |\n|---|---|---|---|---|---|\n");
  for (const set_row& r : set_rows()) {
    if (r.group != "first_of") continue;
    const set_row* back = nullptr;
    for (const set_row& b : set_rows()) {
      // Finds the backward row with the same size and set; `back` stays null if there is none, and
      // the cell then reads n/a.
      if (b.group == "last_of" && b.label == r.label) back = &b;
    }
    const double memchr = time_of(times, r, S_MEMCHR);
    const double t = time_of(times, r, S_BYTE_SET);
    // The times are divided the other way round to compare speeds: if memchr takes 2 and byte_set
    // 4, the cell shows 0.5, half of memchr's speed. The last_of cell works likewise, with the
    // forward search's time on top.
    std::printf("| %s | %s | %s | %s | %s | %s |\n", r.label.c_str(), ratio(memchr, t).c_str(),
                ratio(memchr, time_of(times, r, S_AVX2)).c_str(),
                ratio(memchr, time_of(times, r, S_SSE2)).c_str(),
                back == nullptr ? "n/a" : ratio(t, time_of(times, *back, S_BYTE_SET)).c_str(),
                ratio(time_of(times, r, S_SV), t).c_str());
  }
}

}  // namespace bench
