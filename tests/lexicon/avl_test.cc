// Keyed records, the AVL tree with its record-exchanging rotations, and the
// code-sorted table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "zeb_liblex.h"

namespace {

using test_support::captured;

// A tree under test: numbers its nodes in order of creation and draws it as
// key:byte[n] (left, right), "-" for an empty side.
class Tree {
 public:
  // Releases the whole tree from root when the Tree goes out of scope, so each test's nodes go
  // with it.
  ~Tree() { zeb_libere_avl(root); }

  // Inserts a new record; returns the height flag.
  char insert(const std::string &key, int code, int rebalance = 1) {
    type_info *info = new_type_info(key.c_str(), code);
    // Starts at 7, a value the insertion never returns, so a call that left the flag unset would
    // show up.
    char flag = 7;
    // ZEB_AVL_NB_NODE is a global counter shared by every test, so only its change across this
    // call tells whether a node was made.
    int before = ZEB_AVL_NB_NODE;
    zeb_avl_t old_root = root;
    root = zeb_insere_avl(root, info, &flag, rebalance, nullptr);
    // Rotations exchange records between nodes instead of relinking them, so after the first
    // insertion the root pointer must not change.
    if (old_root) {
      EXPECT_EQ(root, old_root) << "the root node moved";
    }
    // Exactly one more node means the record now belongs to the tree; otherwise (a duplicate or
    // keyless key) nothing was stored.
    if (ZEB_AVL_NB_NODE == before + 1)
      number_new_node(root);
    else
      free_type_info(info);  // not stored: still ours
    return flag;
  }

  std::string draw() const { return draw(root); }
  int number(zeb_avl_t node) const { return numbers.at(node); }

  zeb_avl_t root = nullptr;

 private:
  // Walks the whole tree in preorder and gives the next number to the single node not yet in the
  // map, so numbers follow creation order whatever record a node holds later.
  void number_new_node(zeb_avl_t node) {
    if (!node) return;
    if (!numbers.count(node)) numbers[node] = static_cast<int>(numbers.size()) + 1;
    number_new_node(node->fg);
    number_new_node(node->fd);
  }

  std::string draw(zeb_avl_t node) const {
    if (!node) return "-";
    // dq is left height minus right height (check_subtree checks this); positive values get an
    // explicit sign, as in "c:+1[1] (b:0[2], -)", where c has only a left child.
    std::string byte = node->dq > 0 ? "+" + std::to_string(node->dq) : std::to_string(node->dq);
    std::string s = std::string(node->info->key_string) + ":" + byte + "[" +
                    std::to_string(numbers.at(node)) + "]";
    // A leaf is drawn without parentheses; a node with one child shows "-" on the empty side.
    if (node->fg || node->fd) s += " (" + draw(node->fg) + ", " + draw(node->fd) + ")";
    return s;
  }

  std::map<zeb_avl_t, int> numbers;
};

// One insertion: the key, the drawing expected afterwards and the height flag expected back.
struct Step {
  const char *key;
  const char *tree;
  int flag;
};

TEST(AvlTree, WorkedExampleStepByStep) {
  // After "a", node 1 (made for c) holds b through a right rotation and the height stays 2, so the
  // flag is 0; after "g" the height goes from 2 to 3, so the flag is 1.
  const Step steps[] = {
      {"c", "c:0[1]", 1},
      {"b", "c:+1[1] (b:0[2], -)", 1},
      {"a", "b:0[1] (a:0[3], c:0[2])", 0},
      {"g", "b:-1[1] (a:0[3], c:-1[2] (-, g:0[4]))", 1},
      {"d", "b:-1[1] (a:0[3], d:0[2] (c:0[4], g:0[5]))", 0},
      {"e", "d:0[1] (b:0[2] (a:0[3], c:0[4]), g:+1[5] (e:0[6], -))", 0},
      {"f", "d:0[1] (b:0[2] (a:0[3], c:0[4]), f:0[5] (e:0[7], g:0[6]))", 0},
  };
  Tree t;
  // Snapshot of the global counter, since earlier tests have already raised it.
  int counter = ZEB_AVL_NB_NODE;
  int code = 1;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(t.insert(s.key, code++), s.flag);
    EXPECT_EQ(t.draw(), s.tree);
    // Whatever rotations ran, the top node is still the first one created.
    EXPECT_EQ(t.number(t.root), 1);
  }
  EXPECT_EQ(ZEB_AVL_NB_NODE, counter + 7);

