/*
 * Draws a four-entry text menu and turns the number typed into an entry. The dialogue prints the
 * menu once, then loops on reading alone until a number is in range.
 */
#include "strdemo/menu.hpp"

#include <array>
#include <string>
#include <string_view>

namespace strdemo {

namespace {

// Must keep the order of the enumerators: afficher prints a number taken from the enumerator's
// value, while menu picks by index here, so 2 means REMPLACER_1 in both.
constexpr std::array<t_menu, 4> entries{t_menu::RECHERCHER, t_menu::REMPLACER_1,
                                        t_menu::REMPLACER_2, t_menu::QUITTER};

constexpr std::string_view name(t_menu entry) {
  switch (entry) {
    case t_menu::RECHERCHER: return "RECHERCHER";
    case t_menu::REMPLACER_1: return "REMPLACER_1";
    case t_menu::REMPLACER_2: return "REMPLACER_2";
    case t_menu::QUITTER: return "QUITTER";
  }
  return "";
}

constexpr int number(t_menu entry) { return static_cast<int>(entry) + 1; }

}  // namespace

void es_menu(common::console& con, t_menu entry, std::size_t width) {
  const std::string_view label = name(entry);
  con.put(label);
  // The test keeps the unsigned subtraction from wrapping; at width 11, QUITTER gets 4 blanks and
  // REMPLACER_1 none.
  if (label.size() < width) con.put(std::string(width - label.size(), ' '));
}

void presentation(common::console& con) {
  const std::string stars(64, '*');
  const std::string blank_row = '*' + std::string(62, ' ') + '*';
  con.put_line(stars);
  con.put_line(blank_row);
  // The escape is a single byte, which keeps this row at 64 bytes like the stars.
  con.put_line("* Programme qui permet de manipuler des chaines de caract\xE8res  *");
  con.put_line(blank_row);
  con.put_line(stars);
}

void afficher(common::console& con) {
  con.new_line();
  con.put_line("    ******* Quelle operation desirez vous effectuer *******");
  con.new_line();
  for (const t_menu entry : entries) {
    con.put("       ");
    es_menu(con, entry, 11);
    con.put(" -------------------------------  ");
    con.put_line(std::to_string(number(entry)));
  }
  con.new_line();
  con.put_line("    " + std::string(56, '*'));
  con.new_line();
}

t_menu menu(common::console& con) {
  afficher(con);
  con.put(" Saisir votre Choix : ");
  for (;;) {
    // (No integer at all is as wrong as a number out of range.)
    const int choice = con.try_read_int().value_or(0);
    if (choice >= 1 && choice <= 4) {
      con.new_line(2);
      con.skip_line();
      return entries[static_cast<std::size_t>(choice - 1)];
    }
    // Drops what is left of the refused line, so the retry starts on new input.
    con.skip_line();
    con.new_line();
    con.put_line(" Saisie incorrecte");
    con.put(" Veuillez entrez une nouvelle valeur: ");
  }
}

}  // namespace strdemo
