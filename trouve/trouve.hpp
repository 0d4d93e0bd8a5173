// trouve ("finds"): substring search over bytes, linear on every input.
//
// The same answers as std::string_view's find and rfind for every input, so
// the standard is the oracle, at the speed of the machine's vector unit: a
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
//   const trouve::finder word("tu");          // prepared once
//   for (std::size_t at : word.all(text)) ...  // every occurrence
//
// Guarantees, for every entry:
// - Linear: O(n + m) for a text of n bytes and a pattern of m, whatever the
//   bytes, rfind included; a whole iteration of finder::all is O(n + m) in
//   all, however many matches it yields. No entry allocates but the
//   constructor of finder.
// - No read outside the text or the pattern, however they are aligned.
// - Bytes are bytes: an embedded NUL or a byte above 0x7F is an ordinary one;
//   no locale, no case folding.
// - Thread-safe: the free functions and a finder's const members may run on
//   any number of threads at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <ranges>
#include <string_view>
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

// Not part of the interface: what find() below needs inline.
namespace detail {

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
//   std::search(text.begin(), text.end(), tu)   // a searcher for std::search
class TROUVE_API finder {
 public:
  // Prepares `pattern`, any bytes, empty included. O(m) time; throws
  // std::bad_alloc when memory runs out (never for an empty pattern).
  explicit finder(std::string_view pattern);

  finder(const finder&) noexcept = default;
  finder& operator=(const finder&) noexcept = default;
  finder(finder&& other) noexcept
      : state_(std::move(other.state_)),
        pattern_(std::exchange(other.pattern_, {})),
        seek_(std::exchange(other.seek_, 0)) {}
  finder& operator=(finder&& other) noexcept {
    state_ = std::move(other.state_);
    pattern_ = std::exchange(other.pattern_, {});
    seek_ = std::exchange(other.seek_, 0);
    return *this;
  }
  ~finder() = default;

  // The pattern, as the finder's own copy.
  [[nodiscard]] std::string_view pattern() const noexcept { return pattern_; }

  // As trouve::find(text, pattern(), from); inline as that is.
  [[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text,
                                               std::size_t from = 0) const noexcept {
    return detail::find_inline(text, pattern_, from, seek_,
                               [&](std::size_t at) { return find_from(text, at); });
  }

  // As trouve::rfind(text, pattern(), pos).
  [[nodiscard]] std::size_t rfind(std::string_view text, std::size_t pos = npos) const noexcept;

  // The offsets of the non-overlapping occurrences in `text`, left to right:
  // each search starts where the last match ends. With an empty pattern,
  // every offset from 0 to text.size(). A forward range; it keeps the
  // prepared pattern alive (the finder may go first) and refers to `text`,
  // which must outlive it. The first occurrence is found here.
  //   for (std::size_t at : trouve::finder("ab").all("abababa")) ...  // 0, 2, 4
  [[nodiscard]] matches all(std::string_view text) const noexcept;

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

}  // namespace trouve