  // A key already present changes nothing and is not stored.
  type_info *again = new_type_info("b", 99);
  // The duplicate "b" must come back with the same root, flag 0, no new node and its code 99
  // untouched, so it is still the caller's to free.
  char flag = 7;
  EXPECT_EQ(zeb_insere_avl(t.root, again, &flag, 1, nullptr), t.root);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ZEB_AVL_NB_NODE, counter + 7);
  EXPECT_EQ(t.draw(), steps[6].tree);
  EXPECT_EQ(again->code, 99);
  free_type_info(again);

  // The listing is in key order with each code as given at insertion: c=1, b=2, a=3, g=4, d=5,
  // e=6, f=7.
  EXPECT_EQ(captured([&](FILE *f) { zeb_affiche_avl_simple(t.root, f); }),
            "a\t3\nb\t2\nc\t1\nd\t5\ne\t6\nf\t7\ng\t4\n");
  EXPECT_EQ(zeb_avl_size(t.root), 7);

  // The preorder copy, then the table sorted by decreasing code.
  zeb_avl_t preorder[7];
  // i is the next free slot; copy_tree2table writes each node in preorder and advances it, ending
  // at the node count.
  int i = 0;
  copy_tree2table(t.root, preorder, &i);
  EXPECT_EQ(i, 7);
  std::string keys;
  for (zeb_avl_t n : preorder) keys += n->info->key_string;
  EXPECT_EQ(keys, "dbacfeg");

  int nb = -1;
  // The table is heap-allocated and freed with std::free below; codes 7 down to 1 give f, e, d, g,
  // a, b, c.
  zeb_avl_t *tabl = zeb_avl_tree2table_freq(t.root, &nb);
  ASSERT_EQ(nb, 7);
  keys.clear();
  for (int k = 0; k < nb; ++k) keys += tabl[k]->info->key_string;
  EXPECT_EQ(keys, "fedgabc");

  struct Search {
    int code;
    int node;  // 0: none
    int index;
  };
  // Code 4 is g, now in node 6 at index 3, and code 1 is c in node 4 at the last index; codes
  // above (8) and below (0) every code give null with index 0.
  for (const Search &s : {Search{4, 6, 3}, Search{7, 5, 0}, Search{8, 0, 0}, Search{1, 4, 6},
                          Search{0, 0, 0}}) {
    SCOPED_TRACE(s.code);
    int index = -1;
    zeb_avl_t n = zeb_avl_code2word(tabl, nb, s.code, &index);
    EXPECT_EQ(index, s.index);
    if (s.node == 0) {
      EXPECT_EQ(n, nullptr);
    } else {
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(t.number(n), s.node);
      EXPECT_EQ(n->info->code, s.code);
    }
  }
  std::free(tabl);
}

// Each case ends with a left-right or right-left double rotation in which the last key lands on
// one side or the other of the new middle node, so one side keeps a byte of plus or minus 1.
TEST(AvlTree, DoubleRotationsWithNonZeroBytes) {
  struct Case {
    const char *keys;
    const char *tree;
  };
  const Case cases[] = {
      {"ebfadc", "d:0[1] (b:0[5] (a:0[4], c:0[6]), e:-1[2] (-, f:0[3]))"},
      {"ebfacd", "c:0[1] (b:+1[5] (a:0[4], -), e:0[2] (d:0[6], f:0[3]))"},
      {"baedfc", "d:0[1] (b:0[3] (a:0[2], c:0[6]), e:-1[4] (-, f:0[5]))"},
      {"baecfd", "c:0[1] (b:+1[3] (a:0[2], -), e:0[4] (d:0[6], f:0[5]))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    Tree t;
    // Codes are all 0 because only the shape is checked.
    for (const char *k = c.keys; *k; ++k) t.insert(std::string(1, *k), 0);
    EXPECT_EQ(t.draw(), c.tree);
  }
}

TEST(AvlTree, WithoutRebalancingBytesFollowHeightsAndWrap) {
  Tree t;
  // With rebalancing off, the bytes still follow the heights: a right-leaning chain of four gives
  // -3 at the top.
  for (const char *k : {"a", "b", "c", "d"}) t.insert(k, 0, 0);
  EXPECT_EQ(t.draw(), "a:-3[1] (-, b:-2[2] (-, c:-1[3] (-, d:0[4])))");

  // A chain of 130 higher and higher keys: the root's byte, -129, wraps to
  // +127 on 8 bits; nothing is rotated.
  Tree chain;
  // Zero-padded keys "k000" to "k129" sort in numeric order, so every key goes to the far right;
  // the root's byte is 0 - 129 and its right child's 0 - 128, which still fits in a signed byte.
  for (int i = 0; i < 130; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "k%03d", i);
    chain.insert(key, i, 0);
  }
  EXPECT_EQ(chain.root->dq, 127);
  EXPECT_EQ(chain.root->fd->dq, -128);
  EXPECT_STREQ(chain.root->info->key_string, "k000");
  EXPECT_EQ(zeb_avl_size(chain.root), 130);
}

