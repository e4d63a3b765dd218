// Keyed records and the AVL tree whose rotations keep the top node in place.
#include "record_tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "zeb_liblex.h"

extern "C" {

int ZEB_AVL_NB_NODE = 0;

// The key copy lives in the same heap block as the record, just after it:
// one allocation per record, and the key is read from the record's cache
// line during searches.
static char *inline_key(type_info *pt) { return reinterpret_cast<char *>(pt + 1); }

type_info *new_type_info(const char *key, int code) {
  size_t len = key ? std::strlen(key) + 1 : 0;
  auto *pt = static_cast<type_info *>(std::malloc(sizeof(type_info) + len));
  if (!pt) return nullptr;
  pt->key_string = nullptr;
  pt->code = code;
  if (key) {
    pt->key_string = inline_key(pt);
    std::memcpy(pt->key_string, key, len);
  }
  return pt;
}

void free_type_info(type_info *pt) {
  if (!pt) return;
  // A key that a caller put in place of the copy is its own heap block.
  if (pt->key_string != inline_key(pt)) std::free(pt->key_string);
  std::free(pt);
}

void print_type_info(const type_info *info, int format, FILE *file) {
  if (!info || !file) return;
  const char *key = info->key_string ? info->key_string : "";
  if (format == 2)
    std::fprintf(file, "%d %s\n", info->code, key);
  else
    std::fprintf(file, "%s\t%d\n", key, info->code);
}

// The comparison of compare_info, inlined into the tree's descents.
static inline int compare_keys(const type_info *pt1, const type_info *pt2) {
  // A missing key sorts before every key; trees never hold one.
  const char *k1 = pt1 ? pt1->key_string : nullptr;
  const char *k2 = pt2 ? pt2->key_string : nullptr;
  if (!k1 || !k2) return (k1 != nullptr) - (k2 != nullptr);
  return std::strcmp(k1, k2);
}

int compare_info(const type_info *pt1, const type_info *pt2) { return compare_keys(pt1, pt2); }

// The rising child exchanges record and byte with the top node, which stays
// the top of the subtree: no link above it changes.
int zeb_rotation_avl_droite(zeb_avl_t pt) {
  if (!pt || !pt->fg) return 0;
  zeb_avl_t l = pt->fg;
  std::swap(pt->info, l->info);
  std::swap(pt->dq, l->dq);
  zeb_avl_t middle = l->fd;
  zeb_avl_t outer = pt->fd;
  pt->fg = l->fg;
  pt->fd = l;
  l->fg = middle;
  l->fd = outer;
  return 1;
}

int zeb_rotation_avl_gauche(zeb_avl_t pt) {
  if (!pt || !pt->fd) return 0;
  zeb_avl_t r = pt->fd;
  std::swap(pt->info, r->info);
  std::swap(pt->dq, r->dq);
  zeb_avl_t middle = r->fg;
  zeb_avl_t outer = pt->fg;
  pt->fd = r->fd;
  pt->fg = r;
  r->fd = middle;
  r->fg = outer;
  return 1;
}

int zeb_rotation_avl_gauche_droite(zeb_avl_t pt) {
  if (!pt || !zeb_rotation_avl_gauche(pt->fg)) return 0;
  return zeb_rotation_avl_droite(pt);
}

int zeb_rotation_avl_droite_gauche(zeb_avl_t pt) {
  if (!pt || !zeb_rotation_avl_droite(pt->fd)) return 0;
  return zeb_rotation_avl_gauche(pt);
}

}  // extern "C"

// A new leaf holding info; a counted one raises ZEB_AVL_NB_NODE.
static zeb_avl_t new_leaf(type_info *info, bool counted) {
  auto *node = static_cast<zeb_avl_t>(std::malloc(sizeof(zeb_avl_type)));
  if (!node) return nullptr;
  node->dq = 0;
  node->info = info;
  node->fg = nullptr;
  node->fd = nullptr;
  if (counted) ZEB_AVL_NB_NODE++;
  return node;
}

