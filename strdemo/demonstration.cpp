#include "strdemo/demonstration.hpp"

#include <cstddef>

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

void remplacer_1(common::console& con) {
  con.put_line("remplacement de 'tu' dans 'voiture' par 'bi'");
  con.pause();
  con.put_line(chaines::remplacement("tu", "bi", "voiture"));
  con.new_line(2);
  con.pause();
  con.put_line("remplacement de 'tu' dans 'voiture' par 'ci l'heu'");
  con.pause();
  con.put_line(chaines::remplacement("tu", "ci l'heu", "voiture"));
}

void remplacer_2(common::console& con) {
  con.put_line("remplacement de 'mal' dans 'malheur' par 'bon'");
  con.pause();
  con.put_line(chaines::remplacement("mal", "bon", "malheur"));
  con.new_line(2);
  con.pause();
  con.put_line("remplacement de 'tu' dans 'bazooka' par 'bi'");
  con.pause();
  con.put_line(chaines::remplacement("tu", "bi", "bazooka"));
}

}  // namespace

void demonstration(common::console& con) {
  presentation(con);
  for (;;) {
    try {
      switch (menu(con)) {
        case t_menu::RECHERCHER: rechercher(con); break;
        case t_menu::REMPLACER_1: remplacer_1(con); break;
        case t_menu::REMPLACER_2: remplacer_2(con); break;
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