// Each rotation returns 0 and leaves the tree untouched when the child or grandchild it needs is
// missing.
TEST(AvlTree, RotationsNeedTheirChildren) {
  // b with a left child a only: no left rotation, and no double rotation
  // since the inner grandchild is missing.
  Tree t;
  t.insert("b", 1);
  t.insert("a", 2);
  const std::string before = t.draw();
  EXPECT_EQ(zeb_rotation_avl_gauche(t.root), 0);
  EXPECT_EQ(zeb_rotation_avl_gauche_droite(t.root), 0);
  EXPECT_EQ(zeb_rotation_avl_droite_gauche(t.root), 0);
  char flag = 7;
  EXPECT_EQ(zeb_reequilibre_gauche(t.root, nullptr, &flag), 0);
  // The failed rebalancing must not have written the flag either.
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(t.draw(), before);

  // A right rotation exchanges records and bytes; the top node stays.
  zeb_avl_t top = t.root;
  // The byte travels with its record, so b shows +1 although node 2 has no children.
  EXPECT_EQ(zeb_rotation_avl_droite(top), 1);
  EXPECT_EQ(t.root, top);
  EXPECT_EQ(t.draw(), "a:0[1] (-, b:+1[2])");
}

// Node pointers do not follow records: a record pointer keeps its key and code while the node it
// sat in takes another record.
TEST(AvlTree, NodesChangeRecordsButRecordsKeepTheirContents) {
  Tree t;
  t.insert("c", 3);
  t.insert("b", 2);
  // A stack record used only as a search key; the search compares keys, so its code is not used.
  type_info probe{const_cast<char *>("c"), 0};
  zeb_avl_t node = zeb_recherche_avl(t.root, &probe);
  ASSERT_NE(node, nullptr);
  type_info *record = node->info;
  t.insert("a", 1);  // right rotation at the node that held c
  EXPECT_STREQ(node->info->key_string, "b");
  EXPECT_STREQ(record->key_string, "c");
  EXPECT_EQ(record->code, 3);
  EXPECT_EQ(zeb_recherche_avl(t.root, &probe)->info, record);
}

// (An empty tree, a null root, is an empty lexicon: its size, queries,
// table and listing are those of LexiconFiles.ForwardFiles' empty file and
// Lexicon.WordsAddedOneByOne.)
TEST(AvlTree, FirstInsertionAndARecordWithoutKey) {
  // The first insertion: a new node, byte 0, flag 1, counter + 1.
  int counter = ZEB_AVL_NB_NODE;
  type_info *info = new_type_info("x", 5);
  char flag = 0;
  // A null root stands for an empty tree, and the insertion returns the new root.
  zeb_avl_t root = zeb_insere_avl(nullptr, info, &flag, 1, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->info, info);
  EXPECT_EQ(root->dq, 0);
  EXPECT_EQ(root->fg, nullptr);
  EXPECT_EQ(root->fd, nullptr);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ZEB_AVL_NB_NODE, counter + 1);

  // A record without a key is never stored.
  type_info *keyless = new_type_info(nullptr, 1);
  EXPECT_EQ(keyless->key_string, nullptr);
  EXPECT_EQ(zeb_insere_avl(root, keyless, &flag, 1, nullptr), root);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ZEB_AVL_NB_NODE, counter + 1);
  free_type_info(keyless);
  zeb_libere_avl(root);
}

TEST(Records, CopyKeyAndPrintLines) {
  // The key is copied: changing the caller's buffer afterwards leaves the record's key unchanged.
  char key[] = "mot";
  type_info *info = new_type_info(key, -4);
  key[0] = 'X';
  EXPECT_STREQ(info->key_string, "mot");
  EXPECT_EQ(info->code, -4);
  // Every format but 2 prints "key<TAB>code"; format 2 prints "code key".
  for (int format : {0, 1, 3, -1})
    EXPECT_EQ(captured([&](FILE *f) { print_type_info(info, format, f); }), "mot\t-4\n")
        << format;
  EXPECT_EQ(captured([&](FILE *f) { print_type_info(info, 2, f); }), "-4 mot\n");
  free_type_info(info);
}

