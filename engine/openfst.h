// OpenFst, for the engine's code and whatever embeds it in a shared library.
//
// OpenFst keeps one process-wide state in a function-local static of a
// header template: the registry of FST types by name, which libfst fills and
// StdFst::Read looks up (read_model reads a model of any registered type).
// Compiled with hidden visibility, a library would look in its own copy,
// which nothing fills. So OpenFst's declarations keep default visibility
// here, and each library's version script exports the registry, and nothing
// else of OpenFst, so that one copy serves the whole process.
#ifndef ENGINE_OPENFST_H
#define ENGINE_OPENFST_H

#pragma GCC visibility push(default)
#include <fst/fstlib.h>
#pragma GCC visibility pop

#endif  // ENGINE_OPENFST_H
