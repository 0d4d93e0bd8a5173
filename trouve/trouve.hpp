// trouve ("finds"): substring search over bytes, linear on every input, and
// the searches for sets of bytes.
//
// The same answers as std::string_view's find and rfind, find_first_of,
// find_last_of, find_first_not_of and find_last_not_of for every input, so
// the standard is the oracle, at the speed of the machine's vector unit
// (the sets: see byte_set below). For a substring, a
// filter on three rare bytes of the pattern scans 64 positions a step (SSE2,
// AVX2 or AVX-512 on x86-64, chosen when first used by what the processor
// reports; NEON on 64-bit ARM; memchr elsewhere). Where it stops paying
// (texts where nearly every position looks like a match) a second filter on
// the pattern's ends takes over, then an exact vector scan for patterns of
// up to 16 bytes or the two-way search of Crochemore and Perrin. Short texts
// and patterns with a rare first byte are searched inline, as
// std::string_view::find is, without a call into the library.
//
//   #include <trouve/trouve.hpp>
//   trouve::find("voiture", "tu") == 3
//   const trouve::finder word("tu");  // prepared once
//   std::ranges::distance(word.all("tutu")) == 2  // every occurrence
//   trouve::find_first_of("nom;ville", ",;") == 3
//   constexpr trouve::byte_set blanks(" \t");  // read once
//   blanks.find_first_not_of("  mot") == 2
//   trouve::find("L'\xC9" "COLE", "\xE9" "cole", trouve::fold::latin1) == 2
//
// (The examples of this header are checked as they stand by the project's
// tests, with the lines of each: `a == b` holds.)
//
// Guarantees, for every entry:
// - Linear: O(n + m) for a text of n bytes and a pattern of m, whatever the
//   bytes, rfind included; a whole iteration of finder::all is O(n + m) in
//   all, however many matches it yields. The searches for sets make one
//   pass over the text: O(n) (a set has at most 256 bytes). No entry
//   allocates but the constructor of finder.
// - No read outside the text, the pattern or the set, however they are
//   aligned.
// - Bytes are bytes: an embedded NUL or a byte above 0x7F is an ordinary one;
//   no locale; case is ignored only under a fold (below), the same on every
//   machine.
// - Thread-safe: the free functions and the const members of a finder or a
//   byte_set may run on any number of threads at once.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <ranges>
#include <string_view>
#include <type_traits>
#include <utility>

// The library's exported names: all of them, and only them, in a shared
// build (TROUVE_SHARED, which the CMake package and pkg-config set for the
// shared library).
#if defined(TROUVE_SHARED)
#if defined(_WIN32)
#if defined(TROUVE_BUILDING)
#define TROUVE_API __declspec(dllexport)
#else
#define TROUVE_API __declspec(dllimport)
#endif
#else
#define TROUVE_API __attribute__((visibility("default")))
#endif
#else
#define TROUVE_API
#endif

// What the entries do inline is compiled into the caller whatever the
// compiler's own weighing: a call in between is what it is there to save.
#if defined(__GNUC__)
#define TROUVE_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define TROUVE_INLINE __forceinline
#else
#define TROUVE_INLINE inline
#endif

