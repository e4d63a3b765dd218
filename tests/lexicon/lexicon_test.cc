// The lexicon registry: lexicon files in both formats, words added one by
// one, the code-sorted table, the queries and the fatal errors.
//
// A process has 100 lexicon ids in all; ctest runs every test in a process
// of its own.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "zeb_liblex.h"

namespace {

// Writes lexicon files into a temporary folder removed at the end.
class LexiconFiles : public ::testing::Test {
 protected:
  // The counter gives each call its own name, lex0.txt, lex1.txt and so on, so one test can load
  // several files without one overwriting another.
  std::string file(const std::string &content) {
    const std::string path = dir_ / ("lex" + std::to_string(count_++) + ".txt");
    test_support::write_file(path, content);
    return path;
  }

 private:
  test_support::ScratchDir dir_;
  int count_ = 0;
};

// The table, position by position, as key=code.
std::string table(int id) {
  std::string out;
  char *word;
  int code;
  // Walks positions from 0 until either query fails, so the string shows exactly the positions the
  // table answers for. Codes come out highest first, as in "b=6 a=5 d=3 c=2".
  for (int i = 0; index2word(id, i, &word) && index2code(id, i, &code); ++i)
    out += std::string(out.empty() ? "" : " ") + word + "=" + std::to_string(code);
  return out;
}

std::string listing(int id, int format) {
  // The listing is printed to the FILE that captured supplies and comes back as text. Format 1
  // gives "key\tcode" lines and format 2 "code key" lines, both from the lowest code up.
  return test_support::captured([&](FILE *f) { print_lexicon_sort_code(id, format, f); });
}

int code_of(int id, const std::string &word) {
  // A missing word leaves INT_MIN as the result, and the EXPECT_EQ names that word, so a missing
  // key fails the test instead of passing with some stray code.
  int code = INT_MIN;
  EXPECT_EQ(word2code(id, word.c_str(), &code), 1) << "missing: " << word;
  return code;
}

// One load_lexicon input together with the code each key must get, the maximum code, the size and
// the table it must produce.
struct ForwardCase {
  const char *name;
  std::string content;
  std::vector<std::pair<std::string, int>> records;
  // max_code starts at 0 and counts every record read, duplicates included, so "a 5\na 9\n" gives
  // 9 even though a keeps 5.
  int max_code;
  int size;
  std::string table;  // positions 0, 1, ... as key=code (printable keys only)
};

TEST_F(LexiconFiles, ForwardFiles) {
  // In the first case a gets 5 and b takes the previous code plus one, 6. Then c gets 2 and d gets
  // 3, and the table lists these from the highest code down.
  const ForwardCase cases[] = {
      {"codes and running codes", "a 5\nb\nc 2\nd\n", {{"a", 5}, {"b", 6}, {"c", 2}, {"d", 3}},
       6, 4, "b=6 a=5 d=3 c=2"},
      {"bare keys", "x\ny\nz\n", {{"x", 1}, {"y", 2}, {"z", 3}}, 3, 3, "z=3 y=2 x=1"},
      {"first record of a key wins", "a 5\na 9\n", {{"a", 5}}, 9, 1, "a=5"},
      {"duplicate still counts as previous code", "a 5\na 9\nb\n", {{"a", 5}, {"b", 10}}, 10, 2,
       "b=10 a=5"},
      {"tabs, blanks, fields after the second", "k\t\t4  rest of line\nl   -2x\n",
       {{"k", 4}, {"l", -2}}, 4, 2, "k=4 l=-2"},
      {"signs and trailing text after digits", "p +7\nq -0\nr 12abc\n",
       {{"p", 7}, {"q", 0}, {"r", 12}}, 12, 3, "r=12 p=7 q=0"},
      {"extreme codes", "lo -2147483648\nhi 2147483647\n",
       {{"lo", INT_MIN}, {"hi", INT_MAX}}, INT_MAX, 2, "hi=2147483647 lo=-2147483648"},
      {"all codes negative", "a -3\nb -5\n", {{"a", -3}, {"b", -5}}, 0, 2, "a=-3 b=-5"},
      {"last line without newline", "a 1\nb", {{"a", 1}, {"b", 2}}, 2, 2, "b=2 a=1"},
      {"empty file", "", {}, 0, 0, ""},
  };
  for (const ForwardCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads its own file into a fresh id and deletes it afterwards, so the cases never
    // share a lexicon.
    int id = load_lexicon(file(c.content).c_str());
    for (const auto &[key, code] : c.records) EXPECT_EQ(code_of(id, key), code) << key;
    EXPECT_EQ(max_code_lexicon(id), c.max_code);
    EXPECT_EQ(size_lexicon(id), c.size);
    EXPECT_EQ(table(id), c.table);
    delete_lexicon(id);
  }
}

TEST_F(LexiconFiles, ForwardListingAndLookUps) {
  int id = load_lexicon(file("a 5\nb\nc 2\nd\n").c_str());
  // Both listings run from the lowest code up, the reverse of the table's order.
  EXPECT_EQ(listing(id, 1), "c\t2\nd\t3\na\t5\nb\t6\n");
  EXPECT_EQ(listing(id, 2), "2 c\n3 d\n5 a\n6 b\n");

  char *word = nullptr;
  // Code 3 belongs to d, the bare key that took the running code after "c 2".
  EXPECT_EQ(code2word(id, 3, &word), 1);
  EXPECT_STREQ(word, "d");
  char *again = nullptr;
  index2word(id, 2, &again);
  // This compares pointers, not text. Position 2 of "b=6 a=5 d=3 c=2" is d, and both queries hand
  // back the same char pointer.
  EXPECT_EQ(again, word) << "the stored key itself is handed out";

  int index = -1;
  // Positions count from the highest code: 6 is at 0 and 5 is at 1.
  EXPECT_EQ(code2index(id, 5, &index), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(code2index(id, 6, &index), 1);
  EXPECT_EQ(index, 0);
  index = -1;
  // Code 4 lies between the present codes 3 and 5. The search fails yet still sets index to 0,
  // unlike the search for code -1 below.
  EXPECT_EQ(code2index(id, 4, &index), 0);
  EXPECT_EQ(index, 0) << "a failed search writes 0";

  // Nothing written on failure.
  word = nullptr;
  // Every lookup below fails: codes 4 and -1 are absent, positions 4 and -1 fall outside the four
  // entries, and "e" was never read. None of them may touch word, code or index.
  int code = 77;
  index = 77;
  EXPECT_EQ(code2word(id, 4, &word), 0);
  EXPECT_EQ(code2word(id, -1, &word), 0);
  EXPECT_EQ(code2index(id, -1, &index), 0);
  EXPECT_EQ(index2code(id, 4, &code), 0);
  EXPECT_EQ(index2code(id, -1, &code), 0);
  EXPECT_EQ(index2word(id, 4, &word), 0);
  EXPECT_EQ(word2code(id, "e", &code), 0);
  EXPECT_EQ(word, nullptr);
  EXPECT_EQ(code, 77);
  EXPECT_EQ(index, 77);

  // Passing a null out pointer turns word2code into a presence check.
  EXPECT_EQ(word2code(id, "a", nullptr), 1) << "membership test";
  EXPECT_EQ(word2code(id, "e", nullptr), 0);
}

TEST_F(LexiconFiles, ForwardKeysKeepBlanksBeforeThemAndCarriageReturns) {
  int id = load_lexicon(file(" a 5\n\tb\n").c_str());
  // With a leading blank the key is " a", so "a" alone is not found.
  EXPECT_EQ(word2code(id, "a", nullptr), 0);
  EXPECT_EQ(code_of(id, " a"), 5);
  EXPECT_EQ(code_of(id, "\tb"), 6);

  // A line with no code field keeps its carriage return as part of the key. After digits, the "\r"
  // counts as trailing text and is ignored, so b still gets 7.
  id = load_lexicon(file("a\r\nb 7\r\n").c_str());
  EXPECT_EQ(code_of(id, "a\r"), 1);
  EXPECT_EQ(code_of(id, "b"), 7);
  EXPECT_EQ(word2code(id, "a", nullptr), 0);
  EXPECT_EQ(size_lexicon(id), 2);
}

TEST_F(LexiconFiles, ForwardLinesWithoutFieldsAreKeysAsRead) {
  int id = load_lexicon(file("a 1\n\nb\n \t\nc").c_str());
  EXPECT_EQ(code_of(id, "a"), 1);
  // An empty line becomes the key "\n" and takes running code 2 after a's 1.
  EXPECT_EQ(code_of(id, "\n"), 2);
  EXPECT_EQ(code_of(id, "b"), 3);
  // The blank-only line also becomes a key with its newline kept. "b\n" and the final "c" give
  // plain keys.
  EXPECT_EQ(code_of(id, " \t\n"), 4);
  EXPECT_EQ(code_of(id, "c"), 5);
  EXPECT_EQ(size_lexicon(id), 5);
}

TEST_F(LexiconFiles, LongLinesArriveInParts) {
  // The reader takes at most 3999 characters of a line at a time. So 5000 'w's become a key of
  // 3999 characters with code 1 and one of 1001 characters with code 2.
  int id = load_lexicon(file(std::string(5000, 'w') + "\n").c_str());
  EXPECT_EQ(size_lexicon(id), 2);
  EXPECT_EQ(code_of(id, std::string(3999, 'w')), 1);
  EXPECT_EQ(code_of(id, std::string(1001, 'w')), 2);

  // A code in the second part belongs to the key in front of it there.
  id = load_lexicon(file(std::string(3999, 'x') + "y 42\n").c_str());
  // The first 3999 characters fill one part with no code field, so they get running code 1. "y 42"
  // is then read as a line of its own.
  EXPECT_EQ(code_of(id, std::string(3999, 'x')), 1);
  EXPECT_EQ(code_of(id, "y"), 42);
}

TEST_F(LexiconFiles, InverseFiles) {
  // Each line gives the code, then the key, and fields after the key are ignored, so c is never
  // stored. The later "7 a" and "9 b" repeat keys and are dropped, but 9 still raises the maximum
  // code.
  int id = load_lexicon_inv(file("5 a\n7 b c\n  -3\tneg\n7 a\n9 b\n").c_str());
  EXPECT_EQ(code_of(id, "a"), 5);
  EXPECT_EQ(code_of(id, "b"), 7);
  EXPECT_EQ(code_of(id, "neg"), -3);
  EXPECT_EQ(word2code(id, "c", nullptr), 0);
  EXPECT_EQ(max_code_lexicon(id), 9);
  EXPECT_EQ(size_lexicon(id), 3);
  EXPECT_EQ(table(id), "b=7 a=5 neg=-3");

  // As in forward files, a carriage return right after the key stays in it.
  id = load_lexicon_inv(file("4 x\r\n").c_str());
  EXPECT_EQ(code_of(id, "x\r"), 4);
}

TEST_F(LexiconFiles, ListingsReadBackInBothFormats) {
  int id = load_lexicon(file("un 10\ndeux\ntrois -4\nquatre 0\n").c_str());
  // The format 0 listing is read back as a forward file and the format 2 listing as an inverse
  // file. Each must rebuild the same table and the same listing as the original.
  int forward = load_lexicon(file(listing(id, 0)).c_str());
  int inverse = load_lexicon_inv(file(listing(id, 2)).c_str());
  for (int other : {forward, inverse}) {
    EXPECT_EQ(table(other), table(id));
    EXPECT_EQ(listing(other, 1), listing(id, 1));
  }
}

TEST(Lexicon, WordsAddedOneByOne) {
  // A new lexicon has no table until one is built, so its table pointer is still null.
  int id = new_lexicon();
  EXPECT_EQ(size_lexicon(id), 0);
  EXPECT_EQ(max_code_lexicon(id), 0);
  EXPECT_EQ(T_tabl_avl_lexicon[id], nullptr);
  EXPECT_EQ(listing(id, 1), "");
  char *nothing = nullptr;
  int no_index = -1;
  // On an empty lexicon code 0 is not found, and the index is still set to 0.
  EXPECT_EQ(code2word(id, 0, &nothing), 0);
  EXPECT_EQ(code2index(id, 0, &no_index), 0);
  EXPECT_EQ(no_index, 0) << "a failed search writes 0";

  // The second call repeats w with code 8. w keeps 4 as its code, yet max_code takes 8.
  EXPECT_EQ(add_word_lexicon(id, "w", 4), 1);
  EXPECT_EQ(add_word_lexicon(id, "w", 8), 1);
  EXPECT_EQ(size_lexicon(id), 2) << "every call counts";
  EXPECT_EQ(max_code_lexicon(id), 8);
  EXPECT_EQ(code_of(id, "w"), 4);
  // Building the table drops the repeated record, so size falls from 2 to 1.
  lexicon_sort_code(id);
  EXPECT_EQ(size_lexicon(id), 1);
  EXPECT_EQ(table(id), "w=4");

  // The table is stale until rebuilt: its one entry now shows another
  // record (the rotations of the insertions moved the records between the
  // nodes), the positions past it are out of reach, and w's code is found
  // no more.
  for (const char *w : {"a", "b", "c", "d", "e"}) add_word_lexicon(id, w, -1);
  // Size again counts calls, 1 + 5 = 6, though the table still has a single position.
  EXPECT_EQ(size_lexicon(id), 6);
  int code = 0;
  char *word = nullptr;
  EXPECT_EQ(index2code(id, 1, &code), 0);
  EXPECT_EQ(index2word(id, 5, &word), 0);
  EXPECT_EQ(index2code(id, 0, &code), 1);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(code2word(id, 4, &word), 0);
  int index = -1;
  EXPECT_EQ(code2index(id, 4, &index), 0);
  EXPECT_EQ(index, 0);

  // A listing rebuilds the table: every record in it, by code.
  const std::vector<std::string> lines = test_support::lines_of(listing(id, 1));
  ASSERT_EQ(lines.size(), 6u);
  // The listing runs from the lowest code up, so w's 4 comes last after the five -1 records. The
  // rebuilt table puts w first, at position 0.
  EXPECT_EQ(lines.back(), "w\t4");
  EXPECT_EQ(size_lexicon(id), 6);
  EXPECT_EQ(index2code(id, 0, &code), 1);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(index2code(id, 5, &code), 1);
  EXPECT_EQ(code, -1);
}

TEST(Lexicon, AddCodeToWord) {
  int id = new_lexicon();
  add_word_lexicon(id, "a", 1);
  add_word_lexicon(id, "b", 2);
  add_word_lexicon(id, "c", 3);
  lexicon_sort_code(id);
  // addcode2word adds 10 to a's code 1, giving 11. It leaves max_code at 3 and the table's
  // positions unchanged.
  EXPECT_EQ(addcode2word(id, "a", 10), 1);
  EXPECT_EQ(code_of(id, "a"), 11);
  EXPECT_EQ(max_code_lexicon(id), 3);
  EXPECT_EQ(table(id), "c=3 b=2 a=11") << "the table keeps its order until rebuilt";
  // A key absent from the lexicon gets nothing added and returns 0.
  EXPECT_EQ(addcode2word(id, "z", 1), 0);
  lexicon_sort_code(id);
  EXPECT_EQ(table(id), "a=11 c=3 b=2");

  // A sum outside the int range is refused and changes nothing.
  EXPECT_EQ(addcode2word(id, "a", INT_MAX), 0);
  // 2 + INT_MIN fits and gives INT_MIN + 2. Adding -3 after that would fall below INT_MIN, so that
  // call is refused.
  EXPECT_EQ(addcode2word(id, "b", INT_MIN), 1);
  EXPECT_EQ(code_of(id, "b"), INT_MIN + 2);
  EXPECT_EQ(addcode2word(id, "b", -3), 0);
  EXPECT_EQ(code_of(id, "a"), 11);
  EXPECT_EQ(code_of(id, "b"), INT_MIN + 2);
}

TEST(Lexicon, NegativeCodesAreReachedByIndexOnly) {
  int id = new_lexicon();
  add_word_lexicon(id, "m", -7);
  lexicon_sort_code(id);
  // max_code starts at 0 and only a larger code raises it, so -7 leaves it at 0.
  EXPECT_EQ(max_code_lexicon(id), 0);
  char *word = nullptr;
  // Lookups by code never reach a negative code, while the table position still holds it.
  EXPECT_EQ(code2word(id, -7, &word), 0);
  int code = 0;
  EXPECT_EQ(index2code(id, 0, &code), 1);
  EXPECT_EQ(code, -7);
}

TEST(Lexicon, DeleteReleasesAndNeverReusesTheId) {
  int id = new_lexicon();
  add_word_lexicon(id, "a", 1);
  lexicon_sort_code(id);
  // Nb_Avl_Lexicon holds the number of ids handed out, which is also the id the next new_lexicon
  // returns.
  int created = Nb_Avl_Lexicon;
  delete_lexicon(id);
  // Deletion frees the tree and the table and nulls both pointers. Size and maximum code stay
  // readable at their last values.
  EXPECT_EQ(T_avl_lexicon[id], nullptr);
  EXPECT_EQ(T_tabl_avl_lexicon[id], nullptr);
  EXPECT_EQ(size_lexicon(id), 1);
  EXPECT_EQ(max_code_lexicon(id), 1);
  delete_lexicon(id);  // nothing left: does nothing
  EXPECT_EQ(Nb_Avl_Lexicon, created);
  // The deleted id is not given out again: the count is unchanged and the next creation takes the
  // following id.
  EXPECT_EQ(new_lexicon(), created);

  // Queries on the deleted lexicon find nothing and read nothing.
  char *word;
  int code, index = -1;
  EXPECT_EQ(index2word(id, 0, &word), 0);
  EXPECT_EQ(index2code(id, 0, &code), 0);
  EXPECT_EQ(code2word(id, 1, &word), 0);
  // Even on a deleted lexicon, a failed code2index writes 0.
  EXPECT_EQ(code2index(id, 1, &index), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(word2code(id, "a", &code), 0);
}

// ---- Fatal errors: one line on stderr, exit status 1 ----------------------

using ::testing::ExitedWithCode;

using test_support::exactly;

TEST_F(LexiconFiles, FileErrorsDeathTest) {
  struct Case {
    const char *name;
    bool inverse;
    std::string content;  // empty: the file is missing
    std::string message;  // after "ERREUR : "; <file> stands for the path
  };
  // In the running-code case, b would take 2147483647 + 1, which does not fit an int. Inverse
  // lines with no key, blank ones included, are echoed in the message as read, newline and all.
  const Case cases[] = {
      {"missing file", false, "", "can't open: <file>"},
      {"missing inverse file", true, "", "can't open: <file>"},
      {"word as second field", false, "a b 3\n", "bad format in: <file>"},
      {"sign without digits", false, "a -\n", "bad format in: <file>"},
      {"carriage return before digits", false, "a \r5\n", "bad format in: <file>"},
      {"code above the int range", false, "a 2147483648\n", "bad format in: <file>"},
      {"code below the int range", false, "a -2147483649\n", "bad format in: <file>"},
      {"running code past the int range", false, "a 2147483647\nb\n", "bad format in: <file>"},
      {"inverse code not a number", true, "5 a\nx b\n", "bad format in: <file>"},
      {"inverse code out of range", true, "99999999999 a\n", "bad format in: <file>"},
      {"inverse empty line", true, "5 a\n\n", "bad inv (code word) format: \n"},
      {"inverse blank line", true, " \t\n", "bad inv (code word) format:  \t\n"},
      {"inverse code without key", true, "5 a\n6\n", "bad inv (code word) format: 6\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.content.empty() ? "/nonexistent/lexicon.txt" : file(c.content);
    std::string expected = "ERREUR : " + c.message;
    size_t at = expected.find("<file>");
    if (at != std::string::npos) expected.replace(at, 6, path);
    expected += "\n";
    // The loader runs in a child process. Reaching std::exit(0) means it accepted the file, which
    // fails the ExitedWithCode(1) check.
    EXPECT_EXIT(
        {
          if (c.inverse)
            load_lexicon_inv(path.c_str());
          else
            load_lexicon(path.c_str());
          std::exit(0);
        },
        ExitedWithCode(1), exactly(expected));
  }
}

TEST(LexiconDeathTest, RegistryHoldsOneHundredCreations) {
  // Each of the three ways of creating a lexicon is tried in its own child, after that child has
  // used up the registry.
  for (int creation = 0; creation < 3; ++creation) {
    SCOPED_TRACE(creation);
    EXPECT_EXIT(
        {
          for (int i = Nb_Avl_Lexicon; i < MAX_LEXICON_AVL; ++i) {
            int id = new_lexicon();
            // Exit status 2 marks an id given out of sequence and fails the status check.
            if (id != i) std::exit(2);
            // Deleting every third lexicon gives no room back, so the creation after the loop
            // still finds the registry full.
            if (i % 3 == 0) delete_lexicon(id);
          }
          if (creation == 0) new_lexicon();
          if (creation == 1) load_lexicon("/dev/null");
          if (creation == 2) load_lexicon_inv("/dev/null");
          std::exit(0);
        },
        ExitedWithCode(1), "^ERREUR : cste 'MAX_LEXICON_AVL' too small \n$");
  }
}

}  // namespace
