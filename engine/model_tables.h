// Whether the word and action tables given with a model are the ones it was
// built with. slu_make_model lets the model carry its word table (input
// symbols) and action table (output symbols), and the cleaning transducer
// its word table (both sides); a table that is not the one carried would
// map words or actions to other numbers and give another grammar's answers
// without a complaint. Models that carry no table (made before, or with
// OpenFst's tools) are taken as they are.
#ifndef ENGINE_MODEL_TABLES_H
#define ENGINE_MODEL_TABLES_H

#include <fst/vector-fst.h>

#include "failure.h"

namespace slu::internal::engine {

// A table file and the symbol table a transducer carries agree when they
// hold the same records: the same texts, each with the same number, where
// the file's first record of a text is the one that counts (as the
// lexicon's look-ups find it).
//
// Checks the word table at word_file against the input symbols of model
// and both symbol tables of clean, and the action table at action_file
// against the output symbols of model, each only where the transducer
// carries one. The files are read here (word_file in the forward lexicon
// format, action_file as the action table reader reads it). Returns false
// with "not the word table of <model or clean file>:" and word_file, or
// "not the action table of <model file>:" and action_file, or the readers'
// failures.
bool check_model_tables(const fst::StdVectorFst &model, const char *model_file,
                        const fst::StdVectorFst &clean, const char *clean_file,
                        const char *word_file, const char *action_file, Failure *failure);

}  // namespace slu::internal::engine

#endif  // ENGINE_MODEL_TABLES_H
