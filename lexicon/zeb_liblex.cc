// Registry of numbered lexicons: loading from lexicon files, adding words,
// the code-sorted table and the look-ups in both directions.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "erreur.h"
#include "forward_format.h"
#include "record_tree.h"
#include "text_scan.h"
#include "unique_file.h"
#include "zeb_liblex.h"

namespace lexicon = slu::internal::lexicon;

extern "C" {
int Nb_Avl_Lexicon = 0;
zeb_avl_t T_avl_lexicon[MAX_LEXICON_AVL];
zeb_avl_t *T_tabl_avl_lexicon[MAX_LEXICON_AVL];
int T_tabl_avl_lexicon_size[MAX_LEXICON_AVL];
int T_avl_lexicon_max_code[MAX_LEXICON_AVL];
}

namespace {

// The block each slot's table was built in and its number of entries. The
// size count runs ahead of it after add_word_lexicon, so searches by code or
// index are bounded by this length to stay inside the block.
zeb_avl_t *built_table[MAX_LEXICON_AVL];
int built_table_length[MAX_LEXICON_AVL];

int searchable_entries(int lexid) {
  zeb_avl_t *tabl = T_tabl_avl_lexicon[lexid];
  if (!tabl) return 0;
  int nb = T_tabl_avl_lexicon_size[lexid];
  if (tabl == built_table[lexid]) nb = std::min(nb, built_table_length[lexid]);
  return std::max(nb, 0);
}

void rebuild_table(int lexid) {
  std::free(T_tabl_avl_lexicon[lexid]);
  T_tabl_avl_lexicon[lexid] =
      zeb_avl_tree2table_freq(T_avl_lexicon[lexid], &T_tabl_avl_lexicon_size[lexid]);
  built_table[lexid] = T_tabl_avl_lexicon[lexid];
  built_table_length[lexid] = T_tabl_avl_lexicon_size[lexid];
}

// First step of every creation: the id is the number of lexicons made so far.
int claim_lexicon_id() {
  if (Nb_Avl_Lexicon >= MAX_LEXICON_AVL) ERREUR("cste 'MAX_LEXICON_AVL' too small", "");
  return Nb_Avl_Lexicon;
}

// Inserts a copy of key with code unless the key is present.
void store_record(int lexid, const char *key, int code) {
  if (code > T_avl_lexicon_max_code[lexid]) T_avl_lexicon_max_code[lexid] = code;
  T_avl_lexicon[lexid] = lexicon::insert_record(T_avl_lexicon[lexid], key, code, /*counted=*/true);
}

slu::internal::UniqueFile open_lexicon_file(const char *filename) {
  slu::internal::UniqueFile f = slu::internal::open_file(filename, "r");
  if (!f) ERREUR("can't open:", filename);
  return f;
}

// Inverse line: code key [anything].
void load_inverse_line(int lexid, char *line, const char *filename) {
  char *end = line + std::strlen(line);
  char *first = lexicon::skip_separators(line, end);
  if (first == end) ERREUR("bad inv (code word) format:", line);
  int code;
  if (!lexicon::read_code(first, end, &code)) ERREUR("bad format in:", filename);
  char *key = lexicon::skip_separators(lexicon::field_end(first, end), end);
  // A code without a key would make a record that no tree may hold.
  if (key == end) ERREUR("bad inv (code word) format:", line);
  *lexicon::field_end(key, end) = '\0';
  store_record(lexid, key, code);
}

enum class Format { kForward, kInverse };

int load(const char *filename, Format format) {
  int lexid = claim_lexicon_id();
  T_avl_lexicon_max_code[lexid] = 0;
  T_avl_lexicon[lexid] = nullptr;
  if (format == Format::kForward) {
    slu::internal::Failure failure;
    if (!lexicon::read_forward_lexicon_file(
            filename, [lexid](const char *key, int code) { store_record(lexid, key, code); },
            &failure))
      slu::internal::report_failure(failure);
  } else {
    const slu::internal::UniqueFile file = open_lexicon_file(filename);
    char buf[lexicon::kLexiconLineBuffer];
    while (std::fgets(buf, lexicon::kLexiconLineBuffer, file.get()) != nullptr)
      load_inverse_line(lexid, buf, filename);
    // A file that opens but can't be read (a folder) is not an empty lexicon.
    if (std::ferror(file.get())) ERREUR("can't open:", filename);
  }
  rebuild_table(lexid);
  Nb_Avl_Lexicon++;
  return lexid;
}

}  // namespace

