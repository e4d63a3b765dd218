/* Lexicon library zeb_liblex: keyed records in balanced trees and a registry
 * of numbered lexicons.
 *
 * The tree is an AVL tree of records (type_info) ordered by the bytes of
 * their keys. Its rotations never re-link the parent: they exchange the
 * records (info) and balance bytes (dq) of the top node and of the child that
 * rises, then re-link child pointers below the top node only. So the root
 * node of a non-empty tree stays the same node for the whole life of the
 * tree, and a node is not tied to one record: a node pointer kept outside the
 * tree may show another record after a later insertion, while a record
 * pointer keeps its key and code until the tree is released.
 *
 * The registry keeps up to MAX_LEXICON_AVL lexicons, named by ids 0 to 99
 * given out in order of creation and never reused. Each lexicon is a tree
 * (look-ups by word) plus a table of its nodes sorted by decreasing code
 * (look-ups by code and by position), rebuilt whole by loads,
 * lexicon_sort_code and print_lexicon_sort_code. The registry owns every
 * tree, record, key and table until delete_lexicon. Fatal errors (a full
 * registry, an unreadable or malformed lexicon file) write one "ERREUR : "
 * line on stderr and end the process with exit status 1.
 *
 * Everything here has C linkage under its plain name and default visibility
 * (even where the library is compiled hidden): a program that links the
 * library can export it to a shared library loaded at run time.
 * Single-threaded: nothing is locked. */
#ifndef LEXICON_ZEB_LIBLEX_H
#define LEXICON_ZEB_LIBLEX_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

/* Number of lexicon slots of the registry. */
#define MAX_LEXICON_AVL 100

/* A keyed record: key_string is the record's own heap copy of the key. */
typedef struct type_info {
  char *key_string;
  int code;
} type_info;

/* A tree node. dq is the height of the fg subtree minus that of the fd
 * subtree; fg holds the lower keys, fd the higher ones. */
typedef struct zeb_avl_type {
  signed char dq;
  type_info *info;
  struct zeb_avl_type *fg;
  struct zeb_avl_type *fd;
} zeb_avl_type;

/* A tree is handled through its root node; null is the empty tree. */
typedef zeb_avl_type *zeb_avl_t;

/* ---- Records and tree ------------------------------------------------- */

/* Number of nodes ever made by new_tree_mot_node, in every tree; it only
 * grows. */
extern int ZEB_AVL_NB_NODE;

/* New record with a private copy of key (null key: null key_string) and
 * code. The caller owns it until a tree stores it. */
type_info *new_type_info(const char *key, int code);

/* Releases the record and its key copy; null does nothing. */
void free_type_info(type_info *pt);

/* Writes one line to file: "%d %s\n" (code, key) for format 2, "%s\t%d\n"
 * (key, code) for every other format. */
void print_type_info(const type_info *info, int format, FILE *file);

/* strcmp of the two keys (bytes as unsigned values). */
int compare_info(const type_info *pt1, const type_info *pt2);

/* Single rotations at pt: 1 when done, 0 (nothing changed) when pt or the
 * child that would rise (fg for droite, fd for gauche) is null. */
int zeb_rotation_avl_droite(zeb_avl_t pt);
int zeb_rotation_avl_gauche(zeb_avl_t pt);

/* Double rotations at pt: gauche_droite rotates left at pt->fg then right at
 * pt; droite_gauche rotates right at pt->fd then left at pt. 1 when both
 * were done, 0 when the first failed (nothing changed then). */
int zeb_rotation_avl_gauche_droite(zeb_avl_t pt);
int zeb_rotation_avl_droite_gauche(zeb_avl_t pt);

/* New leaf node holding info, balance byte 0; ZEB_AVL_NB_NODE rises by 1. */
zeb_avl_t new_tree_mot_node(type_info *info);

/* Rebalance a left-heavy (droite) or right-heavy (gauche) racine by a single
 * or double rotation and fix the balance bytes. *si_modif receives 1 when
 * the subtree got lower (the heavy child's byte was nonzero), else 0. Result
 * 1 when done, 0 (nothing changed, *si_modif not written) when racine or
 * its heavy child is null or the double rotation cannot be done. mesg is
 * unused. */
int zeb_reequilibre_droite(zeb_avl_t racine, const char *mesg, char *si_modif);
int zeb_reequilibre_gauche(zeb_avl_t racine, const char *mesg, char *si_modif);

/* Inserts info into the tree racine and returns the tree's root (racine
 * itself unless the tree was empty). *si_augm receives 1 when the tree got
 * higher, else 0. When the key is already present (or info or its key is
 * null) nothing changes and the record stays the caller's; otherwise the
 * tree owns it. avec_reequilibrage 0 keeps the balance bytes (wrapping at 8
 * bits) but never rotates. mesg is unused. */
zeb_avl_t zeb_insere_avl(zeb_avl_t racine, type_info *info, char *si_augm,
                         int avec_reequilibrage, const char *mesg);

