#include "strdemo/demonstration.hpp"

#include <cstddef>
#include <string>
#include <string_view>

#include "chaines/chaines.hpp"
#include "strdemo/menu.hpp"

namespace strdemo {

namespace {

void rechercher(common::console& con) {
  con.put_line("recherche de 'tu' dans 'voiture'");
  const std::size_t voiture = chaines::indice_de("tu", "voiture");
  con.put_line("Cette occurence est \xE0 la position " +
               common::image(static_cast<long long>(voiture)));
  con.new_line(2);
  con.pause();
  con.put_line("recherche de 'tu' dans 'bazooka'");
  if (chaines::indice_de("tu", "bazooka") == 0) con.put_line("Pas d'occurence ");
  con.pause();
  con.skip_line();
}

// One replacement of the show: the pattern, its replacement, the text.
struct essai {
  std::string_view De, Par, Dans;
};

// Writes what is tried, pauses, and writes the result; a refusal leaves as
// the error of chaines.
void montrer(common::console& con, const essai& e) {
  con.put_line("remplacement de '" + std::string(e.De) + "' dans '" + std::string(e.Dans) +
               "' par '" + std::string(e.Par) + "'");
  con.pause();
  con.put_line(chaines::remplacement(e.De, e.Par, e.Dans));
}

// A replacement that works, then one that chaines refuses.
void remplacer(common::console& con, const essai& reussi, const essai& refuse) {
  montrer(con, reussi);
  con.new_line(2);
  con.pause();
  montrer(con, refuse);
}

}  // namespace

void demonstration(common::console& con) {
  presentation(con);
  for (;;) {
    try {
      switch (menu(con)) {
        case t_menu::RECHERCHER: rechercher(con); break;
        case t_menu::REMPLACER_1:
          remplacer(con, {"tu", "bi", "voiture"}, {"tu", "ci l'heu", "voiture"});
          break;
        case t_menu::REMPLACER_2:
          remplacer(con, {"mal", "bon", "malheur"}, {"tu", "bi", "bazooka"});
          break;
        case t_menu::QUITTER: return;
      }
    } catch (const chaines::longueur_diff&) {
      con.put_line("Remplacement impossible : les chaines sont de tailles diff\xE9rentes");
    } catch (const chaines::pas_occ&) {
      con.put_line(
          "Remplacement impossible : la chaine 'De' n'est pas pr\xE9sente dans la chaine 'Dans'");
    }
  }
}

}  // namespace strdemo
