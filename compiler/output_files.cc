// Output files: the checked text file and the two transducers written after
// the input (cleaning and joker).
#include "grammar_files.h"
#include "slu_compile.h"
#include "slu_constants.h"

OutFile::~OutFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool OutFile::open(const std::string &name, slu::Failure *failure) {
  if (!close(failure)) return false;
  name_ = name;
  file_ = std::fopen(name.c_str(), "w");
  if (file_ == nullptr) return slu::failed(failure, "can't write in:", name_);
  return true;
}

bool OutFile::close(slu::Failure *failure) {
  if (file_ == nullptr) return true;
  std::FILE *file = file_;
  file_ = nullptr;
  const bool write_failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || write_failed)
    return slu::failed(failure, "can't write in:", name_);
  return true;
}

// The cleaning transducer over the words W of the grammar: from state 0 a
// word loops or ends (state 1, final); a joker goes to state 2, from which
// only a word leads on. It accepts the strings of words and jokers that end
// with a word and never hold two jokers side by side.
bool write_clean_tail(const compile_state &st, slu::Failure *failure) {
  OutFile out;
  if (!out.open(st.prefix + slu::kCleanSuffix, failure)) return false;
  std::FILE *f = out.get();
  auto arcs_over_words = [&](int source, int target) {
    for (int i = 2; i < st.NbWord; ++i)
      std::fprintf(f, "%d\t%d\t%s\t%s\n", source, target,
                   st.T_dico_word[i].c_str(), st.T_dico_word[i].c_str());
  };
  arcs_over_words(0, 0);
  arcs_over_words(0, 1);
  std::fprintf(f, "0\t2\t%s\t%s\n", CHglouton, CHglouton);
  std::fprintf(f, "1\n");
  arcs_over_words(2, 0);
  arcs_over_words(2, 1);
  return out.close(failure);
}

// The joker transducer: any number of jokers, 100 each, no output.
bool write_glouton(const std::string &prefix, slu::Failure *failure) {
  OutFile out;
  if (!out.open(prefix + slu::kJokerSuffix, failure)) return false;
  std::fprintf(out.get(), "0\t0\t%s\t%d\t%d\n", CHglouton, 0, slu::kJokerCost);
  std::fprintf(out.get(), "0\n");
  return out.close(failure);
}
