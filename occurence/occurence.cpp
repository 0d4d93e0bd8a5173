#include "occurence/occurence.hpp"

#include <string>

namespace occurence {

std::size_t indice_de(std::string_view chaine, std::string_view motif) {
  return common::index(chaine, motif);
}

// Refuses exactly when `motif` does not occur: that is the one case in which
// there is nothing to overwrite (position 0 lies outside `chaine`).
std::string remplacement(std::string_view chaine, std::string_view motif, std::string_view par) {
  const std::size_t p = common::index(chaine, motif);
  if (p == 0) return std::string(refus);
  return common::overwrite(chaine, p, par);
}

namespace {

// `count` characters alternating `first` and `second`, starting with `first`.
std::string alternating(std::size_t count, char first, char second) {
  std::string row(count, first);
  for (std::size_t i = 1; i < count; i += 2) row[i] = second;
  return row;
}

}  // namespace

void menu(common::console& con, int numero, std::string_view texte) {
  const std::string margin(14, ' ');
  const std::string top = margin + alternating(51, '*', '-');
  con.put_line(top);
  con.put_line(margin + "|                   Partiel d'ixo                 |");
  con.put_line(top);
  con.put_line(margin + "|   1. Recherche d'une occurence                  |");
  con.put_line(margin + "*   2. remplacement d'une occurence               *");
  con.put_line(margin + '|' + alternating(49, '*', '-') + '|');
  con.new_line();
  con.put(common::field(numero));
  con.put(texte);
}

}  // namespace occurence
