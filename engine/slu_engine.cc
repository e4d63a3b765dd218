// The SLU engine libquiro_slu.so: init_slu, run_slu and free_slu.
//
// The engine carries no lexicon code of its own: load_lexicon, word2code,
// code2word, ... are the runner's, found in its dynamic symbol table when
// the library is loaded.
#include "slu_engine.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "action_table.h"
#include "erreur.h"
#include "failure.h"
#include "text_scan.h"
#include "understand.h"
#include "zeb_liblex.h"

namespace {

using fst::StdVectorFst;

// First four bytes of every OpenFst binary FST file.
constexpr std::int32_t kFstMagicNumber = 2125659606;

// Whether the header of the OpenFst file in `in` (positioned after its magic
// number) announces no more than the file can hold: OpenFst's reader trusts
// the lengths and counts it finds there, and a damaged or foreign header
// would make it reserve or build gigabytes.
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
  return header.NumStates() <= file_size && header.NumArcs() <= file_size;
}

// Whether every arc of `model` leads to one of its states with labels that
// are symbol numbers, and every weight is a cost: a damaged file could
// otherwise send every later operation outside the model. The properties
// stored in the file are not trusted either: they are reset to unknown, but
// for the input-label order, which is checked here on the way.
bool well_formed(StdVectorFst &model) {
  using StateId = fst::StdArc::StateId;
  const StateId states = model.NumStates();
  if (model.Start() != fst::kNoStateId && (model.Start() < 0 || model.Start() >= states))
    return false;
  bool ilabel_sorted = true;
  for (StateId s = 0; s < states; ++s) {
    if (!model.Final(s).Member()) return false;
    fst::StdArc::Label previous = 0;
    for (fst::ArcIterator<StdVectorFst> it(model, s); !it.Done(); it.Next()) {
      const fst::StdArc &arc = it.Value();
      if (arc.ilabel < 0 || arc.olabel < 0 || arc.nextstate < 0 || arc.nextstate >= states ||
          !arc.weight.Member())
        return false;
      if (arc.ilabel < previous) ilabel_sorted = false;
      previous = arc.ilabel;
    }
  }
  model.SetProperties(ilabel_sorted ? fst::kILabelSorted : fst::kNotILabelSorted,
                      fst::kTrinaryProperties);
  return true;
}

// Reads an OpenFst binary model of the standard arc type, whatever its FST
// type; a file that can't be opened or holds no such model ends the process.
StdVectorFst *read_model(const char *filename) {
  std::ifstream in(filename, std::ios::binary);
  if (!in) ERREUR("can't open:", filename);
  std::int32_t magic = 0;
  in.read(reinterpret_cast<char *>(&magic), sizeof magic);
  if (!in || magic != kFstMagicNumber) ERREUR("not an OpenFst model:", filename);
  in.seekg(0, std::ios::end);
  const std::int64_t file_size = in.tellg();
  in.seekg(sizeof magic);
  if (!plausible_header(in, filename, file_size)) ERREUR("not an OpenFst model:", filename);
  in.clear();
  in.seekg(0);
  std::unique_ptr<fst::StdFst> model;
  try {
    model.reset(fst::StdFst::Read(in, fst::FstReadOptions(filename)));
  } catch (const std::exception &) {  // a count inside the file beyond memory
    model.reset();
  }
  if (!model) ERREUR("not an OpenFst model:", filename);
  // A vector model is kept as read; a model of another type is copied.
  std::unique_ptr<StdVectorFst> vector_model;
  if (auto *as_vector = dynamic_cast<StdVectorFst *>(model.get())) {
    model.release();
    vector_model.reset(as_vector);
  } else {
    vector_model = std::make_unique<StdVectorFst>(*model);
  }
  if (!well_formed(*vector_model)) ERREUR("not an OpenFst model:", filename);
  return vector_model.release();
}

// Reads the action table into a new lexicon of the registry.
int load_action_table(const char *filename) {
  std::vector<slu::ActionEntry> entries;
  slu::Failure failure;
  if (!slu::read_action_table(filename, &entries, &failure)) slu::report_failure(failure);
  const int lexid = new_lexicon();
  for (const slu::ActionEntry &entry : entries) add_word_lexicon(lexid, entry.text.c_str(), entry.code);
  lexicon_sort_code(lexid);
  return lexid;
}

