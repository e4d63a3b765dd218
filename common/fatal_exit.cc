#include <cstdlib>

#include "erreur.h"

// Exit status of every fatal error.
static constexpr int kFatalStatus = 1;

extern "C" void fatal_exit(void) { std::exit(kFatalStatus); }
