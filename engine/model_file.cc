#include "model_file.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

namespace slu::internal::engine {

namespace {

using fst::StdVectorFst;

// First four bytes of every OpenFst binary FST file.
constexpr std::int32_t kFstMagicNumber = 2125659606;

// The bytes of `in` after its position.
std::int64_t bytes_left(std::istream &in, std::int64_t file_size) {
  const std::int64_t at = in.tellg();
  return at < 0 ? 0 : file_size - at;
}

template <class T>
bool read_value(std::istream &in, T *value) {
  return static_cast<bool>(in.read(reinterpret_cast<char *>(value), sizeof *value));
}

// Skips a string as OpenFst writes it (its length, then its bytes) if the
// file holds all of it.
bool skip_string(std::istream &in, std::int64_t file_size) {
  std::int32_t length = 0;
  if (!read_value(in, &length) || length < 0 || length > bytes_left(in, file_size)) return false;
  in.seekg(length, std::ios::cur);
  return true;
}

// Skips a symbol table in OpenFst's binary format (magic number, name,
// next key, size, then each symbol and its key) if the file holds it.
bool skip_symbol_table(std::istream &in, std::int64_t file_size) {
  std::int32_t magic = 0;
  std::int64_t next_key = 0, size = 0;
  if (!read_value(in, &magic) || !skip_string(in, file_size) || !read_value(in, &next_key) ||
      !read_value(in, &size))
    return false;
  // Each symbol takes at least its length and its key.
  constexpr std::int64_t kLeastSymbolBytes = sizeof(std::int32_t) + sizeof(std::int64_t);
  if (size < 0 || size > bytes_left(in, file_size) / kLeastSymbolBytes) return false;
  for (std::int64_t i = 0; i < size; ++i) {
    std::int64_t key = 0;
    if (!skip_string(in, file_size) || !read_value(in, &key)) return false;
  }
  return true;
}

// Whether every state of a vector FST's body (after its header and symbol
// tables: the final weight, the number of arcs, the arcs) announces no
// more arcs than the file holds. A body cut short is left to OpenFst's
// reader, which refuses it.
bool plausible_vector_states(std::istream &in, std::int64_t num_states, std::int64_t file_size) {
  constexpr std::int64_t kArcBytes = 3 * sizeof(std::int32_t) + sizeof(float);
  for (std::int64_t s = 0; num_states == fst::kNoStateId || s < num_states; ++s) {
    float final_weight = 0;
    std::int64_t arcs = 0;
    if (!read_value(in, &final_weight) || !read_value(in, &arcs)) return true;
    if (arcs < 0 || arcs > bytes_left(in, file_size) / kArcBytes) return false;
    in.seekg(arcs * kArcBytes, std::ios::cur);
  }
  return true;
}

// Whether the OpenFst file in `in` (positioned after its magic number)
// announces no more than it can hold: OpenFst's reader trusts the lengths
// and counts it finds in it, and a damaged or foreign file would make it
// reserve or build gigabytes. Checked: the header's texts and counts, the
// symbol tables, and a vector FST's arcs state by state.
bool plausible_contents(std::istream &in, const char *filename, std::int64_t file_size) {
  for (int text = 0; text < 2; ++text) {  // the FST type, then the arc type
    std::int32_t length = 0;
    in.read(reinterpret_cast<char *>(&length), sizeof length);
    if (!in || length < 0 || length > file_size) return false;
    in.seekg(length, std::ios::cur);
  }
  in.seekg(0);
  fst::FstHeader header;
  if (!header.Read(in, filename)) return false;
  // Only a vector FST may leave its counts unknown (-1).
  const bool vector = header.FstType() == "vector";
  const std::int64_t least = vector ? -1 : 0;
  for (const std::int64_t count : {header.NumStates(), header.NumArcs()}) {
    if (count < least || count > file_size) return false;
  }
  for (const std::int32_t table : {fst::FstHeader::HAS_ISYMBOLS, fst::FstHeader::HAS_OSYMBOLS}) {
    if ((header.GetFlags() & table) && !skip_symbol_table(in, file_size)) return false;
  }
  return !vector || plausible_vector_states(in, header.NumStates(), file_size);
}

// Whether every arc of `model` leads to one of its states with labels that
// are symbol numbers, and every weight is a cost: a damaged file could
// otherwise send every later operation outside the model. The properties
// stored in the file are not trusted either: they are reset to unknown, so
// that OpenFst works out any it needs from the arcs themselves.
bool well_formed(StdVectorFst &model) {
  using StateId = fst::StdArc::StateId;
  const StateId states = model.NumStates();
  if (model.Start() != fst::kNoStateId && (model.Start() < 0 || model.Start() >= states))
    return false;
  for (StateId s = 0; s < states; ++s) {
    if (!model.Final(s).Member()) return false;
    for (fst::ArcIterator<StdVectorFst> it(model, s); !it.Done(); it.Next()) {
      const fst::StdArc &arc = it.Value();
      if (arc.ilabel < 0 || arc.olabel < 0 || arc.nextstate < 0 || arc.nextstate >= states ||
          !arc.weight.Member())
        return false;
    }
  }
  model.SetProperties(0, fst::kTrinaryProperties);
  return true;
}

}  // namespace

bool read_model(const char *filename, std::unique_ptr<StdVectorFst> *out, Failure *failure) {
  std::ifstream in(filename, std::ios::binary);
  if (!in) return failed(failure, "can't open:", filename);
  std::int32_t magic = 0;
  in.read(reinterpret_cast<char *>(&magic), sizeof magic);
  if (!in || magic != kFstMagicNumber) return failed(failure, "not an OpenFst model:", filename);
  in.seekg(0, std::ios::end);
  const std::int64_t file_size = in.tellg();
  in.seekg(sizeof magic);
  if (!plausible_contents(in, filename, file_size))
    return failed(failure, "not an OpenFst model:", filename);
  in.clear();
  in.seekg(0);
  std::unique_ptr<fst::StdFst> model;
  try {
    model.reset(fst::StdFst::Read(in, fst::FstReadOptions(filename)));
  } catch (const std::exception &) {  // memory that can't be had
    model.reset();
  }
  if (!model) return failed(failure, "not an OpenFst model:", filename);
  // A vector model is kept as read; a model of another type is copied.
  std::unique_ptr<StdVectorFst> vector_model;
  if (auto *as_vector = dynamic_cast<StdVectorFst *>(model.get())) {
    model.release();
    vector_model.reset(as_vector);
  } else {
    vector_model = std::make_unique<StdVectorFst>(*model);
  }
  if (!well_formed(*vector_model)) return failed(failure, "not an OpenFst model:", filename);
  *out = std::move(vector_model);
  return true;
}

bool read_models(const char *model_file, const char *clean_file,
                 std::unique_ptr<StdVectorFst> *model, std::unique_ptr<StdVectorFst> *clean,
                 SearchModel *search, Failure *failure) {
  if (!read_model(model_file, model, failure) || !read_model(clean_file, clean, failure))
    return false;
  UnusableModel why;
  if (!SearchModel::prepare(**model, **clean, search, &why)) {
    return failed(failure, "not a usable model:",
                  std::string(why.cleaning ? clean_file : model_file) + " (" + why.reason + ")");
  }
  return true;
}

}  // namespace slu::internal::engine
