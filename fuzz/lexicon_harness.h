// Shared body of the two lexicon loader targets.
//
// Each input is a lexicon file. The registry gives out 100 ids per process
// and never reuses one, so every input starts from an empty registry and its
// lexicon is deleted afterwards (also after a fatal error, which leaves the
// half-loaded tree in the slot it claimed).
#ifndef FUZZ_LEXICON_HARNESS_H
#define FUZZ_LEXICON_HARNESS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "zeb_liblex.h"

// Stops the fuzzer on a broken invariant of a loaded lexicon.
#define LEXICON_CHECK(condition) \
  do {                           \
    if (!(condition)) {          \
      std::fprintf(stderr, "lexicon invariant broken: %s\n", #condition); \
      std::abort();              \
    }                            \
  } while (0)

// The queries on a loaded lexicon agree with one another: the table holds
// size count entries in decreasing code order, each entry's key leads back
// to its code, and a code leads to a record that has it.
inline void check_loaded_lexicon(int id) {
  const int size = size_lexicon(id);
  LEXICON_CHECK(size >= 0);
  LEXICON_CHECK(max_code_lexicon(id) >= 0);
  int previous = 0;
  for (int i = 0; i < size; ++i) {
    char *word = nullptr;
    int code = 0;
    LEXICON_CHECK(index2word(id, i, &word) == 1 && word != nullptr);
    LEXICON_CHECK(index2code(id, i, &code) == 1);
    LEXICON_CHECK(code <= max_code_lexicon(id));
    LEXICON_CHECK(i == 0 || code <= previous);
    previous = code;
    int by_word = 0;
    LEXICON_CHECK(word2code(id, word, &by_word) == 1 && by_word == code);
    if (code >= 0) {
      char *found = nullptr;
      int index = -1;
      LEXICON_CHECK(code2word(id, code, &found) == 1);
      LEXICON_CHECK(word2code(id, found, &by_word) == 1 && by_word == code);
      LEXICON_CHECK(code2index(id, code, &index) == 1);
      LEXICON_CHECK(index >= 0 && index < size);
    }
  }
  int code = 0;
  char *word = nullptr;
  LEXICON_CHECK(index2code(id, size, &code) == 0);
  LEXICON_CHECK(index2word(id, -1, &word) == 0);
  // The listing walks the whole table once more.
  std::FILE *sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) {
    print_lexicon_sort_code(id, 1, sink);
    print_lexicon_sort_code(id, 2, sink);
    std::fclose(sink);
  }
}

template <typename Load>
int fuzz_lexicon_file(const uint8_t *data, size_t size, Load load) {
  const std::string path = input_file(data, size);
  Nb_Avl_Lexicon = 0;
  ZEB_AVL_NB_NODE = 0;  // only its changes are read; keeps it from wrapping
  survive_fatal([&] {
    const int id = load(path.c_str());
    LEXICON_CHECK(id == 0 && Nb_Avl_Lexicon == 1);
    check_loaded_lexicon(id);
  });
  delete_lexicon(0);
  return 0;
}

#endif  // FUZZ_LEXICON_HARNESS_H
