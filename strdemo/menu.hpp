// The screens of strdemo and the dialogue that obtains the user's choice.
#pragma once

#include <cstddef>

#include "common/console.hpp"

namespace strdemo {

// The menu entries; an entry's number is its place here, from 1 to 4.
enum class t_menu { RECHERCHER, REMPLACER_1, REMPLACER_2, QUITTER };

// Writes the entry's name in upper case, left-aligned and followed by blanks
// up to `width`; a name at least `width` long is written whole.
void es_menu(common::console& con, t_menu entry, std::size_t width);

// Writes the start banner: five lines.
void presentation(common::console& con);

// Writes the menu block: ten lines, the entries numbered 1 to 4.
void afficher(common::console& con);

// Writes the menu and the prompt, then reads numbers until one lies in 1 to
// 4. A wrong entry discards the rest of its line and gets " Saisie
// incorrecte" and a fresh prompt, without the menu. On a valid number it
// writes two line ends, discards the rest of the line and returns the entry.
// Throws common::end_of_input when the input ends first (even right after a
// valid number with no line end), and lets every other error through.
[[nodiscard]] t_menu menu(common::console& con);

}  // namespace strdemo
