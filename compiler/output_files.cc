// Output files: the checked text file and the two transducers written after
// the input (cleaning and joker).
#include "erreur.h"
#include "slu_compile.h"
#include "slu_constants.h"

OutFile::~OutFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void OutFile::open(const std::string &name) {
  if (file_ != nullptr) close();
  name_ = name;
  file_ = std::fopen(name.c_str(), "w");
  if (file_ == nullptr) ERREUR("can't write in:", name_.c_str());
}

void OutFile::close() {
  if (file_ == nullptr) return;
  std::FILE *file = file_;
  file_ = nullptr;
  const bool write_failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || write_failed)
    ERREUR("can't write in:", name_.c_str());
}

// The cleaning transducer over the words W of the grammar: from state 0 a
// word loops or ends (state 1, final); a joker goes to state 2, from which
// only a word leads on. It accepts the strings of words and jokers that end
// with a word and never hold two jokers side by side.
void write_clean_tail(const std::string &prefix) {
  OutFile out;
  out.open(prefix + "_clean_tail.txt");
  std::FILE *f = out.get();
  auto arcs_over_words = [&](int source, int target) {
    for (int i = 2; i < NbWord; ++i)
      std::fprintf(f, "%d\t%d\t%s\t%s\n", source, target,
                   T_dico_word[i].c_str(), T_dico_word[i].c_str());
  };
  arcs_over_words(0, 0);
  arcs_over_words(0, 1);
  std::fprintf(f, "0\t2\t%s\t%s\n", CHglouton, CHglouton);
  std::fprintf(f, "1\n");
  arcs_over_words(2, 0);
  arcs_over_words(2, 1);
  out.close();
}

// The joker transducer: any number of jokers, 100 each, no output.
void write_glouton(const std::string &prefix) {
  OutFile out;
  out.open(prefix + "_glouton.txt");
  std::fprintf(out.get(), "0\t0\t%s\t%d\t%d\n", CHglouton, 0, slu::kJokerCost);
  std::fprintf(out.get(), "0\n");
  out.close();
}
