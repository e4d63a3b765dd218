// Records stored the registry's way without the registry: the first record
// of a key wins, and code_texts answers for each code what code2word
// answers, shared codes included, without touching the library's state.
#include "record_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "zeb_liblex.h"

namespace {

using Records = std::vector<slu::internal::ActionEntry>;
using Texts = std::unordered_map<int, std::string>;

// What code2word answers for every code of the records, on a lexicon of the
// registry filled with them in order.
Texts registry_texts(const Records &records) {
  const int lexid = new_lexicon();
  for (const slu::internal::ActionEntry &record : records)
    add_word_lexicon(lexid, record.text.c_str(), record.code);
  lexicon_sort_code(lexid);
  Texts texts;
  for (const slu::internal::ActionEntry &record : records) {
    char *word = nullptr;
    if (code2word(lexid, record.code, &word)) texts.emplace(record.code, word);
  }
  delete_lexicon(lexid);
  return texts;
}

// Which text stands for a shared code depends on the tree's shape: the
// first record in one table, the last in another, one in the middle in a
// third. These answers are quiro_slu's; they must not change.
TEST(CodeTexts, SharedCodesAnswerAsTheLexiconsSearch) {
  struct Case {
    const char *name;
    Records records;
    Texts texts;
  } cases[] = {
      {"two texts: the second", {{"a", 1}, {"b", 1}}, {{1, "b"}}},
      {"the same two the other way round: the second again", {{"b", 1}, {"a", 1}}, {{1, "a"}}},
      {"three texts: the first", {{"a", 1}, {"b", 1}, {"c", 1}}, {{1, "a"}}},
      {"five texts: the fourth", {{"x", 5}, {"n", 5}, {"h", 5}, {"u", 5}, {"r", 5}}, {{5, "u"}}},
      {"among other codes: the third of five",
       {{"b", 9}, {"x", 5}, {"n", 5}, {"c", 1}, {"h", 5}, {"u", 5}, {"r", 5}, {"d", 9}},
       {{1, "c"}, {5, "h"}, {9, "d"}}},
      {"a repeated text keeps its first code: 7 has no text",
       {{"x", 5}, {"y", 6}, {"x", 7}}, {{5, "x"}, {6, "y"}}},
      {"negative codes have no text", {{"a", -1}, {"b", 0}}, {{0, "b"}}},
      {"a key ends at its first NUL byte", {{std::string("k\0x", 3), 2}}, {{2, "k"}}},
      {"no record", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slu::internal::lexicon::code_texts(c.records), c.texts);
    EXPECT_EQ(registry_texts(c.records), c.texts);
  }
}

TEST(CodeTexts, AgreeWithCode2wordOnRandomTablesAndCountNoNode) {
  std::mt19937 random(17);
  // The registry gives out 100 lexicon ids per process.
  for (int table = 0; table < 90; ++table) {
    Records records;
    const int lines = 1 + static_cast<int>(random() % 60);
    const int codes = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < lines; ++i)
      records.push_back({"t" + std::to_string(random() % 40),
                         static_cast<int>(random() % codes) - 1});
    const int nodes = ZEB_AVL_NB_NODE;
    const Texts texts = slu::internal::lexicon::code_texts(records);
    EXPECT_EQ(ZEB_AVL_NB_NODE, nodes);
    EXPECT_EQ(texts, registry_texts(records)) << "table " << table;
  }
}

TEST(InsertRecord, TheFirstRecordOfAKeyWins) {
  for (const bool counted : {true, false}) {
    SCOPED_TRACE(counted);
    const int nodes = ZEB_AVL_NB_NODE;
    zeb_avl_t tree = nullptr;
    for (const slu::internal::ActionEntry &record : Records{{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}})
      tree = slu::internal::lexicon::insert_record(tree, record.text.c_str(), record.code, counted);
    tree = slu::internal::lexicon::insert_record(tree, nullptr, 5, counted);  // stores nothing
    EXPECT_EQ(zeb_avl_size(tree), 3);
    EXPECT_EQ(ZEB_AVL_NB_NODE - nodes, counted ? 3 : 0);
    type_info probe;
    probe.key_string = const_cast<char *>("b");
    const zeb_avl_t b = zeb_recherche_avl(tree, &probe);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->info->code, 1);
    zeb_libere_avl(tree);
  }
}

}  // namespace