extern "C" {

int load_lexicon(const char *filename) { return load(filename, Format::kForward); }

int load_lexicon_inv(const char *filename) { return load(filename, Format::kInverse); }

int new_lexicon(void) {
  int lexid = claim_lexicon_id();
  T_avl_lexicon_max_code[lexid] = 0;
  T_tabl_avl_lexicon_size[lexid] = 0;
  T_avl_lexicon[lexid] = nullptr;
  T_tabl_avl_lexicon[lexid] = nullptr;
  built_table[lexid] = nullptr;
  built_table_length[lexid] = 0;
  Nb_Avl_Lexicon++;
  return lexid;
}

int add_word_lexicon(int lexid, const char *word, int code) {
  store_record(lexid, word, code);
  T_tabl_avl_lexicon_size[lexid]++;
  return 1;
}

void lexicon_sort_code(int lexid) { rebuild_table(lexid); }

void print_lexicon_sort_code(int lexid, int format, FILE *file) {
  rebuild_table(lexid);
  zeb_avl_t *tabl = T_tabl_avl_lexicon[lexid];
  for (int i = searchable_entries(lexid) - 1; i >= 0; --i)
    print_type_info(tabl[i]->info, format, file);
}

void delete_lexicon(int lexid) {
  if (T_avl_lexicon[lexid]) zeb_libere_avl(T_avl_lexicon[lexid]);
  std::free(T_tabl_avl_lexicon[lexid]);
  T_avl_lexicon[lexid] = nullptr;
  T_tabl_avl_lexicon[lexid] = nullptr;
  built_table[lexid] = nullptr;
  built_table_length[lexid] = 0;
}

int code2word(int lexid, int code, char **word) {
  if (code < 0) return 0;
  int index;
  zeb_avl_t node =
      zeb_avl_code2word(T_tabl_avl_lexicon[lexid], searchable_entries(lexid), code, &index);
  if (!node) return 0;
  if (word) *word = node->info->key_string;
  return 1;
}

int code2index(int lexid, int code, int *index) {
  if (code < 0) return 0;
  int position;
  zeb_avl_t node =
      zeb_avl_code2word(T_tabl_avl_lexicon[lexid], searchable_entries(lexid), code, &position);
  if (index) *index = position;
  return node != nullptr;
}

int index2code(int lexid, int index, int *code) {
  if (index < 0 || index >= searchable_entries(lexid)) return 0;
  if (code) *code = T_tabl_avl_lexicon[lexid][index]->info->code;
  return 1;
}

int index2word(int lexid, int index, char **word) {
  if (index < 0 || index >= searchable_entries(lexid)) return 0;
  if (word) *word = T_tabl_avl_lexicon[lexid][index]->info->key_string;
  return 1;
}

int word2code(int lexid, const char *word, int *code) {
  type_info probe;
  probe.key_string = const_cast<char *>(word);
  zeb_avl_t node = zeb_recherche_avl(T_avl_lexicon[lexid], &probe);
  if (!node) return 0;
  if (code) *code = node->info->code;
  return 1;
}

int addcode2word(int lexid, const char *word, int code) {
  type_info probe;
  probe.key_string = const_cast<char *>(word);
  zeb_avl_t node = zeb_recherche_avl(T_avl_lexicon[lexid], &probe);
  if (!node) return 0;
  int sum;
  if (__builtin_add_overflow(node->info->code, code, &sum)) return 0;
  node->info->code = sum;
  return 1;
}

int size_lexicon(int lexid) { return T_tabl_avl_lexicon_size[lexid]; }

int max_code_lexicon(int lexid) { return T_avl_lexicon_max_code[lexid]; }

}  // extern "C"
