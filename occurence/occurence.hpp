// occurence: the exam module. Search and replacement with the text first, a
// refusal text instead of errors, four error kinds for size and file troubles,
// and the framed menu of the program `test`.
//
// Texts are bytes and positions count from 1, as in common/text.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/console.hpp"
#include "common/error.hpp"
#include "common/text.hpp"

namespace occurence {

// Offered to callers; no operation of this module raises them.
COMMON_ERROR_KIND(taille_max_error, "OCCURENCE.TAILLE_MAX_ERROR");  // a maximum size is exceeded
COMMON_ERROR_KIND(file_open_error, "OCCURENCE.FILE_OPEN_ERROR");    // a file cannot be opened
COMMON_ERROR_KIND(file_read_error, "OCCURENCE.FILE_READ_ERROR");    // a file cannot be read
COMMON_ERROR_KIND(file_write_error, "OCCURENCE.FILE_WRITE_ERROR");  // a file cannot be written

// What remplacement answers when it cannot replace.
inline constexpr std::string_view refus = "remplacement impossible";

// Returns the position in `chaine` where the first occurrence of `motif`
// begins, or 0. The text comes first here, unlike chaines::indice_de.
//   indice_de("voiture", "tu") == 4
// Throws common::pattern_error when `motif` is empty.
[[nodiscard]] std::size_t indice_de(std::string_view chaine, std::string_view motif);

// Returns `chaine` with `par` written over it from the first occurrence of
// `motif` on, or `refus` when `motif` does not occur. `par` may be shorter
// or longer than `motif`: the bytes of `chaine` from the occurrence plus
// par.size() on are kept, and a longer `par` runs past the end.
//   remplacement("voiture", "tu", "bi") == "voibire"
//   remplacement("voiture", "tu", "b") == "voibure"
//   remplacement("voiture", "re", "xyz") == "voituxyz"
//   remplacement("bazooka", "tu", "bi") == refus
// Throws common::pattern_error when `motif` is empty. A result other than
// `refus` is always a replacement; a result equal to `refus` is a refusal
// or a replacement that happens to spell it, which a caller cannot tell
// apart from the result alone:
//   remplacement("remplacement impossiblx", "x", "e") == refus   (replaced)
// A caller that must know checks indice_de(chaine, motif) != 0 first.
[[nodiscard]] std::string remplacement(std::string_view chaine, std::string_view motif,
                                       std::string_view par);

// Writes the framed menu titled with the exam's name (six lines of 65 bytes
// and an empty line), then `numero` in a field of 11 and `texte`, with no
// line end after them.
void menu(common::console& con, int numero, std::string_view texte);

}  // namespace occurence