/* zeb_insere_avl with a height flag of its own. */
zeb_avl_t zeb_ajoute_element_avl(zeb_avl_t racine, type_info *info,
                                 int avec_reequilibrage, const char *mesg);

/* Releases every node and record (with its key) of the tree; null does
 * nothing. The caller's root pointer is left as it is. */
void zeb_libere_avl(zeb_avl_t racine);

/* The node whose key equals info's key (only key_string is read), or null.
 * Read the node's info at once: later insertions can move records. */
zeb_avl_t zeb_recherche_avl(zeb_avl_t racine, const type_info *info);

/* Writes every record as "key\tcode\n" in increasing key order. */
void zeb_affiche_avl_simple(zeb_avl_t racine, FILE *file);

/* qsort/bsearch comparator over two zeb_avl_t table entries: negative when
 * a's code is the greater, positive when it is the lower, 0 when equal. */
int compare_freq(const void *a, const void *b);

/* Stores the tree's nodes in preorder into tabl from position *i on,
 * advancing *i by one per node. No bound is checked. */
void copy_tree2table(zeb_avl_t racine, zeb_avl_t *tabl, int *i);

/* Number of nodes of the tree. */
int zeb_avl_size(zeb_avl_t racine);

/* New heap block (malloc) holding every node of the tree once, sorted by
 * decreasing code; *nb receives the number of entries. The block is the
 * caller's, who releases it with free(); the nodes stay the tree's. */
zeb_avl_t *zeb_avl_tree2table_freq(zeb_avl_t racine, int *nb);

/* Binary search of the first nb entries of a table sorted by compare_freq:
 * the node of an entry whose record has code, or null. *index receives the
 * entry's position, or 0 when none was found. */
zeb_avl_t zeb_avl_code2word(zeb_avl_t *tabl, int nb, int code, int *index);

/* ---- Registry ----------------------------------------------------------- */

/* Number of lexicons created so far, and the id of the next one. */
extern int Nb_Avl_Lexicon;
/* Per lexicon: its tree, its code-sorted table (null until built and after
 * deletion), its size count and its highest code (never below 0). */
extern zeb_avl_t T_avl_lexicon[MAX_LEXICON_AVL];
extern zeb_avl_t *T_tabl_avl_lexicon[MAX_LEXICON_AVL];
extern int T_tabl_avl_lexicon_size[MAX_LEXICON_AVL];
extern int T_avl_lexicon_max_code[MAX_LEXICON_AVL];

/* Load a lexicon file and return the new lexicon's id; its table is built.
 * load_lexicon reads "key [code]" lines (a line without a code takes the
 * previous line's code plus one, starting from 0), load_lexicon_inv reads
 * "code key" lines. The first record of a key wins. Fatal errors: a full
 * registry, "can't open:", "bad format in:", "bad inv (code word) format:". */
int load_lexicon(const char *filename);
int load_lexicon_inv(const char *filename);

/* Id of a new, empty lexicon (fatal error when the registry is full). */
int new_lexicon(void);

/* Stores a copy of word with code unless word is present; raises the
 * highest code and the size count in both cases. Leaves the table stale
 * until lexicon_sort_code. Always 1. */
int add_word_lexicon(int lexid, const char *word, int code);

/* Rebuilds the code-sorted table; the size count becomes the record count. */
void lexicon_sort_code(int lexid);

/* Rebuilds the table, then writes every record in increasing code order,
 * one print_type_info line each with format. */
void print_lexicon_sort_code(int lexid, int format, FILE *file);

/* Releases the lexicon's tree, records, keys and table. The id is never
 * given out again; deleting twice does nothing. */
void delete_lexicon(int lexid);

/* Queries: 1 when found, 0 when not found, out of range or refused.
 * A word written through an output is the stored key itself, not a copy:
 * valid until the lexicon is deleted, never to be freed or changed.
 * Searches by code and by index stay within the table's own length, so a
 * stale or deleted lexicon never makes them read outside it. */

/* Negative code: 0. Else writes the key of a record with that code. */
int code2word(int lexid, int code, char **word);
/* Negative code: 0, nothing written. Else writes the table position of a
 * record with that code, or 0 when there is none. */
int code2index(int lexid, int code, int *index);
/* Index outside [0, size count): 0. Else writes the code / key of the entry
 * at that table position (0 holds the highest code). */
int index2code(int lexid, int index, int *code);
int index2word(int lexid, int index, char **word);
/* Writes the word's code when found; code may be null (membership test). */
int word2code(int lexid, const char *word, int *code);
/* Adds code to the word's code; 1 when found, 0 when not found or when the
 * sum would leave the int range (nothing changed then). */
int addcode2word(int lexid, const char *word, int code);
/* The size count and the highest code. */
int size_lexicon(int lexid);
int max_code_lexicon(int lexid);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif /* LEXICON_ZEB_LIBLEX_H */
