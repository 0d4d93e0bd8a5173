// A set of patterns under fold::utf8 (pattern_method::UTF8): each pattern's
// folding searched by its own search (unicode/search.hpp), a window of the
// text at a time, the leftmost match of them all reported, as the pair's
// finders are (set_passes.hpp's finders_each) for any number of patterns.
// Each pattern keeps the first match it found, or how far it has none (its
// frontier); the one whose frontier is furthest behind searches its next
// window, so each byte is given to each pattern's search about once but
// for a window's reach and, after a match, the bytes of a match it
// overlapped: O(k (n + reach)) for k patterns, where the byte sets' one
// pass is O(n). A window is cut from the text where a character may go on
// past it: the units that begin 4 bytes or more before the cut are the
// whole text's, and a match of f folded code points spans at most 4 f
// bytes, so a match found that begins before the window's end, its reach
// before the cut, is the whole text's. Windows begin at 256 bytes and
// double while they hold no match, up to 64 KiB, so that a search that
// stops at its first match (find, a batch of the iterator's) reads for
// each pattern about twice the text up to it and one window.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/unicode/search.hpp"

namespace trouve::internal::several {

inline constexpr std::size_t utf8_first_window = 256;
inline constexpr std::size_t utf8_last_window = std::size_t{64} << 10;
// The sets whose patterns' sides the search keeps on the stack; larger
// ones allocate them, once a search.
inline constexpr std::size_t utf8_sides_on_stack = 64;

template <class Found>
void utf8_each(const automaton& a, std::string_view text, std::size_t from, Found& found,
               pattern_trace* record) {
  const std::size_t n = text.size();
  const std::size_t k = a.count;
  if (record != nullptr) record->methods |= 1U << static_cast<unsigned>(pattern_method::UTF8);
  if (k == 0) return;
  constexpr std::size_t past = npos;  // a frontier past the pattern's last start
  struct side {
    std::size_t next = npos;   // the first start found at the match's end or later, or npos
    std::size_t size = 0;      // that match's size
    std::size_t frontier = 0;  // where next is npos: no start from the match's end to here
    std::size_t window = utf8_first_window;
  };
  std::array<side, utf8_sides_on_stack> on_stack{};
  std::vector<side> on_heap;
  side* s = on_stack.data();
  if (k > on_stack.size()) {
    on_heap.resize(k);
    s = on_heap.data();
  }
  for (std::size_t i = 0; i < k; ++i) s[i].frontier = from;
  const bool first_rule = a.kind == match_kind::leftmost_first;
  std::size_t at = from;  // where the next match may begin
  for (;;) {
    constexpr std::size_t neither = npos;
    std::size_t best = neither;    // the pattern of the leftmost start found
    std::size_t behind = neither;  // the pattern with no start found, the furthest behind
    for (std::size_t i = 0; i < k; ++i) {
      side& x = s[i];
      // A start that the last match overlapped is no start any more.
      if (x.next != npos && x.next < at) x = {npos, 0, at, x.window};
      if (x.next == npos && x.frontier != past && x.frontier < at) x.frontier = at;
      if (x.next != npos) {
        if (best == neither || x.next < s[best].next ||
            (x.next == s[best].next && !first_rule && x.size > s[best].size)) {
          best = i;
        }
      } else if (x.frontier != past && (behind == neither || x.frontier < s[behind].frontier)) {
        behind = i;
      }
    }
    if (best != neither && (behind == neither || s[best].next < s[behind].frontier)) {
      const pattern_match m{best, s[best].next, s[best].size};
      if (!found(m)) return;
      at = m.offset + (m.size == 0 ? 1 : m.size);
      if (at > n) return;
      continue;
    }
    if (behind == neither) return;  // no pattern has a start left
    // The next window of the pattern behind: its starts from its frontier.
    side& x = s[behind];
    const unicode::folded_pattern& p = *a.utf8[behind];
    const std::size_t reach = 4 * p.folded_size() + 4;
    const std::size_t starts_end = n - x.frontier > x.window ? x.frontier + x.window : n + 1;
    const std::size_t cut = n - starts_end + 1 > reach ? starts_end + reach : n;
    const unicode::span got = p.find(text.substr(0, cut), x.frontier);
    if (record != nullptr) record->searched += cut - x.frontier;
    if (got.offset != unicode::no_offset && (cut == n || got.offset < starts_end)) {
      x.next = got.offset;
      x.size = got.size;
    } else {
      x.frontier = cut == n ? past : starts_end;
      if (x.window < utf8_last_window) x.window *= 2;
    }
  }
}

}  // namespace trouve::internal::several
