/*
 * Writes the framed fatal-error line on stderr, then ends through fatal_exit, so an installed
 * fatal handler runs first.
 */
#include "erreur.h"

#include <cstdio>

extern "C" void ERREUR(const char *message, const char *detail) {
  std::fprintf(stderr, "ERREUR : %s %s\n", message, detail ? detail : "");
  fatal_exit();
}

extern "C" void ERREURd(const char *message, int number) {
  std::fprintf(stderr, "ERREUR : %s %d\n", message, number);
  fatal_exit();
}
