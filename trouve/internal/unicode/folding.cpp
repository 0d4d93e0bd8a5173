// A code point's full case folding where folding.hpp's direct table does not
// give it: by a binary search of the generated table.
#include "trouve/internal/unicode/folding.hpp"

#include <algorithm>

namespace trouve::internal::unicode {

folding searched_folding(char32_t code) noexcept {
  const fold_entry* const end = fold_entries + fold_entry_count;
  const fold_entry* const at = std::lower_bound(
      fold_entries, end, code, [](const fold_entry& e, char32_t c) { return e.from < c; });
  if (at == end || at->from != code) return {{code, 0, 0}, 1};
  const std::size_t size = at->to[2] != 0 ? 3 : at->to[1] != 0 ? 2 : 1;
  return {{at->to[0], at->to[1], at->to[2]}, size};
}

}  // namespace trouve::internal::unicode
