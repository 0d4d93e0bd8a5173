// trouve's replacements: every occurrence of a pattern overwritten by a
// replacement, into a new string. A header of its own because it needs
// <string>, which trouve.hpp does without; it includes trouve.hpp. (<string>
// alone parses in some 2.4 times the time of <string_view>, but on top of
// trouve.hpp it adds 1 to 3 %, g++ 12 and clang 14.)
#pragma once

#include <string>
#include <string_view>

#include "trouve/trouve.hpp"

namespace trouve {

// `text` with every occurrence of `pattern` that finder::all would give
// (non-overlapping, left to right) replaced by `replacement`, under the
// folding `f`, in one pass: what a replacement writes is never searched
// again. The empty pattern puts the replacement before every byte and after
// the last, as Python's str.replace does. Where the replacement is no
// longer than the pattern the string is sized once, for the text; else it
// grows geometrically, as std::string's append does.
//   replace_all("voiture", "tu", "TU") == "voiTUre"
//   replace_all("aaaa", "aa", "b") == "bb"
//   replace_all("ab", "", "-") == "-a-b-"
//   replace_all("Voir et revoir", "VOIR", "lire", fold::ascii) == "lire et relire"
// Throws what std::string throws (std::bad_alloc, std::length_error).
[[nodiscard]] TROUVE_API std::string replace_all(std::string_view text, std::string_view pattern,
                                                 std::string_view replacement, fold f = fold::none);

// The same, appended to `out` (which keeps what it held); nothing is
// allocated where `out` has the room.
TROUVE_API void replace_all(std::string_view text, std::string_view pattern,
                            std::string_view replacement, std::string& out, fold f = fold::none);

// The same with a pattern prepared once, under its folding.
//   replace_all(trouve::finder("tu"), "tutu", "x") == "xx"
[[nodiscard]] TROUVE_API std::string replace_all(const finder& pattern, std::string_view text,
                                                 std::string_view replacement);
TROUVE_API void replace_all(const finder& pattern, std::string_view text,
                            std::string_view replacement, std::string& out);

}  // namespace trouve
