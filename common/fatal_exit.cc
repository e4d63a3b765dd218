#include <cstdlib>

#include "erreur.h"

namespace {

// Exit status of every fatal error.
constexpr int kFatalStatus = 1;

void (*fatal_handler)(void) = nullptr;

}  // namespace

extern "C" void set_fatal_handler(void (*handler)(void)) { fatal_handler = handler; }

extern "C" void fatal_exit(void) {
  if (fatal_handler != nullptr) fatal_handler();
  std::exit(kFatalStatus);
}