extern "C" {

zeb_avl_t new_tree_mot_node(type_info *info) { return new_leaf(info, true); }

// Balance bytes of the two children after a double rotation, from the byte
// m that came up to the top; other values of m leave them as they are.
static void set_double_rotation_bytes(zeb_avl_t top) {
  switch (top->dq) {
    case 1:
      top->fg->dq = 0;
      top->fd->dq = -1;
      break;
    case 0:
      top->fg->dq = 0;
      top->fd->dq = 0;
      break;
    case -1:
      top->fg->dq = 1;
      top->fd->dq = 0;
      break;
    default:
      break;
  }
  top->dq = 0;
}

int zeb_reequilibre_droite(zeb_avl_t racine, const char *, char *si_modif) {
  if (!racine || !racine->fg) return 0;
  if (si_modif) *si_modif = racine->fg->dq != 0;
  if (racine->fg->dq < 0) {
    if (!zeb_rotation_avl_gauche_droite(racine)) return 0;
    set_double_rotation_bytes(racine);
    return 1;
  }
  zeb_rotation_avl_droite(racine);
  if (racine->dq == 1) {
    racine->dq = 0;
    racine->fd->dq = 0;
  } else {
    racine->dq = -1;
    racine->fd->dq = 1;
  }
  return 1;
}

int zeb_reequilibre_gauche(zeb_avl_t racine, const char *, char *si_modif) {
  if (!racine || !racine->fd) return 0;
  if (si_modif) *si_modif = racine->fd->dq != 0;
  if (racine->fd->dq > 0) {
    if (!zeb_rotation_avl_droite_gauche(racine)) return 0;
    set_double_rotation_bytes(racine);
    return 1;
  }
  zeb_rotation_avl_gauche(racine);
  if (racine->dq == -1) {
    racine->dq = 0;
    racine->fg->dq = 0;
  } else {
    racine->dq = 1;
    racine->fg->dq = -1;
  }
  return 1;
}

// While a node's keys are compared, fetch both of its children, so that the
// next level's node is on its way whichever side the descent takes.
static inline void prefetch_children(zeb_avl_t node) {
  __builtin_prefetch(node->fg);
  __builtin_prefetch(node->fd);
}

// Balance bytes wrap modulo 256 when rebalancing is off.
static inline signed char wrap_byte(int value) {
  return static_cast<signed char>(static_cast<unsigned char>(value));
}

}  // extern "C"

// One level of the insertion; recurses towards the leaf where the record
// belongs and carries the height flag back up. The new leaf is counted in
// ZEB_AVL_NB_NODE when `counted`; *stored tells whether it was made.
static zeb_avl_t insert_below(zeb_avl_t racine, type_info *info, char *si_augm,
                              int avec_reequilibrage, const char *mesg, bool counted,
                              bool *stored) {
  if (!racine) {
    zeb_avl_t node = new_leaf(info, counted);
    *si_augm = node != nullptr;
    *stored = node != nullptr;
    return node;
  }
  prefetch_children(racine);
  int c = compare_keys(racine->info, info);
  if (c == 0) {
    *si_augm = 0;
    return racine;
  }
  if (c > 0) {
    racine->fg = insert_below(racine->fg, info, si_augm, avec_reequilibrage, mesg, counted, stored);
    if (*si_augm) {
      if (racine->dq < 0) *si_augm = 0;
      racine->dq = wrap_byte(racine->dq + 1);
    }
    if (avec_reequilibrage && racine->dq == 2) {
      zeb_reequilibre_droite(racine, mesg, si_augm);
      *si_augm = 0;
    }
  } else {
    racine->fd = insert_below(racine->fd, info, si_augm, avec_reequilibrage, mesg, counted, stored);
    if (*si_augm) {
      if (racine->dq > 0) *si_augm = 0;
      racine->dq = wrap_byte(racine->dq - 1);
    }
    if (avec_reequilibrage && racine->dq == -2) {
      zeb_reequilibre_gauche(racine, mesg, si_augm);
      *si_augm = 0;
    }
  }
  return racine;
}

