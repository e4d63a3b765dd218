// Reading the two compiled models and preparing them for the search, with
// errors returned rather than reported: init_slu reports them and ends the
// process; the embedding library hands them to its caller.
#ifndef ENGINE_MODEL_FILE_H
#define ENGINE_MODEL_FILE_H

#include <memory>

#include "failure.h"
#include "lattice_search.h"
#include "openfst.h"

namespace slu::internal::engine {

// Reads an OpenFst binary model of the standard arc type, whatever its FST
// type, as a vector FST. Every length and count of the file (the header's,
// the symbol tables', a vector FST's arcs per state) is checked against the
// bytes that follow it before OpenFst trusts it, and the model is checked
// arc by arc.
// Returns false with "can't open:" or "not an OpenFst model:" and the file
// name.
bool read_model(const char *filename, std::unique_ptr<fst::StdVectorFst> *model, Failure *failure);

// Reads the model and the cleaning transducer (in this order) and prepares
// *search from them; *model and *clean keep the transducers as read.
// Returns false with read_model's failures, or "not a usable model:" and
// "<file> (<reason>)" when SearchModel::prepare refuses one.
bool read_models(const char *model_file, const char *clean_file,
                 std::unique_ptr<fst::StdVectorFst> *model,
                 std::unique_ptr<fst::StdVectorFst> *clean, SearchModel *search, Failure *failure);

}  // namespace slu::internal::engine

#endif  // ENGINE_MODEL_FILE_H
