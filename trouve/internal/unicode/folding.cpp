// A code point's full case folding: ASCII by its own rule; the blocks of
// Latin, Greek and Cyrillic (below U+0530) by a table of their own, made
// from the generated one the first time it is needed; every other code
// point by a binary search of the generated table.
#include "trouve/internal/unicode/folding.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace trouve::internal::unicode {

namespace {

// Below this, a code point's folding is looked up directly. The blocks of
// the scripts that Europe writes (Latin to Latin Extended-B, IPA, Greek,
// Cyrillic and its supplement); a binary search of the 1,530 entries takes
// eleven steps, a cost a code point that the stream and the anchor's
// confirmations paid on every letter of a Cyrillic text.
constexpr char32_t direct_below = 0x530;

// Each code point's single folding, or `several` where it folds to two or
// three (the table has those).
constexpr std::uint16_t several = 0xFFFF;

const std::array<std::uint16_t, direct_below>& direct() {
  static const std::array<std::uint16_t, direct_below> table = [] {
    std::array<std::uint16_t, direct_below> t{};
    for (char32_t c = 0; c < direct_below; ++c) t[c] = static_cast<std::uint16_t>(c);
    for (std::size_t e = 0; e < fold_entry_count; ++e) {
      const fold_entry& entry = fold_entries[e];
      if (entry.from >= direct_below) break;  // sorted
      t[entry.from] = entry.to[1] != 0 ? several : static_cast<std::uint16_t>(entry.to[0]);
    }
    return t;
  }();
  return table;
}

folding searched(char32_t code) noexcept {
  const fold_entry* const end = fold_entries + fold_entry_count;
  const fold_entry* const at = std::lower_bound(
      fold_entries, end, code, [](const fold_entry& e, char32_t c) { return e.from < c; });
  if (at == end || at->from != code) return {{code, 0, 0}, 1};
  const std::size_t size = at->to[2] != 0 ? 3 : at->to[1] != 0 ? 2 : 1;
  return {{at->to[0], at->to[1], at->to[2]}, size};
}

}  // namespace

folding fold(char32_t code) noexcept {
  if (code < 0x80) {
    const char32_t lower = code >= 'A' && code <= 'Z' ? code + 0x20 : code;
    return {{lower, 0, 0}, 1};
  }
  if (code < direct_below) {
    const std::uint16_t to = direct()[code];
    if (to != several) return {{to, 0, 0}, 1};
  }
  return searched(code);
}

}  // namespace trouve::internal::unicode
