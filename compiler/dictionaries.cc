// The word and action dictionaries and the symbol tables written from them.
#include <cstdio>

#include "erreur.h"
#include "slu_compile.h"
#include "slu_constants.h"

const char *const CHepsilon = slu::kEpsilonText;
const char *const CHglouton = slu::kJokerText;

std::string T_dico_word[MAX_SIZE_DICO];
int NbWord = 2;
std::string T_dico_action[MAX_SIZE_DICO];
int NbAction = 2;

// Linear look-up from index 2 (fewer than a thousand entries), entering the
// text at the end when it is new. The reserved texts are never matched.
static int index_of(std::string *table, int &count, const std::string &text) {
  for (int i = 2; i < count; ++i)
    if (table[i] == text) return i;
  const int index = count;
  table[count++] = text;
  if (count == MAX_SIZE_DICO) ERREUR("cste MAX_SIZE_DICO too small", "");
  return index;
}

int from_word_to_index(const std::string &word) {
  return index_of(T_dico_word, NbWord, word);
}

int from_action_to_index(const std::string &action) {
  return index_of(T_dico_action, NbAction, action);
}

void reset_dictionaries() {
  for (int i = 0; i < MAX_SIZE_DICO; ++i) {
    T_dico_word[i].clear();
    T_dico_action[i].clear();
  }
  NbWord = 2;
  NbAction = 2;
}

void write_dico(const std::string &file_name, const std::string *table,
                int count) {
  OutFile out;
  out.open(file_name);
  std::fprintf(out.get(), "%s 0\n", CHepsilon);
  std::fprintf(out.get(), "%s 1\n", CHglouton);
  for (int i = 2; i < count; ++i)
    std::fprintf(out.get(), "%s %d\n", table[i].c_str(), i);
  out.close();
}