extern "C" {

zeb_avl_t zeb_insere_avl(zeb_avl_t racine, type_info *info, char *si_augm,
                         int avec_reequilibrage, const char *mesg) {
  if (!info || !info->key_string) {
    // A record without a key is never stored.
    *si_augm = 0;
    return racine;
  }
  bool stored = false;
  return insert_below(racine, info, si_augm, avec_reequilibrage, mesg, true, &stored);
}

zeb_avl_t zeb_ajoute_element_avl(zeb_avl_t racine, type_info *info,
                                 int avec_reequilibrage, const char *mesg) {
  char si_augm = 0;
  return zeb_insere_avl(racine, info, &si_augm, avec_reequilibrage, mesg);
}

void zeb_libere_avl(zeb_avl_t racine) {
  if (!racine) return;
  zeb_libere_avl(racine->fg);
  zeb_libere_avl(racine->fd);
  free_type_info(racine->info);
  std::free(racine);
}

zeb_avl_t zeb_recherche_avl(zeb_avl_t racine, const type_info *info) {
  if (!info || !info->key_string) return nullptr;
  const char *key = info->key_string;
  while (racine) {
    prefetch_children(racine);
    int c = std::strcmp(racine->info->key_string, key);
    if (c == 0) return racine;
    racine = c > 0 ? racine->fg : racine->fd;
  }
  return nullptr;
}

void zeb_affiche_avl_simple(zeb_avl_t racine, FILE *file) {
  if (!racine) return;
  zeb_affiche_avl_simple(racine->fg, file);
  print_type_info(racine->info, 1, file);
  zeb_affiche_avl_simple(racine->fd, file);
}

int compare_freq(const void *a, const void *b) {
  int ca = (*static_cast<const zeb_avl_t *>(a))->info->code;
  int cb = (*static_cast<const zeb_avl_t *>(b))->info->code;
  return (ca < cb) - (ca > cb);
}

void copy_tree2table(zeb_avl_t racine, zeb_avl_t *tabl, int *i) {
  if (!racine) return;
  tabl[(*i)++] = racine;
  copy_tree2table(racine->fg, tabl, i);
  copy_tree2table(racine->fd, tabl, i);
}

int zeb_avl_size(zeb_avl_t racine) {
  if (!racine) return 0;
  return zeb_avl_size(racine->fg) + zeb_avl_size(racine->fd) + 1;
}

}  // extern "C"

namespace {

// Sort key of a code: increasing keys are decreasing codes, over the whole
// int range.
inline uint32_t decreasing_code_key(int code) {
  return ~(static_cast<uint32_t>(code) ^ 0x80000000u);
}

// Sorts entries of the form (key << 32 | position) by key: two counting
// passes of 16 bits for large tables, std::sort for small ones.
void sort_by_key(std::vector<uint64_t> &entries) {
  constexpr size_t kRadixFrom = 1 << 16;
  if (entries.size() < kRadixFrom) {
    std::sort(entries.begin(), entries.end());
    return;
  }
  std::vector<uint64_t> scratch(entries.size());
  for (int shift : {32, 48}) {
    std::vector<size_t> start(1 << 16, 0);
    for (uint64_t e : entries) start[(e >> shift) & 0xffff]++;
    size_t sum = 0;
    for (size_t &s : start) {
      size_t count = s;
      s = sum;
      sum += count;
    }
    for (uint64_t e : entries) scratch[start[(e >> shift) & 0xffff]++] = e;
    entries.swap(scratch);
  }
}

}  // namespace

