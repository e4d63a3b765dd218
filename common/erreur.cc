#include "erreur.h"

#include <cstdio>
#include <cstdlib>

// Exit status of every fatal error.
static constexpr int kFatalStatus = 1;

extern "C" void ERREUR(const char *message, const char *detail) {
  std::fprintf(stderr, "ERREUR : %s %s\n", message, detail ? detail : "");
  std::exit(kFatalStatus);
}

extern "C" void ERREURd(const char *message, int number) {
  std::fprintf(stderr, "ERREUR : %s %d\n", message, number);
  std::exit(kFatalStatus);
}