TEST(Records, KeysCompareAsUnsignedBytes) {
  Tree t;
  // Bytes compare unsigned: uppercase before lowercase, a prefix before its extensions ("a" before
  // "ab"), and bytes above 0x7f after all ASCII.
  for (const char *k : {"\xc3\xa9t\xc3\xa9", "ab", "a", "B", "Z", "b"}) t.insert(k, 0);
  EXPECT_EQ(captured([&](FILE *f) { zeb_affiche_avl_simple(t.root, f); }),
            "B\t0\nZ\t0\na\t0\nab\t0\nb\t0\n\xc3\xa9t\xc3\xa9\t0\n");
  // "\xff" ranks above "a" only if bytes compare as unsigned; as a signed char it would be
  // negative.
  type_info a{const_cast<char *>("a"), 0}, high{const_cast<char *>("\xff"), 0};
  EXPECT_LT(compare_info(&a, &high), 0);
  EXPECT_GT(compare_info(&high, &a), 0);
}

// A table built from a tree with the given codes (keys k0, k1, ...).
struct Table {
  // Distinct keys k0, k1, ... make every code stored, including repeated ones.
  explicit Table(const std::vector<int> &codes) {
    for (size_t i = 0; i < codes.size(); ++i) tree.insert("k" + std::to_string(i), codes[i]);
    tabl = zeb_avl_tree2table_freq(tree.root, &nb);
  }
  ~Table() { std::free(tabl); }
  std::vector<int> codes() const {
    std::vector<int> out;
    for (int i = 0; i < nb; ++i) out.push_back(tabl[i]->info->code);
    return out;
  }
  Tree tree;
  zeb_avl_t *tabl = nullptr;
  int nb = -1;
};

TEST(CodeTable, ExtremeCodesSortAndAreFound) {
  // The extremes check that ordering holds where the difference of two codes would not fit in an
  // int.
  Table t({0, INT_MIN, INT_MAX, -1, 1, INT_MIN + 1, INT_MAX - 1});
  EXPECT_EQ(t.codes(), (std::vector<int>{INT_MAX, INT_MAX - 1, 1, 0, -1, INT_MIN + 1, INT_MIN}));
  for (int i = 0; i < t.nb; ++i) {
    int code = t.tabl[i]->info->code, index = -1;
    EXPECT_EQ(zeb_avl_code2word(t.tabl, t.nb, code, &index), t.tabl[i]) << code;
    EXPECT_EQ(index, i);
  }
  zeb_avl_t a = t.tabl[0], b = t.tabl[t.nb - 1];
  // compare_freq takes pointers to table entries and returns a negative value when the first one
  // has the higher code, which gives decreasing order.
  EXPECT_LT(compare_freq(&a, &b), 0);
  EXPECT_GT(compare_freq(&b, &a), 0);
  EXPECT_EQ(compare_freq(&a, &a), 0);
}

TEST(CodeTable, SharedCodesStandTogether) {
  // With three records coded 5, the lookup may return any of them, so only its code and the index
  // that points at it are checked.
  Table t({5, 9, 5, 1, 5});
  EXPECT_EQ(t.codes(), (std::vector<int>{9, 5, 5, 5, 1}));
  int index = -1;
  zeb_avl_t n = zeb_avl_code2word(t.tabl, t.nb, 5, &index);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->info->code, 5);
  EXPECT_EQ(t.tabl[index], n);
  // Below and above every code.
  for (int code : {0, 10, INT_MIN, INT_MAX}) {
    index = -1;
    EXPECT_EQ(zeb_avl_code2word(t.tabl, t.nb, code, &index), nullptr);
    EXPECT_EQ(index, 0);
  }
}

// The table is a snapshot of node pointers: a later insertion shows up only in a table built
// again.
TEST(CodeTable, SnapshotIgnoresLaterInsertions) {
  Table t({3, 2});
  t.tree.insert("k9", 7);
  EXPECT_EQ(t.nb, 2);
  int index;
  EXPECT_EQ(zeb_avl_code2word(t.tabl, t.nb, 7, &index), nullptr);
  int nb;
  zeb_avl_t *fresh = zeb_avl_tree2table_freq(t.tree.root, &nb);
  EXPECT_EQ(nb, 3);
  EXPECT_NE(zeb_avl_code2word(fresh, nb, 7, &index), nullptr);
  // Code 7 is the highest, so it sits at index 0.
  EXPECT_EQ(index, 0);
  std::free(fresh);
}

