// chaines: search and replacement of a pattern in a text, with the pattern
// first and the text last.
//
// Texts are bytes and positions count from 1, as in common/text.hpp. Nothing
// here keeps state or writes to the console; refusals are error kinds that
// the caller turns into words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/text.hpp"

namespace chaines {

// The pattern does not occur in the text.
COMMON_ERROR_KIND(pas_occ, "CHAINES.PAS_OCC");
// The pattern and the replacement differ in length.
COMMON_ERROR_KIND(longueur_diff, "CHAINES.LONGUEUR_DIFF");

// Returns the position in `Dans` where the first occurrence of `De` begins,
// or 0 when `De` does not occur (a `De` longer than `Dans` included).
//   indice_de("tu", "voiture") == 4
// Throws common::pattern_error when `De` is empty.
[[nodiscard]] std::size_t indice_de(std::string_view De, std::string_view Dans);

// Returns `Dans` with its first occurrence of `De` overwritten by `Par`, which
// must be as long as `De`; the result is as long as `Dans`.
//   remplacement("tu", "bi", "voiture") == "voibire"
// Checks, in this order: an empty `De` throws common::pattern_error; a `De`
// that does not occur throws pas_occ; a `Par` of another length than `De`
// throws longueur_diff. So a call that fails both of the last two reports
// pas_occ.
[[nodiscard]] std::string remplacement(std::string_view De, std::string_view Par,
                                       std::string_view Dans);

}  // namespace chaines
