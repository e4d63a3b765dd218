// Interface between the runner quiro_slu and the SLU engine library
// libquiro_slu.so.
//
// The runner calls init_slu once with the four file names, run_slu once with
// the words it read, then free_slu. The engine keeps its word and action
// lexicons in the lexicon registry that the runner exports (zeb_liblex), and
// its two models as OpenFst transducers.
#ifndef ENGINE_SLU_ENGINE_H
#define ENGINE_SLU_ENGINE_H

#include <string>
#include <vector>

#include <fst/fst-decl.h>

// The engine's handle. The runner only passes the pointer around.
//
// Ownership: the handle owns everything its fields point to, and its two
// lexicons in the registry; init_slu makes it (as part of a larger object of
// the engine's, which also holds the models prepared for the search) and
// only free_slu releases it, all of it at once. A failing init_slu ends the
// process; where a harness turns that report into an exception, what
// init_slu had made is released on the way out, so nothing leaks.
struct slu_t {
  int lexidword;                      // registry id of the word lexicon
  int lexidaction;                    // registry id of the action lexicon
  fst::StdVectorFst *fstModel;        // the understanding model, as read
  fst::StdVectorFst *fstClean;        // the cleaning transducer, as read
  std::vector<std::string> *actions;  // action texts of the last best analysis
  std::vector<std::string> *words;    // words of the last run, prevword first
};

extern "C" {

// Loads the word and action tables and the two models. Never returns null:
// a file that can't be read, or a model that the search can't handle (a
// negative weight, a cycle without cost that reads no word), ends the
// process through ERREUR.
slu_t *init_slu(const char *word_file, const char *action_file,
                const char *model_file, const char *clean_file);

// Understands the nb words of words and writes the analyses on stdout.
// prevn > 1 asks for that many analyses with distinct action sequences (at
// most 1000); prevword, when not null, holds words said just before the
// input. When the search's work budget stops it first, a last line says so.
// Returns the number of analyses written.
int run_slu(slu_t *slu, char **words, int nb, int prevn, const char *prevword);

// Releases the handle and everything the engine allocated for it.
void free_slu(slu_t *slu);

}  // extern "C"

#endif  // ENGINE_SLU_ENGINE_H