// The text of an action in the action table; its number when the table has
// no such code.
std::string action_text(int lexidaction, int label) {
  char *text = nullptr;
  return code2word(lexidaction, label, &text) ? std::string(text) : std::to_string(label);
}

void append_analysis(int number, const quiro::Analysis &analysis,
                     const quiro::CleanInput &input, int lexidaction, std::string &out) {
  char header[64];
  std::snprintf(header, sizeof header, "# analysis %d cost %g\n", number,
                static_cast<double>(analysis.cost));
  out += header;
  for (const quiro::ActionLine &action : analysis.actions) {
    out += action_text(lexidaction, action.label);
    out += '\t';
    out += quiro::action_words(action, input);
    out += '\n';
  }
}

// The handle that init_slu makes: the fields of slu_t, owned as
// slu_engine.h says, and the two models prepared for the search. Whatever
// init_slu has set when it stops is released with the handle.
struct EngineHandle : slu_t {
  EngineHandle() : slu_t{-1, -1, nullptr, nullptr, nullptr, nullptr} {}
  EngineHandle(const EngineHandle &) = delete;
  EngineHandle &operator=(const EngineHandle &) = delete;
  ~EngineHandle() {
    delete fstModel;
    delete fstClean;
    delete actions;
    delete words;
    if (lexidword >= 0) delete_lexicon(lexidword);
    if (lexidaction >= 0) delete_lexicon(lexidaction);
  }

  quiro::SearchModel search;
};

}  // namespace

extern "C" slu_t *init_slu(const char *word_file, const char *action_file,
                           const char *model_file, const char *clean_file) {
  auto handle = std::make_unique<EngineHandle>();
  handle->lexidword = load_lexicon(word_file);
  handle->lexidaction = load_action_table(action_file);
  handle->fstModel = read_model(model_file);
  handle->fstClean = read_model(clean_file);
  quiro::UnusableModel why;
  if (!quiro::SearchModel::prepare(*handle->fstModel, *handle->fstClean, &handle->search, &why)) {
    const std::string detail =
        std::string(why.cleaning ? clean_file : model_file) + " (" + why.reason + ")";
    ERREUR("not a usable model:", detail.c_str());
  }
  handle->actions = new std::vector<std::string>;
  handle->words = new std::vector<std::string>;
  return handle.release();
}

extern "C" int run_slu(slu_t *slu, char **words, int nb, int prevn, const char *prevword) {
  std::vector<std::string> all =
      prevword ? slu::split_words(prevword, slu::kBlankSeparators) : std::vector<std::string>{};
  all.reserve(all.size() + (nb > 0 ? nb : 0));
  for (int i = 0; i < nb; ++i) all.emplace_back(words[i]);

  const int lexidword = slu->lexidword;
  const quiro::CleanInput input = quiro::clean_input(std::move(all), [lexidword](const std::string &w) {
    int code = -1;
    return word2code(lexidword, w.c_str(), &code) ? code : -1;
  });
  const quiro::Understanding result =
      quiro::understand(static_cast<EngineHandle *>(slu)->search, input, prevn);
  const std::vector<quiro::Analysis> &analyses = result.analyses;

  std::string out;
  if (analyses.empty()) out = "# no analysis\n";
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    append_analysis(static_cast<int>(i) + 1, analyses[i], input, slu->lexidaction, out);
  }
  if (result.budget_reached) {
    char line[96];
    std::snprintf(line, sizeof line, "# %zu of %d analyses: search budget reached\n",
                  analyses.size(), result.asked);
    out += line;
  }
  // An analysis that can't be written (a full disk, a closed pipe) ends the
  // run rather than a status 0 after a lost output.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
      std::fflush(stdout) != 0)
    ERREUR("can't write in:", "stdout");

  *slu->words = input.words;
  slu->actions->clear();
  if (!analyses.empty()) {
    for (const quiro::ActionLine &action : analyses.front().actions)
      slu->actions->push_back(action_text(slu->lexidaction, action.label));
  }
  return static_cast<int>(analyses.size());
}

extern "C" void free_slu(slu_t *slu) { delete static_cast<EngineHandle *>(slu); }
