// Not part of trouve's interface (trouve.hpp is): what its substring
// searches do inline, in the caller, and the library's entries behind them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "trouve/detail/config.hpp"

namespace trouve {

enum class fold : unsigned char;  // trouve.hpp

namespace internal {
struct prepared;
struct automaton;
}  // namespace internal

namespace detail {

// A temporary that owns the bytes a view of it would see (a std::string
// returned by value, say): a class that converts to a view and has a
// destructor to run, passed as an rvalue. A range over it would dangle.
template <class T>
concept owning_temporary =
    !std::is_lvalue_reference_v<T> && std::is_class_v<std::remove_cvref_t<T>> &&
    !std::is_trivially_destructible_v<std::remove_cvref_t<T>> &&
    std::is_convertible_v<T, std::string_view>;

// How common each byte is in ordinary text (prose in English or French,
// Latin-1 or UTF-8, and source code), as a rank: the higher, the more
// common; 0 for the bytes that ordinary text hardly holds. The one table of
// the library's rarity, for the inline look below and for the filter of the
// search (its rarest bytes) and the tables of byte sets (their common rows).
struct rank_table {
  unsigned char of[256];
};
inline constexpr rank_table commonness_ranks = [] {
  constexpr std::string_view most_common_first =
      " easitnroludcmph\ngfbv,.ywkqxjz\xE9'-ESATINROLUDCMPHGFBVYWKQXJZ0123456789"
      "\xE8\xE0\xEA\xE7\xC3()\":;!?/"
      "_=\t\r\xF4\xEE\xFB\xF9\xE2\xEB\xEF\xFC\xA9\xA8\xC9<>[]{}*+#%&@|\\~^$`";
  static_assert(most_common_first.size() < 256);
  rank_table rank{};
  for (std::size_t i = 0; i < most_common_first.size(); ++i) {
    auto& slot = rank.of[static_cast<unsigned char>(most_common_first[i])];
    if (slot == 0) slot = static_cast<unsigned char>(most_common_first.size() - i);
  }
  return rank;
}();

// Bytes less common than 'E' are rare: a capital, a digit, most accented
// letters and punctuation, control bytes. A pattern that starts with one is
// looked for by memchr, inline, before any call into the library.
inline constexpr unsigned rare_below = commonness_ranks.of[static_cast<unsigned char>('E')];

[[nodiscard]] constexpr bool rare(char byte) noexcept {
  return commonness_ranks.of[static_cast<unsigned char>(byte)] < rare_below;
}

// The search itself, as find() below.
[[nodiscard]] TROUVE_API std::size_t find(std::string_view text, std::string_view pattern,
                                          std::size_t from) noexcept;
// The folded search, as find(text, pattern, from, f) below, for f other
// than fold::none.
[[nodiscard]] TROUVE_API std::size_t find(std::string_view text, std::string_view pattern,
                                          std::size_t from, fold f) noexcept;

// What a search does by the size of its text: the one place of the
// thresholds that the header's inline look, the library's short texts, the
// choice of a filter and the choice of a way go by. A text of n bytes with
// n - m + 1 positions for a pattern of m bytes (n >= m) is
enum class text_size : unsigned char {
  // at most tiny_positions positions: searched by a plain loop, here and in
  // the library, as no call pays for itself there;
  TINY,
  // at most 64 positions, fewer than a vector step has: memchr on a byte
  // and a loop (the library's short_text.hpp);
  SHORT,
  // under small_text bytes: a one-shot search's filter is the pattern's ends,
  // as choosing rare bytes costs about as much as scanning a few KiB, and
  // where the filter's first byte is rare, memchr on it beats any scan of
  // ours, the C library's loop having no set-up to pay (both measured on
  // prose of 64 B to 4 KiB with "Zurich");
  SMALL,
  // up to from_memory bytes: scanned in the caches;
  CACHED,
  // from_memory bytes and more: read from memory rather than from the
  // caches (the last level of this project's machines holds 8 to 32 MiB),
  // where a filter's step tests its three bytes without a branch (a branch
  // on the first two, which saves the third's load in the caches, costs far
  // more once the text streams, wherever the two often stand together: "ua"
  // in 14 % of the steps on French prose, 0.5 of memchr's speed with the
  // branch, 0.88 without, on 64 MiB with AVX2), and the AVX-512 way gives
  // way to AVX2's (the library's ways.cpp).
  FROM_MEMORY,
};

inline constexpr std::size_t tiny_positions = 8;
inline constexpr std::size_t small_text = 4096;
inline constexpr std::size_t from_memory = std::size_t{8} << 20;

[[nodiscard]] constexpr text_size size_of(std::size_t n, std::size_t m) noexcept {
  const std::size_t positions = n - m + 1;
  if (positions <= tiny_positions) return text_size::TINY;
  if (positions <= 64) return text_size::SHORT;
  if (n < small_text) return text_size::SMALL;
  if (n < from_memory) return text_size::CACHED;
  return text_size::FROM_MEMORY;
}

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
  if (size_of(text.size() - at, m) == text_size::TINY) {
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

// A counted state of the library (a finder's prepared pattern, a set of
// patterns' automaton): one reference more (null: none), and one less, the
// last of which frees it.
[[nodiscard]] TROUVE_API const internal::prepared* retain(const internal::prepared* p) noexcept;
TROUVE_API void release(const internal::prepared* p) noexcept;
[[nodiscard]] TROUVE_API const internal::automaton* retain(const internal::automaton* p) noexcept;
TROUVE_API void release(const internal::automaton* p) noexcept;

// A counted reference to such a state (made by a finder or a set of
// patterns, shared by its copies and by the ranges of its matches): cheap
// to copy, and never throws.
template <class State>
class shared {
 public:
  shared() noexcept = default;
  // Takes over the first reference to `p`, just made.
  explicit shared(const State* p) noexcept : p_(p) {}
  shared(const shared& other) noexcept : p_(retain(other.p_)) {}
  shared(shared&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  shared& operator=(const shared& other) noexcept {
    if (this != &other) {
      const State* kept = retain(other.p_);
      release(p_);
      p_ = kept;
    }
    return *this;
  }
  shared& operator=(shared&& other) noexcept {
    if (this != &other) {
      release(p_);
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~shared() { release(p_); }

  [[nodiscard]] const State* get() const noexcept { return p_; }

 private:
  const State* p_ = nullptr;
};

using shared_pattern = shared<internal::prepared>;

}  // namespace detail

}  // namespace trouve
