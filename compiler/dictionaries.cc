// The word and action dictionaries and the symbol tables written from them.
#include <cstdio>
#include <unordered_map>

#include "slu_compile.h"
#include "slu_constants.h"

namespace slu::internal::compiler {

// Look-up by the text's index map, entering the text at the end when it is
// new. The reserved texts are never matched.
static bool index_of(std::vector<std::string> &table, std::unordered_map<std::string, int> &where,
                     int &count, bool unlimited, const std::string &text, int *index,
                     Failure *failure) {
  const auto found = where.find(text);
  if (found != where.end()) {
    if (index != nullptr) *index = found->second;
    return true;
  }
  if (index != nullptr) *index = count;
  where.emplace(text, count);
  if (static_cast<std::size_t>(count) >= table.size()) table.resize(2 * table.size());
  table[count++] = text;
  if (count == MAX_SIZE_DICO && !unlimited)
    return failed(failure, "cste MAX_SIZE_DICO too small", "");
  return true;
}

bool from_word_to_index(compile_state &st, const std::string &word, int *index, Failure *failure) {
  return index_of(st.T_dico_word, st.word_index, st.NbWord, st.patterns, word, index, failure);
}

bool from_action_to_index(compile_state &st, const std::string &action, int *index,
                          Failure *failure) {
  return index_of(st.T_dico_action, st.action_index, st.NbAction, st.patterns, action, index,
                  failure);
}

bool write_dico(const std::string &file_name, const std::vector<std::string> &table, int count,
                Failure *failure) {
  OutFile out;
  if (!out.open(file_name, failure)) return false;
  std::fprintf(out.get(), "%s %d\n", kEpsilonText, kEpsilonLabel);
  std::fprintf(out.get(), "%s %d\n", kJokerText, kJokerLabel);
  for (int i = kFirstGrammarLabel; i < count; ++i)
    std::fprintf(out.get(), "%s %d\n", table[i].c_str(), i);
  return out.close(failure);
}

}  // namespace slu::internal::compiler
