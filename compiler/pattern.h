// Pattern keywords: a keyword's content read as words, "( a | b )"
// alternatives, "[ a ]" optional parts, "$list" references and "$number" or
// "$number(lo..hi)", and the graph of its paths that the compiler writes
// into the section transducer.
//
// The graph has one start state (0) and one end state (the last); every
// path from the start to the end says the keyword one way. Its arcs read a
// word or nothing, and tell what they output: the keyword's action (the
// first arc of every path), a slot action (the first word of a list or
// number occurrence), an end of slot (the first word after a slot), or
// nothing.
#ifndef COMPILER_PATTERN_H
#define COMPILER_PATTERN_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace slu::internal::compiler {

// ---- Parse tree -----------------------------------------------------------

struct PatternNode {
  enum class Kind { kWord, kSequence, kAlternatives, kOptional, kList, kNumber };
  Kind kind = Kind::kSequence;
  std::string text;             // the word, or the list's name
  long long low = 0, high = 0;  // a number's range
  int column = 0;               // 1-based, in the parsed text
  std::vector<PatternNode> children;
};

// The range of "$number" without bounds.
inline constexpr long long kDefaultNumberLow = 0;
inline constexpr long long kDefaultNumberHigh = 9999;
// A number range of at most this many values gives each value its own
// paths (the value is in the slot action); a larger one is a number acceptor
// whose value is read from the words.
inline constexpr long long kMostEnumeratedNumbers = 1000;

// Parses `text`; on an error, false with the 1-based column and what is
// wrong.
bool parse_pattern(std::string_view text, PatternNode *tree, int *error_column,
                   std::string *error);

// One example of what the pattern says: the first alternative, optional
// parts, the first entry of a list, the low end of a number.
using SlotExample = std::function<std::vector<std::string>(const PatternNode &)>;
std::vector<std::string> pattern_example(const PatternNode &tree, const SlotExample &slot_example);

// ---- Slot graphs ----------------------------------------------------------

// The words of a list or a number: an acyclic graph from state 0, with the
// value on the first arc of each path (or no value: a number acceptor).
struct SlotGraph {
  struct Arc {
    int from, to;
    std::string word;
    bool first;         // leaves state 0
    std::string value;  // on a first arc
  };
  int states = 1;
  std::vector<Arc> arcs;
  std::vector<int> finals;
};

// One way of saying a slot's value.
struct SlotForm {
  std::vector<std::string> words;
  std::string value;
};

// The smallest graph over the forms whose paths share what follows their
// first arc. With keyed_by_value, a first arc belongs to one value;
// without, values are left out and paths share their first arcs as well.
SlotGraph build_slot_graph(const std::vector<SlotForm> &forms, bool keyed_by_value);

// The forms of the numbers low..high (number_forms of each), with the value
// in decimal when the range is enumerated, else empty.
std::vector<SlotForm> number_slot_forms(long long low, long long high);

// ---- Keyword graph --------------------------------------------------------

struct KeywordGraph {
  enum class Output { kNone, kKeyword, kSlot, kEndSlot };
  struct Arc {
    int from = 0, to = 0;
    std::string word;  // empty: reads nothing
    Output output = Output::kNone;
    int slot = -1;      // for kSlot and kEndSlot: index in slot_names
    std::string value;  // for kSlot
    int weight = 0;
    bool slot_word = false;  // one of a slot's words
  };
  int states = 0;  // start 0, end states - 1
  std::vector<Arc> arcs;
  std::vector<std::string> slot_names;  // one per occurrence, in order
};

// The graph of a parsed pattern. slot_graph gives the graph of a list or
// number node (null: fails with "unknown list" at the node's column).
// Inner plain words get a skip arc of skip_cost. Fails when a path says
// nothing.
using SlotGraphOf = std::function<const SlotGraph *(const PatternNode &)>;
bool build_keyword_graph(const PatternNode &tree, const SlotGraphOf &slot_graph, int skip_cost,
                         KeywordGraph *graph, int *error_column, std::string *error);

}  // namespace slu::internal::compiler

#endif  // COMPILER_PATTERN_H
