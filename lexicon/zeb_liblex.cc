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
#include "text_scan.h"
#include "unique_file.h"
#include "zeb_liblex.h"

extern "C" {
int Nb_Avl_Lexicon = 0;
zeb_avl_t T_avl_lexicon[MAX_LEXICON_AVL];
zeb_avl_t *T_tabl_avl_lexicon[MAX_LEXICON_AVL];
int T_tabl_avl_lexicon_size[MAX_LEXICON_AVL];
int T_avl_lexicon_max_code[MAX_LEXICON_AVL];
}

namespace {

// Lines longer than the buffer arrive in parts, each parsed as a line.
constexpr int kLineBuffer = 4000;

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

// Inserts a copy of key with code unless the key is present; a record that
// the tree does not keep is released at once.
void store_record(int lexid, const char *key, int code) {
  if (code > T_avl_lexicon_max_code[lexid]) T_avl_lexicon_max_code[lexid] = code;
  type_info *info = new_type_info(key, code);
  if (!info) return;
  unsigned nodes_before = static_cast<unsigned>(ZEB_AVL_NB_NODE);
  T_avl_lexicon[lexid] = zeb_ajoute_element_avl(T_avl_lexicon[lexid], info, 1, nullptr);
  if (static_cast<unsigned>(ZEB_AVL_NB_NODE) == nodes_before) free_type_info(info);
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char *skip_separators(char *p, char *end) {
  while (p < end && is_separator(*p)) ++p;
  return p;
}

char *field_end(char *p, char *end) {
  while (p < end && !is_separator(*p)) ++p;
  return p;
}

// A code field starts with an optional sign and at least one digit; what
// follows the digits is ignored. False when there is no such number or it
// does not fit an int.
bool read_code(const char *field, const char *end, int *code) {
  const std::optional<int> value =
      slu::parse_int(std::string_view(field, static_cast<std::size_t>(end - field)));
  if (value) *code = *value;
  return value.has_value();
}

slu::UniqueFile open_lexicon_file(const char *filename) {
  slu::UniqueFile f = slu::open_file(filename, "r");
  if (!f) ERREUR("can't open:", filename);
  return f;
}

// The end of the file or a read error (the caller tells them apart).
bool read_line(char (&buf)[kLineBuffer], FILE *f) {
  return std::fgets(buf, kLineBuffer, f) != nullptr;
}

// Forward line: key [code [anything]]. The key runs from the line's first
// character to the end of its first field; a line without a code takes the
// previous code plus one, and a line without any field is a key as a whole.
void load_forward_line(int lexid, char *line, const char *filename, int *previous_code) {
  char *end = line + std::strlen(line);
  char *first = skip_separators(line, end);
  int code;
  if (first == end) {
    if (*previous_code == INT_MAX) ERREUR("bad format in:", filename);
    code = *previous_code + 1;
  } else {
    char *key_end = field_end(first, end);
    char *second = skip_separators(key_end, end);
    if (second < end) {
      if (!read_code(second, end, &code)) ERREUR("bad format in:", filename);
    } else {
      if (*previous_code == INT_MAX) ERREUR("bad format in:", filename);
      code = *previous_code + 1;
    }
    *key_end = '\0';
  }
  store_record(lexid, line, code);
  *previous_code = code;
}

// Inverse line: code key [anything].
void load_inverse_line(int lexid, char *line, const char *filename) {
  char *end = line + std::strlen(line);
  char *first = skip_separators(line, end);
  if (first == end) ERREUR("bad inv (code word) format:", line);
  int code;
  if (!read_code(first, end, &code)) ERREUR("bad format in:", filename);
  char *key = skip_separators(field_end(first, end), end);
  // A code without a key would make a record that no tree may hold.
  if (key == end) ERREUR("bad inv (code word) format:", line);
  *field_end(key, end) = '\0';
  store_record(lexid, key, code);
}

enum class Format { kForward, kInverse };

int load(const char *filename, Format format) {
  int lexid = claim_lexicon_id();
  T_avl_lexicon_max_code[lexid] = 0;
  slu::UniqueFile file = open_lexicon_file(filename);
  T_avl_lexicon[lexid] = nullptr;
  int previous_code = 0;
  char buf[kLineBuffer];
  while (read_line(buf, file.get())) {
    if (format == Format::kForward)
      load_forward_line(lexid, buf, filename, &previous_code);
    else
      load_inverse_line(lexid, buf, filename);
  }
  // A file that opens but can't be read (a directory) is not an empty lexicon.
  if (std::ferror(file.get())) ERREUR("can't open:", filename);
  rebuild_table(lexid);
  file.reset();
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
