// A stand-in for libquiro_slu.so that writes on stdout what the runner hands
// it, so that tests can check the runner's calls exactly. It also makes a
// lexicon through the runner's exported registry.
#include <cstdio>

#include "slu_engine.h"
#include "zeb_liblex.h"

extern "C" slu_t *init_slu(const char *word_file, const char *action_file,
                           const char *model_file, const char *clean_file) {
  std::printf("init_slu [%s] [%s] [%s] [%s]\n", word_file, action_file, model_file,
              clean_file);
  auto *slu = new slu_t{};
  slu->lexidword = new_lexicon();
  std::printf("lexicon %d of %d\n", slu->lexidword, Nb_Avl_Lexicon);
  return slu;
}

extern "C" int run_slu(slu_t *slu, char **words, int nb, int prevn, const char *prevword) {
  std::printf("run_slu lexicon=%d nb=%d prevn=%d prevword=%s%s%s\n", slu->lexidword, nb,
              prevn, prevword ? "[" : "", prevword ? prevword : "(null)",
              prevword ? "]" : "");
  // A long list shows its ends only.
  for (int i = 0; i < nb; ++i) {
    if (nb <= 100 || i < 2 || i >= nb - 2) std::printf("word %d [%s]\n", i, words[i]);
  }
  return 0;
}

extern "C" void free_slu(slu_t *slu) {
  std::printf("free_slu\n");
  delete_lexicon(slu->lexidword);
  delete slu;
}