extern "C" {

zeb_avl_t *zeb_avl_tree2table_freq(zeb_avl_t racine, int *nb) {
  // Collect the nodes breadth first, the vector serving as the queue: the
  // nodes a few places ahead are already known, so their lines and then
  // their records are fetched ahead of use instead of one after the other.
  // The size, the copy and the sort keys all come from this one visit.
  constexpr size_t kNodeAhead = 8;
  constexpr size_t kRecordAhead = 4;
  std::vector<zeb_avl_t> nodes;
  std::vector<uint64_t> keyed;
  if (racine) nodes.push_back(racine);
  for (size_t k = 0; k < nodes.size(); ++k) {
    if (k + kNodeAhead < nodes.size()) __builtin_prefetch(nodes[k + kNodeAhead]);
    if (k + kRecordAhead < nodes.size()) __builtin_prefetch(nodes[k + kRecordAhead]->info);
    zeb_avl_t node = nodes[k];
    keyed.push_back(static_cast<uint64_t>(decreasing_code_key(node->info->code)) << 32 | k);
    if (node->fg) nodes.push_back(node->fg);
    if (node->fd) nodes.push_back(node->fd);
  }
  int n = static_cast<int>(nodes.size());
  *nb = n;
  // At least one byte so that an empty table is still a block to release.
  auto *tabl = static_cast<zeb_avl_t *>(
      std::malloc(std::max<size_t>(1, sizeof(zeb_avl_t) * nodes.size())));
  if (!tabl) {
    *nb = 0;
    return nullptr;
  }
  // Decreasing codes, the order of compare_freq; equal codes stay in the
  // order of the walk.
  sort_by_key(keyed);
  for (int k = 0; k < n; ++k) tabl[k] = nodes[keyed[k] & 0xffffffffu];
  return tabl;
}

zeb_avl_t zeb_avl_code2word(zeb_avl_t *tabl, int nb, int code, int *index) {
  if (index) *index = 0;
  if (!tabl || nb <= 0) return nullptr;
  // The probe lives on the stack and stands for a table entry.
  type_info probe_info;
  probe_info.code = code;
  zeb_avl_type probe_node;
  probe_node.info = &probe_info;
  zeb_avl_t probe = &probe_node;
  auto *found = static_cast<zeb_avl_t *>(
      std::bsearch(&probe, tabl, static_cast<size_t>(nb), sizeof(zeb_avl_t), compare_freq));
  if (!found) return nullptr;
  if (index) *index = static_cast<int>(found - tabl);
  return *found;
}

}  // extern "C"

namespace slu::internal::lexicon {

zeb_avl_t insert_record(zeb_avl_t tree, const char *key, int code, bool counted) {
  if (key == nullptr) return tree;
  type_info *info = new_type_info(key, code);
  if (info == nullptr) return tree;
  char grew = 0;
  bool stored = false;
  tree = insert_below(tree, info, &grew, 1, nullptr, counted, &stored);
  if (!stored) free_type_info(info);  // the key was present: the record stays ours
  return tree;
}

std::unordered_map<int, std::string> code_texts(const std::vector<ActionEntry> &records) {
  // The lexicon's tree and table, built as add_word_lexicon and
  // lexicon_sort_code build them.
  zeb_avl_t tree = nullptr;
  for (const ActionEntry &record : records)
    tree = insert_record(tree, record.text.c_str(), record.code, /*counted=*/false);
  int size = 0;
  zeb_avl_t *table = zeb_avl_tree2table_freq(tree, &size);
  std::unordered_map<int, std::string> texts;
  for (const ActionEntry &record : records) {
    if (record.code < 0 || texts.count(record.code) > 0) continue;
    if (const zeb_avl_t node = zeb_avl_code2word(table, size, record.code, nullptr))
      texts.emplace(record.code, node->info->key_string);
  }
  std::free(table);
  zeb_libere_avl(tree);
  return texts;
}

}  // namespace slu::internal::lexicon
