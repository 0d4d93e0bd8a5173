// What strdemo writes, as it stands, for the tests and the fuzzer to compare
// with. A "|" marks a pause, as memory_device::output_with_pauses shows it.
#pragma once

#include <string>

namespace strdemo::testing {

inline const std::string banner =
    std::string(64, '*') + "\n*" + std::string(62, ' ') + "*\n" +
    "* Programme qui permet de manipuler des chaines de caract\xE8res  *\n*" +
    std::string(62, ' ') + "*\n" + std::string(64, '*') + "\n";

inline const std::string menu_block =
    "\n"
    "    ******* Quelle operation desirez vous effectuer *******\n"
    "\n"
    "       RECHERCHER  -------------------------------  1\n"
    "       REMPLACER_1 -------------------------------  2\n"
    "       REMPLACER_2 -------------------------------  3\n"
    "       QUITTER     -------------------------------  4\n"
    "\n"
    "    ********************************************************\n"
    "\n";

inline const std::string prompt = " Saisir votre Choix : ";

// The menu as each cycle begins.
inline const std::string menu = menu_block + prompt;

// A wrong entry's answer.
inline const std::string wrong = "\n Saisie incorrecte\n Veuillez entrez une nouvelle valeur: ";

// What follows a valid choice before the demonstration.
inline const std::string chosen = "\n\n";

inline const std::string search =
    "recherche de 'tu' dans 'voiture'\n"
    "Cette occurence est \xE0 la position  4\n\n\n|"
    "recherche de 'tu' dans 'bazooka'\n"
    "Pas d'occurence \n|";

inline const std::string replace_1 =
    "remplacement de 'tu' dans 'voiture' par 'bi'\n|"
    "voibire\n\n\n|"
    "remplacement de 'tu' dans 'voiture' par 'ci l'heu'\n|"
    "Remplacement impossible : les chaines sont de tailles diff\xE9rentes\n";

inline const std::string replace_2 =
    "remplacement de 'mal' dans 'malheur' par 'bon'\n|"
    "bonheur\n\n\n|"
    "remplacement de 'tu' dans 'bazooka' par 'bi'\n|"
    "Remplacement impossible : la chaine 'De' n'est pas pr\xE9sente dans la chaine 'Dans'\n";

}  // namespace strdemo::testing
