// Output files: the checked text file, the lines of transducer files, and
// the two transducers written after the input (cleaning and joker).
#include "grammar_files.h"
#include "slu_compile.h"
#include "slu_constants.h"

namespace slu::internal::compiler {

OutFile::~OutFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool OutFile::open(const std::string &name, Failure *failure) {
  if (!close(failure)) return false;
  name_ = name;
  file_ = std::fopen(name.c_str(), "w");
  if (file_ == nullptr) return failed(failure, "can't write in:", name_);
  return true;
}

bool OutFile::close(Failure *failure) {
  if (file_ == nullptr) return true;
  std::FILE *file = file_;
  file_ = nullptr;
  const bool write_failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || write_failed) return failed(failure, "can't write in:", name_);
  return true;
}

void write_arc(std::FILE *out, int source, int target, const char *input, int output,
               int weight) {
  std::fprintf(out, "%d\t%d\t%s\t%d\t%d\n", source, target, input, output, weight);
}

void write_word_arc(std::FILE *out, int source, int target, const char *symbol) {
  std::fprintf(out, "%d\t%d\t%s\t%s\n", source, target, symbol, symbol);
}

void write_final(std::FILE *out, int state) { std::fprintf(out, "%d\n", state); }

void write_final(std::FILE *out, int state, int weight) {
  std::fprintf(out, "%d\t%d\n", state, weight);
}

// The cleaning transducer over the words W of the grammar: from state 0 a
// word loops or ends (state 1, final); a joker goes to state 2, from which
// only a word leads on. It accepts the strings of words and jokers that end
// with a word and never hold two jokers side by side.
bool write_clean_tail(const compile_state &st, Failure *failure) {
  OutFile out;
  if (!out.open(st.prefix + kCleanSuffix, failure)) return false;
  std::FILE *f = out.get();
  auto arcs_over_words = [&](int source, int target) {
    for (int i = kFirstGrammarLabel; i < st.NbWord; ++i)
      write_word_arc(f, source, target, st.T_dico_word[i].c_str());
  };
  arcs_over_words(0, 0);
  arcs_over_words(0, 1);
  write_word_arc(f, 0, 2, kJokerText);
  write_final(f, 1);
  arcs_over_words(2, 0);
  arcs_over_words(2, 1);
  return out.close(failure);
}

// The joker transducer: a loop on its one state reads a joker, outputs
// nothing and costs kJokerCost.
bool write_joker(const std::string &prefix, Failure *failure) {
  OutFile out;
  if (!out.open(prefix + kJokerSuffix, failure)) return false;
  write_arc(out.get(), 0, 0, kJokerText, kEpsilonLabel, kJokerCost);
  write_final(out.get(), 0);
  return out.close(failure);
}

}  // namespace slu::internal::compiler
