/*
 * Swaps the arguments for common::index, which takes the text first; a replacement is then written
 * over the match it finds.
 */
#include "chaines/chaines.hpp"

namespace chaines {

std::size_t indice_de(std::string_view De, std::string_view Dans) {
  return common::index(Dans, De);
}

std::string remplacement(std::string_view De, std::string_view Par, std::string_view Dans) {
  const std::size_t p = common::index(Dans, De);
  if (p == 0) throw pas_occ();
  if (De.size() != Par.size()) throw longueur_diff();
  return common::overwrite(Dans, p, Par);
}

}  // namespace chaines