namespace trouve {

// No position: what the searches return when there is no occurrence.
inline constexpr std::size_t npos = std::string_view::npos;

// How a search compares letters, the same on every machine (no locale):
// - none: every byte matches only itself;
// - ascii: a byte also matches its other case where both are ASCII letters
//   (A to Z, a to z);
// - latin1: also the Latin-1 letters 0xC0 to 0xD6 and 0xD8 to 0xDE (capital
//   A grave to O diaeresis, O slash to thorn) with 0xE0 to 0xF6 and 0xF8 to
//   0xFE, their small letters.
// Every other byte matches only itself: the signs times and divide (0xD7,
// 0xF7), sharp s and y diaeresis (0xDF, 0xFF: Latin-1 has no other case of
// them), micro and the ordinals (0xB5, 0xAA, 0xBA), and the bytes that
// differ from a letter in one bit alone (@ and `, [ and {, 0x90 and 0xB0).
// A folded search gives the answers of the exact search on both texts
// mapped to lower case so.
// latin1 is for Latin-1 text: on UTF-8 it folds the bytes of multi-byte
// characters (0x80 to 0xFF), which are no letters there, so that a capital
// "\xC3\x89" (E acute) does not match its small letter and a byte of a CJK
// character may match one of an accented letter. ascii is right on UTF-8
// text as well: no byte of a multi-byte character is ASCII.
//   find("\xE3\xA9\x80", "\xC3\xA9", fold::latin1) == 0  // a false e acute
//   find("\xE3\xA9\x80", "\xC3\xA9", fold::ascii) == npos
// NOLINTBEGIN(readability-identifier-naming): lower case, as the standard's
// enumerations (std::endian::little)
enum class fold : unsigned char { none, ascii, latin1 };
// NOLINTEND(readability-identifier-naming)

// Not part of the interface: what find() below needs inline.
namespace detail {

// A temporary that owns the bytes a view of it would see (a std::string
// returned by value, say): a class that converts to a view and has a
// destructor to run, passed as an rvalue. A range over it would dangle.
template <class T>
concept owning_temporary =
    !std::is_lvalue_reference_v<T> && std::is_class_v<std::remove_cvref_t<T>> &&
    !std::is_trivially_destructible_v<std::remove_cvref_t<T>> &&
    std::is_convertible_v<T, std::string_view>;

// The bytes that ordinary text hardly holds (capitals, digits, most accented
// letters and punctuation, control bytes), a bit each: a pattern that starts
// with one is looked for by memchr, inline, before any call into the library.
inline constexpr std::uint64_t rare_bytes[4] = {0xFFFF8F7EFFFFFBFF, 0xF8000001FFFFFFDF,
                                                0xFFFFFFFFFFFFFFFF, 0xFFFFFDFFFFFFFFFF};

[[nodiscard]] constexpr bool rare(char byte) noexcept {
  const auto b = static_cast<unsigned char>(byte);
  return ((rare_bytes[b >> 6] >> (b & 63)) & 1) != 0;
}

// The search itself, as find() below.
[[nodiscard]] TROUVE_API std::size_t find(std::string_view text, std::string_view pattern,
                                          std::size_t from) noexcept;
// The folded search, as find(text, pattern, from, f) below, for f other
// than fold::none.
[[nodiscard]] TROUVE_API std::size_t find(std::string_view text, std::string_view pattern,
                                          std::size_t from, fold f) noexcept;

// A text with room for at most this many positions is searched by a plain
// loop, here and in the library: no call pays for itself there.
inline constexpr std::size_t tiny_positions = 8;

// How many places of the rare byte that are not occurrences the inline look
// below passes before it leaves the text to the library.
inline constexpr int first_look_stops = 4;

// What find() and finder::find() do inline: a text with room for at most
// tiny_positions positions is searched here, and a pattern whose byte at
// `seek` is rare is looked for here first, by memchr on that byte, as
// std::string_view::find does on the first byte, so that a short call costs
// no more than that (find() looks for the first byte, a finder for its
// rarest). `rest(at)` is the library's search from `at`: it takes everything
// else, and the text after first_look_stops places of the rare byte that
// are not occurrences, which bounds the work here.
template <class Rest>
[[nodiscard]] TROUVE_INLINE std::size_t find_inline(std::string_view text, std::string_view pattern,
                                                    std::size_t from, std::size_t seek,
                                                    const Rest& rest) noexcept {
  if (pattern.size() < 2 || from > text.size() || pattern.size() > text.size() - from) {
    return rest(from);
  }
  const std::size_t m = pattern.size();
  const std::size_t last = text.size() - m;  // the last offset with room
  std::size_t at = from;
  if (last - at < tiny_positions) {
    for (; at <= last; ++at) {
      if (text[at] == pattern[0] && text[at + m - 1] == pattern[m - 1] &&
          (m < 3 || std::memcmp(text.data() + at + 1, pattern.data() + 1, m - 2) == 0)) {
        return at;
      }
    }
    return std::string_view::npos;
  }
  if (!rare(pattern[seek])) return rest(from);
  for (int stops = 0; stops < first_look_stops; ++stops) {
    const void* seen = std::memchr(text.data() + at + seek, pattern[seek], last - at + 1);
    if (seen == nullptr) return std::string_view::npos;
    at = static_cast<std::size_t>(static_cast<const char*>(seen) - text.data()) - seek;
    if (std::memcmp(text.data() + at, pattern.data(), m) == 0) return at;
    if (++at > last) return std::string_view::npos;
  }
  return rest(at);
}

}  // namespace detail

// The offset of the first occurrence of `pattern` in `text` that begins at
// `from` or later, or npos: text.find(pattern, from).
//   find("voiture", "tu") == 3;  find("voiture", "tu", 4) == npos
// An empty pattern is found at `from` itself when from <= text.size(); a
// `from` past the end gives npos; a pattern longer than the text, npos.
[[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text, std::string_view pattern,
                                             std::size_t from = 0) noexcept {
  return detail::find_inline(text, pattern, from, 0,
                             [&](std::size_t at) { return detail::find(text, pattern, at); });
}

// The offset of the last occurrence of `pattern` in `text` that begins at
// `pos` or before, or npos: text.rfind(pattern, pos).
//   rfind("abcabc", "bc") == 4;  rfind("abcabc", "bc", 3) == 1
// An empty pattern is found at min(pos, text.size()); a pattern longer than
// the text gives npos.
[[nodiscard]] TROUVE_API std::size_t rfind(std::string_view text, std::string_view pattern,
                                           std::size_t pos = npos) noexcept;

// The same two under the folding `f`: the answers of find() and rfind()
// above on `text` and `pattern` both mapped to lower case by `f` (see fold),
// at the speed of the exact search and with the same bounds; fold::none is
// the exact search itself.
//   find("L'\xC9" "COLE est l\xE0", "\xE9" "cole", fold::latin1) == 2
//   find("L'\xC9" "COLE est l\xE0", "\xE9" "cole", fold::ascii) == npos
//   rfind("Voir et revoir", "VOIR", fold::ascii) == 10
// The edges are the exact search's: an empty pattern is found at `from`
// (rfind: at min(pos, text.size())), a `from` past the end gives npos.
[[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text, std::string_view pattern,
                                             std::size_t from, fold f) noexcept {
  if (f == fold::none) return find(text, pattern, from);
  return detail::find(text, pattern, from, f);
}
[[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text, std::string_view pattern,
                                             fold f) noexcept {
  return find(text, pattern, 0, f);
}
[[nodiscard]] TROUVE_API std::size_t rfind(std::string_view text, std::string_view pattern,
                                           std::size_t pos, fold f) noexcept;
[[nodiscard]] inline std::size_t rfind(std::string_view text, std::string_view pattern,
                                       fold f) noexcept {
  return rfind(text, pattern, npos, f);
}

namespace internal {
struct prepared;
}

class matches;

// A pattern prepared once for many searches: its filter chosen and its
// fallbacks made, so that each search starts at once. It keeps its own copy
// of the pattern. Copies share the prepared state (copying is cheap and
// never throws); a moved-from finder holds the empty pattern.
//
//   const trouve::finder tu("tu");
//   tu.find("voiture") == 3;  tu.rfind("tutu") == 2
//   const std::string_view text = "la tortue";
//   std::search(text.begin(), text.end(), tu) == text.begin() + 6  // a searcher
class TROUVE_API finder {
 public:
  // Prepares `pattern`, any bytes, empty included, to be searched for
  // under the folding `f` (fold::none: exactly). O(m) time; throws
  // std::bad_alloc when memory runs out (never for an empty pattern).
  //   const trouve::finder ecole("\xC9" "cole", trouve::fold::latin1);
  //   ecole.find("l'\xE9" "cole") == 2
  explicit finder(std::string_view pattern, fold f = fold::none);

  finder(const finder&) noexcept = default;
  finder& operator=(const finder&) noexcept = default;
  finder(finder&& other) noexcept
      : state_(std::move(other.state_)),
        pattern_(std::exchange(other.pattern_, {})),
        seek_(std::exchange(other.seek_, 0)),
        fold_(std::exchange(other.fold_, fold::none)),
        loose_(std::exchange(other.loose_, false)) {}
  finder& operator=(finder&& other) noexcept {
    state_ = std::move(other.state_);
    pattern_ = std::exchange(other.pattern_, {});
    seek_ = std::exchange(other.seek_, 0);
    fold_ = std::exchange(other.fold_, fold::none);
    loose_ = std::exchange(other.loose_, false);
    return *this;
  }
  ~finder() = default;

  // The pattern, as the finder's own copy, as it was given (not folded).
  [[nodiscard]] std::string_view pattern() const noexcept { return pattern_; }

  // The folding its searches compare under.
  [[nodiscard]] fold folding() const noexcept { return fold_; }

  // As trouve::find(text, pattern(), from, folding()); inline as that is.
  [[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text,
                                               std::size_t from = 0) const noexcept {
    if (loose_) return find_from(text, from);
    return detail::find_inline(text, pattern_, from, seek_,
                               [&](std::size_t at) { return find_from(text, at); });
  }

  // As trouve::rfind(text, pattern(), pos, folding()).
  [[nodiscard]] std::size_t rfind(std::string_view text, std::size_t pos = npos) const noexcept;

  // The offsets of the non-overlapping occurrences in `text`, left to right:
  // each search starts where the last match ends. With an empty pattern,
  // every offset from 0 to text.size(). A forward range; it keeps the
  // prepared pattern alive (the finder may go first) and refers to `text`,
  // which must outlive it and its iterators. The first occurrence is found
  // here.
  //   std::ranges::distance(trouve::finder("ab").all("abababa")) == 3  // at 0, 2, 4
  [[nodiscard]] matches all(std::string_view text) const noexcept;
  // A temporary string that owns its bytes would be freed before the range
  // is used (`for (auto at : word.all(load()))`): refused.
  template <class Owner>
  requires detail::owning_temporary<Owner> matches all(Owner&& text)
  const = delete;

  // A searcher for std::search over contiguous char iterators (pointers,
  // std::string's and std::string_view's iterators): the first occurrence
  // in [first, last) as a pair of iterators, or {last, last}.
  template <std::contiguous_iterator It>
  requires std::same_as < std::iter_value_t<It>,
  char > [[nodiscard]] std::pair<It, It> operator()(It first, It last) const noexcept {
    const std::string_view text(std::to_address(first), static_cast<std::size_t>(last - first));
    const std::size_t at = find(text);
    if (at == npos) return {last, last};
    const auto begin = first + static_cast<std::iter_difference_t<It>>(at);
    return {begin, begin + static_cast<std::iter_difference_t<It>>(pattern().size())};
  }

 private:
  // The library's search, for find().
  [[nodiscard]] std::size_t find_from(std::string_view text, std::size_t from) const noexcept;

  std::shared_ptr<const internal::prepared> state_;  // null for the empty pattern
  std::string_view pattern_;                         // state_'s copy of the pattern
  std::size_t seek_ = 0;  // the offset of the pattern's rarest byte, which find() looks for inline
  fold fold_ = fold::none;
  bool loose_ = false;  // whether the pattern has a letter that fold_ folds: no inline search
};

// The occurrences of a pattern in a text (finder::all): a forward range of
// std::size_t offsets, each dereference a value, and a view (cheap to copy:
// it shares the prepared pattern). Its iterators refer to the range's
// prepared pattern without keeping it alive: an iterator must not outlive
// every copy of its range (`auto it = finder(p).all(t).begin();` dangles).
class TROUVE_API matches : public std::ranges::view_base {
 public:
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    iterator() noexcept = default;
    [[nodiscard]] std::size_t operator*() const noexcept { return at_; }
    iterator& operator++() noexcept {
      if (pending_ != 0) {  // found with the one before, as one byte is
        at_ = base_ + static_cast<std::size_t>(std::countr_zero(pending_));
        pending_ &= pending_ - 1;
      } else {
        at_ = matches::next(state_, text_, at_, pending_, base_);
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++*this;
      return before;
    }
    [[nodiscard]] friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.at_ == b.at_;
    }

   private:
    friend class matches;
    iterator(const internal::prepared* state, std::string_view text, std::size_t at) noexcept
        : state_(state), text_(text), at_(at) {}

    const internal::prepared* state_ = nullptr;
    std::string_view text_;
    std::size_t at_ = npos;      // npos at the end
    std::uint64_t pending_ = 0;  // the occurrences after at_ found with it: bit j at base_ + j
    std::size_t base_ = 0;
  };

  matches() noexcept = default;
  [[nodiscard]] iterator begin() const noexcept { return {state_.get(), text_, first_}; }
  [[nodiscard]] iterator end() const noexcept { return {state_.get(), text_, npos}; }

 private:
  friend class finder;
  matches(std::shared_ptr<const internal::prepared> state, std::string_view text) noexcept;
  // The occurrence after the one at `at`, or npos. A one-byte pattern's
  // occurrences in the 64 bytes after it are found with it and handed to
  // the iterator, as bit j of `pending` for offset `base` + j.
  [[nodiscard]] static std::size_t next(const internal::prepared* state, std::string_view text,
                                        std::size_t at, std::uint64_t& pending,
                                        std::size_t& base) noexcept;

  std::shared_ptr<const internal::prepared> state_;  // null for the empty pattern
  std::string_view text_;
  std::size_t first_ = npos;
};

// Sets of bytes: the four searches of std::string_view that look for any
// byte of a set, or any byte outside it.

namespace detail {

// What a scan for a class of bytes tests: the bytes of a set (for
// find_first_of and find_last_of) or those outside it (for the searches
// ..._not_of). Made once by a byte_set, or for the call by the free
// functions; the library's scans read it.
struct byte_class {
  enum class kind : unsigned char {
    NONE,    // no byte
    ANY,     // every byte
    BYTES,   // one to three bytes, compared directly, or every byte but them
    TABLES,  // looked up in the tables below
  };
  // The class itself, bit b & 63 of word b >> 6 for byte b: the exact test.
  std::uint64_t member[4] = {};
  kind how = kind::NONE;
  bool negated = false;     // bytes: the class is every byte but `bytes`
  bool exact = true;        // tables: whether every byte they pass is a member
  unsigned char count = 0;  // bytes: how many, 1 to 3
  unsigned char bytes[3] = {};
  // Tables: byte b passes when low[b & 15] & high[b >> 4] is not zero. Each
  // bit is a bucket of high halves that share one set of low halves, so the
  // tables tell a class exactly when its high halves have at most 8 distinct
  // sets of low halves; otherwise buckets are merged, fewest bytes wrongly
  // passed first, and the bytes they pass are checked against `member`.
  unsigned char low[16] = {};
  unsigned char high[16] = {};
};

// The number of bits set in `x` (std::popcount is a call where the
// processor's baseline lacks the instruction).
[[nodiscard]] constexpr int ones(std::uint64_t x) noexcept {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((x * 0x0101010101010101) >> 56);
}

// A set of bytes as a 16 x 16 matrix of bits, one row a half of the byte
// and one bit a value of the other half, and the rows that share a row's
// bits grouped: bucket j stands for the bytes of rows[j] x columns[j].
struct byte_buckets {
  std::uint16_t rows[16] = {};
  std::uint16_t columns[16] = {};
  std::uint16_t common[16] = {};  // the columns of common bytes in the bucket's rows
  int count = 0;
};

[[nodiscard]] constexpr byte_buckets grouped(const std::uint16_t (&matrix)[16],
                                             const std::array<std::uint16_t, 16>& common) noexcept {
  byte_buckets g;
  // The bucket of each set of columns seen, by a hash of the set: 32 slots
  // for at most 16 sets, so that a row finds its bucket in a probe or two.
  // A slot holds its bucket's number plus one; 0 is empty.
  unsigned char slots[32] = {};
  for (unsigned r = 0; r < 16; ++r) {
    const std::uint16_t columns = matrix[r];
    if (columns == 0) continue;
    unsigned slot = (columns * 0x9E37U) >> 11 & 31;
    while (slots[slot] != 0 && g.columns[slots[slot] - 1] != columns) slot = (slot + 1) & 31;
    if (slots[slot] == 0) {
      g.columns[g.count++] = columns;
      slots[slot] = static_cast<unsigned char>(g.count);
    }
    const int j = slots[slot] - 1;
    g.rows[j] = static_cast<std::uint16_t>(g.rows[j] | 1U << r);
    g.common[j] = static_cast<std::uint16_t>(g.common[j] | common[r]);
  }
  return g;
}

// The bytes that are not rare (rare() above) as the rows of both halves:
// [0][h] has bit l for byte h * 16 + l, [1][l] bit h.
inline constexpr std::array<std::array<std::uint16_t, 16>, 2> common_halves = [] {
  std::array<std::array<std::uint16_t, 16>, 2> rows{};
  for (unsigned b = 0; b < 256; ++b) {
    if (((rare_bytes[b >> 6] >> (b & 63)) & 1) != 0) continue;
    rows[0][b >> 4] = static_cast<std::uint16_t>(rows[0][b >> 4] | 1U << (b & 15));
    rows[1][b & 15] = static_cast<std::uint16_t>(rows[1][b & 15] | 1U << (b >> 4));
  }
  return rows;
}();

// At most 7 high halves hold common bytes, so that buckets for them and one
// more for all the others always fit the tables' 8.
static_assert([] {
  int rows = 0;
  for (const std::uint16_t row : common_halves[0]) rows += row != 0 ? 1 : 0;
  return rows <= 7;
}());

// The class of the bytes whose bits are set in `member`.
[[nodiscard]] constexpr byte_class class_of(const std::uint64_t (&member)[4]) noexcept {
  byte_class c;
  int size = 0;
  for (int w = 0; w < 4; ++w) {
    c.member[w] = member[w];
    size += ones(member[w]);
  }
  if (size == 0) return c;
  if (size == 256) {
    c.how = byte_class::kind::ANY;
    return c;
  }
  if (size <= 3 || size >= 253) {
    // A few bytes, or every byte but a few: compared directly.
    c.how = byte_class::kind::BYTES;
    c.negated = size >= 253;
    for (unsigned w = 0; w < 4; ++w) {
      for (std::uint64_t left = c.negated ? ~member[w] : member[w]; left != 0; left &= left - 1) {
        c.bytes[c.count++] =
            static_cast<unsigned char>(64 * w + static_cast<unsigned>(std::countr_zero(left)));
      }
    }
    return c;
  }
  c.how = byte_class::kind::TABLES;
  // The set's rows by high halves, or else by low halves: eight buckets or
  // fewer make the tables exact.
  std::uint16_t by_high[16] = {};
  for (unsigned w = 0; w < 4; ++w) {
    for (unsigned q = 0; q < 4; ++q) {
      by_high[4 * w + q] = static_cast<std::uint16_t>(member[w] >> (16 * q));
    }
  }
  byte_buckets g = grouped(by_high, common_halves[0]);
  bool rows_are_high = true;
  if (g.count > 8) {
    std::uint16_t by_low[16] = {};
    for (unsigned h = 0; h < 16; ++h) {
      for (unsigned left = by_high[h]; left != 0; left &= left - 1) {
        const auto l = static_cast<unsigned>(std::countr_zero(left));
        by_low[l] = static_cast<std::uint16_t>(by_low[l] | 1U << h);
      }
    }
    if (const byte_buckets low_rows = grouped(by_low, common_halves[1]); low_rows.count <= 8) {
      g = low_rows;
      rows_are_high = false;
    }
  }
  c.exact = g.count <= 8;
  if (!c.exact) {
    // Merged, a bucket passes each of its rows with each of its columns.
    // The buckets whose rows hold common bytes (the text is likely to hold
    // those) stay as they are; the others share the slots left, so that
    // the bytes passed wrongly are rare ones.
    byte_buckets merged;
    for (int j = 0; j < g.count; ++j) {
      if (g.common[j] == 0) continue;
      merged.rows[merged.count] = g.rows[j];
      merged.columns[merged.count++] = g.columns[j];
    }
    const int kept = merged.count;
    for (int j = 0, next = 0; j < g.count; ++j) {
      if (g.common[j] != 0) continue;
      const int slot = kept + next;
      merged.rows[slot] = static_cast<std::uint16_t>(merged.rows[slot] | g.rows[j]);
      merged.columns[slot] = static_cast<std::uint16_t>(merged.columns[slot] | g.columns[j]);
      next = (next + 1) % (8 - kept);
      merged.count = std::max(merged.count, slot + 1);
    }
    g = merged;
  }
  unsigned char* rows = rows_are_high ? c.high : c.low;
  unsigned char* columns = rows_are_high ? c.low : c.high;
  for (int j = 0; j < g.count; ++j) {
    const auto bit = static_cast<unsigned char>(1U << j);
    for (unsigned left = g.rows[j]; left != 0; left &= left - 1)
      rows[std::countr_zero(left)] |= bit;
    for (unsigned left = g.columns[j]; left != 0; left &= left - 1) {
      columns[std::countr_zero(left)] |= bit;
    }
  }
  return c;
}

// Whether `byte` is in the class.
[[nodiscard]] constexpr bool in_bits(const std::uint64_t (&member)[4], char byte) noexcept {
  const auto b = static_cast<unsigned char>(byte);
  return ((member[b >> 6] >> (b & 63)) & 1) != 0;
}
[[nodiscard]] constexpr bool in_class(const byte_class& c, char byte) noexcept {
  return in_bits(c.member, byte);
}

// The bits of the bytes of `set`, or, `outside`, of the others.
constexpr void bits_of(std::string_view set, bool outside, std::uint64_t (&member)[4]) noexcept {
  for (const char byte : set) {
    const auto b = static_cast<unsigned char>(byte);
    member[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  if (outside) {
    for (std::uint64_t& word : member) word = ~word;
  }
}

// How many positions a byte_set's searches test inline, one at a time,
// before they call the library: on short fields (the next comma, the next
// line end) no call pays for itself.
inline constexpr std::size_t tiny_set_positions = 16;

// For a class of one to three bytes, on a little-endian processor: a mask
// whose lowest bit stands for the first of the 16 bytes at `p` that is a
// member (0 where none is), eight bytes a word. A byte of w ^ (b in every
// byte) is zero where w has b; (x - 0x01...) & ~x & 0x80... flags each zero
// byte, and wrongly only bytes above a zero one (the borrow goes up), so the
// lowest flag is exact, and so is the lowest of several.
[[nodiscard]] TROUVE_INLINE std::uint32_t first_of_bytes(const char* p,
                                                         const unsigned char (&bytes)[3],
                                                         unsigned count) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t tops = 0x8080808080808080;
  std::uint64_t words[2];
  std::memcpy(words, p, sizeof words);
  for (int w = 0; w < 2; ++w) {
    std::uint64_t flags = 0;
    for (unsigned i = 0; i < count; ++i) {
      const std::uint64_t x = words[w] ^ (ones * bytes[i]);
      flags |= (x - ones) & ~x & tops;
    }
    if (flags != 0) {
      return std::uint32_t{1} << (8 * w + std::countr_zero(flags) / 8);
    }
  }
  return 0;
}

// The library's searches for a class: the first member at `from` or later
// (from < text.size()), the last at `high` or before (high < text.size()).
[[nodiscard]] TROUVE_API std::size_t first_in(std::string_view text, std::size_t from,
                                              const byte_class& c) noexcept;
[[nodiscard]] TROUVE_API std::size_t last_in(std::string_view text, std::size_t high,
                                             const byte_class& c) noexcept;
// As first_in, and the members after the one found in the 64 bytes from
// it, as bit j of `pending` for offset `base` + j (for byte_set::all).
[[nodiscard]] TROUVE_API std::size_t next_in(std::string_view text, std::size_t from,
                                             const byte_class& c, std::uint64_t& pending,
                                             std::size_t& base) noexcept;

// The four free functions of sets of bytes, in the library: the set is read
// once, into a class, and the text searched for it.
[[nodiscard]] TROUVE_API std::size_t find_first_of(std::string_view text, std::string_view set,
                                                   std::size_t from, bool outside) noexcept;
[[nodiscard]] TROUVE_API std::size_t find_last_of(std::string_view text, std::string_view set,
                                                  std::size_t pos, bool outside) noexcept;

}  // namespace detail

class byte_matches;

// A set of bytes prepared once for many searches: any bytes, NUL and bytes
// above 0x7F included, repeated or not; the empty set too. Its searches give
// std::string_view's answers for the same set, at the speed of the vector
// unit: one to three bytes (or all bytes but one to three) are compared
// directly, other sets classified 64 bytes a step by two lookups a byte into
// tables of 16 entries, indexed by the byte's low and high halves, and
// where such tables cannot tell the set exactly (more than eight distinct
// patterns of low halves among its high halves), each byte they pass is
// checked against the set's 256 bits, so the answers are exact for every
// set. A byte_set is a value of 144 bytes: made without allocation and in
// constant expressions, copied as it is; reading the set takes a few
// hundred operations at most (the free functions below pay that on every
// call).
//
//   constexpr trouve::byte_set separators(",;\n");
//   separators.find_first_of("nom;ville") == 3
//
// Guarantees: one pass over the text, so linear in it; no read outside the
// text; no allocation; every member safe on any number of threads at once.
class byte_set {
 public:
  // The set of the bytes of `bytes`, any of them, repeated or not.
  constexpr explicit byte_set(std::string_view bytes) noexcept {
    std::uint64_t member[4] = {};
    detail::bits_of(bytes, false, member);
    in_ = detail::class_of(member);
    for (std::uint64_t& word : member) word = ~word;
    out_ = detail::class_of(member);
  }

  // Whether `byte` is in the set.
  [[nodiscard]] constexpr bool contains(char byte) const noexcept {
    return detail::in_class(in_, byte);
  }

  // How many distinct bytes the set has, 0 to 256.
  [[nodiscard]] constexpr std::size_t size() const noexcept {
    std::size_t size = 0;
    for (const std::uint64_t word : in_.member)
      size += static_cast<std::size_t>(detail::ones(word));
    return size;
  }

  // The offset of the first byte of the set at `from` or later, or npos:
  // text.find_first_of(set, from). A `from` at or past the end, or the empty
  // set, gives npos.
  [[nodiscard]] TROUVE_INLINE std::size_t find_first_of(std::string_view text,
                                                        std::size_t from = 0) const noexcept {
    return first(text, from, in_);
  }

  // The offset of the last byte of the set at `pos` or before, or npos:
  // text.find_last_of(set, pos). A `pos` past the end means the last byte;
  // an empty text or the empty set gives npos.
  [[nodiscard]] TROUVE_INLINE std::size_t find_last_of(std::string_view text,
                                                       std::size_t pos = npos) const noexcept {
    return last(text, pos, in_);
  }

  // The offset of the first byte outside the set at `from` or later, or
  // npos: text.find_first_not_of(set, from). With the empty set, `from`
  // itself when it is inside the text.
  [[nodiscard]] TROUVE_INLINE std::size_t find_first_not_of(std::string_view text,
                                                            std::size_t from = 0) const noexcept {
    return first(text, from, out_);
  }

  // The offset of the last byte outside the set at `pos` or before, or
  // npos: text.find_last_not_of(set, pos).
  [[nodiscard]] TROUVE_INLINE std::size_t find_last_not_of(std::string_view text,
                                                           std::size_t pos = npos) const noexcept {
    return last(text, pos, out_);
  }

  // The offsets of every byte of the set in `text`, left to right. A
  // forward range that keeps its own copy of the set and refers to `text`,
  // which must outlive it and its iterators. The first is found here.
  //   *trouve::byte_set(",\n").all("a,b\nc").begin() == 1  // then 3
  [[nodiscard]] byte_matches all(std::string_view text) const noexcept;
  // As finder::all: a temporary string that owns its bytes is refused.
  template <class Owner>
  requires detail::owning_temporary<Owner> byte_matches all(Owner&& text)
  const = delete;

 private:
  // The first look, inline: detail::tiny_set_positions positions, the
  // rest in the library. Where they are all in the text, they are tested
  // without a branch, so that where the next member falls among them (the
  // next comma, the next line end) is not a branch to mispredict.
  [[nodiscard]] TROUVE_INLINE static std::size_t first(std::string_view text, std::size_t from,
                                                       const detail::byte_class& c) noexcept {
    if (from >= text.size()) return npos;
    if (text.size() - from >= detail::tiny_set_positions) {
      std::uint32_t found = 0;
      if (std::endian::native == std::endian::little && c.how == detail::byte_class::kind::BYTES &&
          !c.negated) {
        found = detail::first_of_bytes(text.data() + from, c.bytes, c.count);
      } else {
        for (std::size_t k = 0; k < detail::tiny_set_positions; ++k) {
          found |= static_cast<std::uint32_t>(detail::in_class(c, text[from + k])) << k;
        }
      }
      if (found != 0) return from + static_cast<std::size_t>(std::countr_zero(found));
      from += detail::tiny_set_positions;
      return from == text.size() ? npos : detail::first_in(text, from, c);
    }
    for (; from < text.size(); ++from) {
      if (detail::in_class(c, text[from])) return from;
    }
    return npos;
  }
  [[nodiscard]] TROUVE_INLINE static std::size_t last(std::string_view text, std::size_t pos,
                                                      const detail::byte_class& c) noexcept {
    if (text.empty()) return npos;
    std::size_t at = std::min(pos, text.size() - 1);
    for (std::size_t look = 0; look < detail::tiny_set_positions; ++look, --at) {
      if (detail::in_class(c, text[at])) return at;
      if (at == 0) return npos;
    }
    return detail::last_in(text, at, c);
  }

  detail::byte_class in_;   // the set's bytes
  detail::byte_class out_;  // the others
};

// The bytes of a set in a text (byte_set::all): a forward range of
// std::size_t offsets, each dereference a value, and a view. Its iterators
// refer to the range's copy of the set: an iterator must not outlive the
// range it came from.
class byte_matches : public std::ranges::view_base {
 public:
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    iterator() noexcept = default;
    [[nodiscard]] std::size_t operator*() const noexcept { return at_; }
    iterator& operator++() noexcept {
      if (pending_ != 0) {  // found with the one before
        at_ = base_ + static_cast<std::size_t>(std::countr_zero(pending_));
        pending_ &= pending_ - 1;
      } else if (at_ + 1 >= text_.size()) {
        at_ = npos;
      } else {
        at_ = detail::next_in(text_, at_ + 1, *class_, pending_, base_);
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++*this;
      return before;
    }
    [[nodiscard]] friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.at_ == b.at_;
    }

   private:
    friend class byte_matches;
    iterator(const detail::byte_class* c, std::string_view text, std::size_t at,
             std::uint64_t pending, std::size_t base) noexcept
        : class_(c), text_(text), at_(at), pending_(pending), base_(base) {}

    const detail::byte_class* class_ = nullptr;
    std::string_view text_;
    std::size_t at_ = npos;      // npos at the end
    std::uint64_t pending_ = 0;  // the members after at_ found with it: bit j at base_ + j
    std::size_t base_ = 0;
  };

  byte_matches() noexcept = default;

  [[nodiscard]] iterator begin() const noexcept {
    return {&class_, text_, first_, pending_, base_};
  }
  [[nodiscard]] iterator end() const noexcept { return {&class_, text_, npos, 0, 0}; }

 private:
  friend class byte_set;
  byte_matches(const detail::byte_class& c, std::string_view text) noexcept
      : class_(c), text_(text) {
    first_ = text_.empty() ? npos : detail::next_in(text_, 0, class_, pending_, base_);
  }

  detail::byte_class class_;
  std::string_view text_;
  std::size_t first_ = npos;
  std::uint64_t pending_ = 0;
  std::size_t base_ = 0;
};

inline byte_matches byte_set::all(std::string_view text) const noexcept { return {in_, text}; }

// The offset of the first byte of `set` in `text` at `from` or later, or
// npos: text.find_first_of(set, from). The empty set, or a `from` at or past
// the end, gives npos. For many searches with one set, a byte_set reads the
// set once.
//   find_first_of("nom;ville", ",;") == 3
[[nodiscard]] TROUVE_INLINE std::size_t find_first_of(std::string_view text, std::string_view set,
                                                      std::size_t from = 0) noexcept {
  if (from >= text.size() || set.empty()) return npos;
  if (set.size() == 1) {
    const void* seen = std::memchr(text.data() + from, set[0], text.size() - from);
    return seen == nullptr ? npos
                           : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
  }
  if (set.size() <= 3 && text.size() - from >= detail::tiny_set_positions) {
    // Two or three bytes, the usual delimiters: the first look of a
    // byte_set, inline, without a branch.
    std::uint32_t found = 0;
    if constexpr (std::endian::native == std::endian::little) {
      unsigned char bytes[3] = {};
      std::memcpy(bytes, set.data(), set.size());
      found = detail::first_of_bytes(text.data() + from, bytes, static_cast<unsigned>(set.size()));
    } else {
      for (std::size_t k = 0; k < detail::tiny_set_positions; ++k) {
        const char byte = text[from + k];
        found |= static_cast<std::uint32_t>(byte == set[0] || byte == set[1] ||
                                            byte == set[set.size() - 1])
                 << k;
      }
    }
    if (found != 0) return from + static_cast<std::size_t>(std::countr_zero(found));
    from += detail::tiny_set_positions;
    if (from == text.size()) return npos;
  }
  return detail::find_first_of(text, set, from, false);
}

// The offset of the last byte of `set` in `text` at `pos` or before, or
// npos: text.find_last_of(set, pos). A `pos` past the end means the last
// byte; an empty text or the empty set gives npos.
[[nodiscard]] TROUVE_INLINE std::size_t find_last_of(std::string_view text, std::string_view set,
                                                     std::size_t pos = npos) noexcept {
  if (text.empty() || set.empty()) return npos;
  return detail::find_last_of(text, set, pos, false);
}

// The offset of the first byte not in `set` at `from` or later, or npos:
// text.find_first_not_of(set, from). With the empty set, `from` itself when
// it is inside the text.
//   find_first_not_of(" \t mot", " \t") == 3
[[nodiscard]] TROUVE_INLINE std::size_t find_first_not_of(std::string_view text,
                                                          std::string_view set,
                                                          std::size_t from = 0) noexcept {
  if (from >= text.size()) return npos;
  if (set.empty()) return from;
  return detail::find_first_of(text, set, from, true);
}

// The offset of the last byte not in `set` at `pos` or before, or npos:
// text.find_last_not_of(set, pos). A `pos` past the end means the last
// byte; with the empty set, that byte itself.
[[nodiscard]] TROUVE_INLINE std::size_t find_last_not_of(std::string_view text,
                                                         std::string_view set,
                                                         std::size_t pos = npos) noexcept {
  if (text.empty()) return npos;
  if (set.empty()) return std::min(pos, text.size() - 1);
  return detail::find_last_of(text, set, pos, true);
}

}  // namespace trouve
