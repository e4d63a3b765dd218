#include "model_file.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

namespace quiro {

namespace {

using fst::StdVectorFst;

// First four bytes of every OpenFst binary FST file.
constexpr std::int32_t kFstMagicNumber = 2125659606;

// First four bytes of a symbol table in an OpenFst binary file.
constexpr std::int32_t kSymbolTableMagicNumber = 2125658996;

// Whether the symbol table that starts at the position of `in` holds no
// more than the file can: OpenFst's reader takes each text's length as it
// finds it and reads that many bytes one by one, even past the file's end.
// Leaves `in` after the table.
bool plausible_symbols(std::istream &in, std::int64_t file_size) {
  std::int32_t magic = 0;
  in.read(reinterpret_cast<char *>(&magic), sizeof magic);
  if (!in || magic != kSymbolTableMagicNumber) return false;
  const auto skip_text = [&in, file_size] {
    std::int32_t length = 0;
    in.read(reinterpret_cast<char *>(&length), sizeof length);
    if (!in || length < 0 || length > file_size - in.tellg()) return false;
    in.seekg(length, std::ios::cur);
    return static_cast<bool>(in);
  };
  if (!skip_text()) return false;  // the table's name
  std::int64_t available_key = 0, size = 0;
  in.read(reinterpret_cast<char *>(&available_key), sizeof available_key);
  in.read(reinterpret_cast<char *>(&size), sizeof size);
  // Each symbol takes at least its length and its number.
  constexpr std::int64_t kLeastSymbolBytes = sizeof(std::int32_t) + sizeof(std::int64_t);
  if (!in || size < 0 || size > (file_size - in.tellg()) / kLeastSymbolBytes) return false;
  for (std::int64_t i = 0; i < size; ++i) {
    if (!skip_text()) return false;
    in.seekg(sizeof(std::int64_t), std::ios::cur);
  }
  return in && in.tellg() <= file_size;
}

// Whether the header of the OpenFst file in `in` (positioned after its magic
// number), and the symbol tables that follow it, announce no more than the
// file can hold: OpenFst's reader trusts the lengths and counts it finds
// there, and a damaged or foreign header would make it reserve or build
// gigabytes.
bool plausible_header(std::istream &in, const char *filename, std::int64_t file_size) {
  for (int text = 0; text < 2; ++text) {  // the FST type, then the arc type
    std::int32_t length = 0;
    in.read(reinterpret_cast<char *>(&length), sizeof length);
    if (!in || length < 0 || length > file_size) return false;
    in.seekg(length, std::ios::cur);
  }
  in.seekg(0);
  fst::FstHeader header;
  if (!header.Read(in, filename)) return false;
  if ((header.GetFlags() & fst::FstHeader::HAS_ISYMBOLS) && !plausible_symbols(in, file_size))
    return false;
  if ((header.GetFlags() & fst::FstHeader::HAS_OSYMBOLS) && !plausible_symbols(in, file_size))
    return false;
  return header.NumStates() <= file_size && header.NumArcs() <= file_size;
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

bool read_model(const char *filename, std::unique_ptr<StdVectorFst> *out,
                slu::Failure *failure) {
  std::ifstream in(filename, std::ios::binary);
  if (!in) return slu::failed(failure, "can't open:", filename);
  std::int32_t magic = 0;
  in.read(reinterpret_cast<char *>(&magic), sizeof magic);
  if (!in || magic != kFstMagicNumber) return slu::failed(failure, "not an OpenFst model:", filename);
  in.seekg(0, std::ios::end);
  const std::int64_t file_size = in.tellg();
  in.seekg(sizeof magic);
  if (!plausible_header(in, filename, file_size)) return slu::failed(failure, "not an OpenFst model:", filename);
  in.clear();
  in.seekg(0);
  std::unique_ptr<fst::StdFst> model;
  try {
    model.reset(fst::StdFst::Read(in, fst::FstReadOptions(filename)));
  } catch (const std::exception &) {  // a count inside the file beyond memory
    model.reset();
  }
  if (!model) return slu::failed(failure, "not an OpenFst model:", filename);
  // A vector model is kept as read; a model of another type is copied.
  std::unique_ptr<StdVectorFst> vector_model;
  if (auto *as_vector = dynamic_cast<StdVectorFst *>(model.get())) {
    model.release();
    vector_model.reset(as_vector);
  } else {
    vector_model = std::make_unique<StdVectorFst>(*model);
  }
  if (!well_formed(*vector_model)) return slu::failed(failure, "not an OpenFst model:", filename);
  *out = std::move(vector_model);
  return true;
}

bool read_models(const char *model_file, const char *clean_file,
                 std::unique_ptr<StdVectorFst> *model, std::unique_ptr<StdVectorFst> *clean,
                 SearchModel *search, slu::Failure *failure) {
  if (!read_model(model_file, model, failure) || !read_model(clean_file, clean, failure))
    return false;
  UnusableModel why;
  if (!SearchModel::prepare(**model, **clean, search, &why)) {
    return slu::failed(failure, "not a usable model:",
                       std::string(why.cleaning ? clean_file : model_file) + " (" + why.reason + ")");
  }
  return true;
}

}  // namespace quiro