// Checks order, AVL balance and balance bytes; returns the height.
int check_subtree(zeb_avl_t node, const std::string *low, const std::string *high,
                  std::set<zeb_avl_t> &seen) {
  // Bounds narrow as the walk descends, so a left key must be below and a right key above every
  // ancestor on the way; an empty side has height 0 and a leaf 1.
  if (!node) return 0;
  // A node reached twice would mean a shared subtree or a cycle after a rotation.
  EXPECT_TRUE(seen.insert(node).second) << "a node is reached twice";
  std::string key = node->info->key_string;
  if (low) {
    EXPECT_LT(*low, key);
  }
  if (high) {
    EXPECT_LT(key, *high);
  }
  int hl = check_subtree(node->fg, low, &key, seen);
  int hr = check_subtree(node->fd, &key, high, seen);
  EXPECT_EQ(node->dq, hl - hr) << "at " << key;
  EXPECT_LE(std::abs(hl - hr), 1) << "at " << key;
  return std::max(hl, hr) + 1;
}

TEST(AvlProperty, RandomInsertionsKeepTheTreeBalancedAndTheRootInPlace) {
  // A fixed seed keeps the run the same each time; five letters with lengths 1 to 6 give 19530
  // possible keys, so many short keys come up again.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> letter('a', 'e'), length(1, 6);
  std::uniform_int_distribution<int> code(INT_MIN, INT_MAX);
  Tree t;
  zeb_avl_t first_root = nullptr;
  std::map<std::string, int> expected;
  for (int step = 0; step < 4000; ++step) {
    std::string key(length(rng), ' ');
    for (char &c : key) c = static_cast<char>(letter(rng));
    // Every seventh step forces an extreme code, INT_MAX on odd steps and INT_MIN on even ones, so
    // repeated extreme codes fill the table.
    int value = step % 7 == 0 ? (step % 2 ? INT_MAX : INT_MIN) : code(rng);
    char flag = t.insert(key, value);
    // emplace keeps the first code, just as the tree ignores a key already present.
    bool is_new = expected.emplace(key, value).second;
    if (!is_new) {
      ASSERT_EQ(flag, 0);
    }
    if (!first_root) first_root = t.root;
    ASSERT_EQ(t.root, first_root);
    // The full check costs a walk of the whole tree, so it runs every 50 steps and on each of the
    // last steps.
    if (step % 50 == 0 || step > 3950) {
      std::set<zeb_avl_t> seen;
      check_subtree(t.root, nullptr, nullptr, seen);
      ASSERT_EQ(seen.size(), expected.size());
      // Stops at the first failure rather than repeating it over thousands of steps.
      if (::testing::Test::HasFailure()) return;
    }
  }
  // Every record is found with its first code.
  for (const auto &[key, value] : expected) {
    type_info probe{const_cast<char *>(key.c_str()), 0};
    zeb_avl_t n = zeb_recherche_avl(t.root, &probe);
    ASSERT_NE(n, nullptr) << key;
    EXPECT_EQ(n->info->code, value);
  }
  // The table holds every node once, by decreasing code.
  int nb;
  zeb_avl_t *tabl = zeb_avl_tree2table_freq(t.root, &nb);
  ASSERT_EQ(nb, static_cast<int>(expected.size()));
  // A set of pointers smaller than nb would mean a node appears twice in the table.
  std::set<zeb_avl_t> nodes(tabl, tabl + nb);
  EXPECT_EQ(nodes.size(), expected.size());
  for (int i = 1; i < nb; ++i) ASSERT_GE(tabl[i - 1]->info->code, tabl[i]->info->code);
  // Every 97th entry is sampled; with repeated codes the lookup may return another node with the
  // same code, so the code and index are checked rather than the node itself.
  for (int i = 0; i < nb; i += 97) {
    int index;
    zeb_avl_t n = zeb_avl_code2word(tabl, nb, tabl[i]->info->code, &index);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->info->code, tabl[i]->info->code);
    EXPECT_EQ(tabl[index], n);
  }
  std::free(tabl);
}

}  // namespace
