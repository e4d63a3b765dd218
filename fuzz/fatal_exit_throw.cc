// The fuzz build's fatal_exit: an exception that the target catches, so the
// fuzzer goes on after a fatal error of the code under test.
#include "erreur.h"
#include "fuzz_support.h"

extern "C" void fatal_exit(void) { throw fatal_error{}; }
