// Pattern keywords: the parser, the slot graphs and the keyword graph.
#include "pattern.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "number_words.h"

namespace slu::internal::compiler {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// Blanks separate words, and the special bytes end a word even without a blank, so "(a|b)" reads
// as five tokens.
bool is_special(char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '|'; }
// These are the bytes of a list name after "$". A reference stops at the first other byte, which
// must then be a blank, a special byte or the end.
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Recursive-descent parser with one cursor, pos_. Each method skips blanks itself through peek. On
// the first error it records a 1-based column and a message and returns false up the chain,
// leaving the tree partly built.
class PatternParser {
 public:
  explicit PatternParser(std::string_view text) : text_(text) {}

  bool parse(PatternNode *tree) {
    // The whole text is one set of alternatives closed by the end. Since peek returns '\0' at the
    // end, a stray ")" or "]" at the top level is reported as unexpected.
    if (!alternatives(tree, '\0')) return false;
    return true;
  }
  int error_column() const { return error_column_; }
  const std::string &error() const { return error_; }

 private:
  // Always returns false, so a caller can write return fail(...). Every caller returns at once, so
  // only the first error is kept.
  bool fail(std::size_t at, std::string what) {
    error_column_ = static_cast<int>(at) + 1;
    error_ = std::move(what);
    return false;
  }
  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }
  // Skips blanks before looking, so pos_ is left on the byte returned.
  char peek() {
    skip_blanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // seq ("|" seq)*, up to `closing` (consumed by the caller) or the end.
  bool alternatives(PatternNode *node, char closing) {
    node->kind = PatternNode::Kind::kAlternatives;
    node->column = static_cast<int>(pos_) + 1;
    for (;;) {
      PatternNode branch;
      // `at` is the first non-blank byte of the branch, where an empty-branch error points.
      const std::size_t at = (skip_blanks(), pos_);
      if (!sequence(&branch)) return false;
      const char next = peek();
      // The message depends on context: "a |" or "| a" give "empty alternative", "[ ]" gives
      // "empty optional part", "( )" gives "empty group", and a blank text gives "empty pattern".
      if (branch.children.empty())
        return fail(at < text_.size() ? at : pos_,
                    next == '|' || !node->children.empty() ? "empty alternative"
                    : closing == ']'                       ? "empty optional part"
                    : closing == ')'                       ? "empty group"
                                                           : "empty pattern");
      node->children.push_back(std::move(branch));
      if (next == '|') {
        ++pos_;
        continue;
      }
      // A closing byte that is not this level's, such as ")" inside "[ ... ]", falls through to
      // "unexpected". The end of the text inside a group returns true, so the group's caller can
      // name the unclosed bracket at its own column.
      if (next == closing) break;
      if (next == '\0') return true;  // the caller reports the missing closing
      return fail(pos_, std::string("unexpected \"") + next + "\"");
    }
    // A lone branch replaces the node, so "a b" yields a kSequence root and only "a | b" keeps a
    // kAlternatives node.
    if (node->children.size() == 1) {
      PatternNode only = std::move(node->children.front());
      *node = std::move(only);
    }
    return true;
  }

  // Reads items until a byte that ends a sequence, leaving that byte for alternatives to judge. An
  // empty sequence is accepted here and rejected by the caller.
  bool sequence(PatternNode *node) {
    node->kind = PatternNode::Kind::kSequence;
    node->column = static_cast<int>(pos_) + 1;
    for (;;) {
      const char c = peek();
      if (c == '\0' || c == '|' || c == ')' || c == ']') return true;
      PatternNode item;
      item.column = static_cast<int>(pos_) + 1;
      if (c == '(' || c == '[') {
        // `open` keeps the bracket's position, so a missing closer is reported at the bracket;
        // e.g. "a ( b" fails at column 3.
        const std::size_t open = pos_++;
        const char closing = c == '(' ? ')' : ']';
        if (!alternatives(&item, closing)) return false;
        if (peek() != closing) return fail(open, std::string("\"") + c + "\" without \"" + closing + "\"");
        ++pos_;
        // "[ x ]" becomes a kOptional with the parsed contents as its one child, at the bracket's
        // column. "( x )" adds no node of its own.
        if (c == '[') {
          PatternNode optional;
          optional.kind = PatternNode::Kind::kOptional;
          optional.column = static_cast<int>(open) + 1;
          optional.children.push_back(std::move(item));
          item = std::move(optional);
        }
      } else if (c == '$') {
        if (!reference(&item)) return false;
      } else {
        // A word is any run of other bytes, so "a$b" or "l'eau" stay whole words.
        const std::size_t begin = pos_;
        while (pos_ < text_.size() && !is_blank(text_[pos_]) && !is_special(text_[pos_]))
          ++pos_;
        item.kind = PatternNode::Kind::kWord;
        item.text = std::string(text_.substr(begin, pos_ - begin));
      }
      node->children.push_back(std::move(item));
    }
  }

  // "$name", "$number" or "$number(low..high)".
  bool reference(PatternNode *node) {
    const std::size_t dollar = pos_++;
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
    if (pos_ == begin) return fail(dollar, "\"$\" without a list name");
    node->text = std::string(text_.substr(begin, pos_ - begin));
    // The name is compared as a whole, and names are read greedily, so a longer name such as
    // "$numbers" is a list.
    node->kind = node->text == kNumberSlot ? PatternNode::Kind::kNumber : PatternNode::Kind::kList;
    if (node->kind == PatternNode::Kind::kNumber) {
      node->low = kDefaultNumberLow;
      node->high = kDefaultNumberHigh;
      // Only a number takes a range. After a list name, "(" is a special byte and starts a group,
      // so "$city(a)" reads as $city followed by ( a ).
      if (pos_ < text_.size() && text_[pos_] == '(' && !range(node)) return false;
    }
    // The name must be followed by a blank, a special byte or the end; e.g. "$city-x" fails at the
    // "-".
    if (pos_ < text_.size() && !is_blank(text_[pos_]) && !is_special(text_[pos_]))
      return fail(pos_, "unexpected \"" + std::string(1, text_[pos_]) + "\" after $" + node->text);
    return true;
  }

  // Reads at most 7 digits, so stoll cannot overflow. An eighth digit is left unread and then
  // fails the ".." or ")" check in range. No sign is accepted, so bounds are never negative.
  bool number(long long *value) {
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) &&
           pos_ - begin < 7)
      ++pos_;
    if (pos_ == begin) return false;
    *value = std::stoll(std::string(text_.substr(begin, pos_ - begin)));
    return true;
  }

  bool range(PatternNode *node) {
    // Any malformed part is reported at the "(" column. The comma expression advances past ".."
    // before the high bound is read. E.g. "$number(5..12)" gives low 5 and high 12, while
    // "$number(12..5)" passes the syntax and fails the order check below.
    const std::size_t open = pos_++;
    if (!number(&node->low) || text_.substr(pos_, 2) != ".." || (pos_ += 2, !number(&node->high)) ||
        pos_ >= text_.size() || text_[pos_] != ')')
      return fail(open, "bad number range, expected ($number(low..high))");
    ++pos_;
    if (node->low > node->high || node->high > kLargestNumber)
      return fail(open, "bad number range, expected low <= high <= " +
                            std::to_string(kLargestNumber));
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int error_column_ = 0;
  std::string error_;
};

// ---- The keyword graph, first with empty arcs ------------------------------

struct Nfa {
  // An arc before empty arcs are removed. slot is the index in slots of the list or number
  // occurrence the arc was copied from, -1 for pattern words and empty arcs. slot_first marks a
  // copy of a slot graph's first arc, which carries the value.
  struct Arc {
    int from, to;
    std::string word;  // empty: an empty arc
    int slot = -1;
    bool slot_first = false;
    std::string value;
  };
  struct Slot {
    std::string name;
    int first_state, end_state;  // its graph's states: [first, end)
  };
  int states = 0;
  std::vector<Arc> arcs;
  std::vector<Slot> slots;
  int add_state() { return states++; }
  void add_empty(int from, int to) { arcs.push_back({from, to, std::string(), -1, false, std::string()}); }
};

// Builds the pattern's paths from a given state, one fresh state per word. The state returned by
// build never has arcs leaving it yet, so the caller can go on from it.
class NfaBuilder {
 public:
  NfaBuilder(const SlotGraphOf &slot_graph, Nfa *nfa) : slot_graph_(slot_graph), nfa_(*nfa) {}

  // The state at which the node's paths end, from `from`; -1 on a failure.
  int build(const PatternNode &node, int from) {
    switch (node.kind) {
      case PatternNode::Kind::kWord: {
        const int to = nfa_.add_state();
        nfa_.arcs.push_back({from, to, node.text, -1, false, std::string()});
        return to;
      }
      case PatternNode::Kind::kSequence:
        for (const PatternNode &child : node.children)
          if ((from = build(child, from)) < 0) return -1;
        return from;
      // Each branch starts at `from` and ends with an empty arc into a join state. E.g. "( a | b
      // )" from 0 gives join 1, a: 0→2, b: 0→3, and empty arcs 2→1 and 3→1.
      case PatternNode::Kind::kAlternatives: {
        const int join = nfa_.add_state();
        for (const PatternNode &child : node.children) {
          const int end = build(child, from);
          if (end < 0) return -1;
          nfa_.add_empty(end, join);
        }
        return join;
      }
      case PatternNode::Kind::kOptional: {
        const int end = build(node.children.front(), from);
        if (end < 0) return -1;
        // The empty arc from start to end makes the part skippable while leaving its own paths
        // unchanged.
        nfa_.add_empty(from, end);
        return end;
      }
      case PatternNode::Kind::kList:
      case PatternNode::Kind::kNumber:
        return slot(node, from);
    }
    return -1;
  }

  int error_column = 0;
  std::string error;

 private:
  // Copies the slot graph into a block [offset, offset + states), entered by an empty arc from
  // `from`; each final leaves by an empty arc to a fresh exit state. The exit lies outside the
  // block, which lets slot_of_state tell a word after the slot from one inside it. E.g. a 3-state
  // graph added at 5 states gets states 5..7 and exit 8.
  int slot(const PatternNode &node, int from) {
    const SlotGraph *graph = slot_graph_(node);
    if (graph == nullptr) {
      error_column = node.column;
      error = "unknown list $" + node.text;
      return -1;
    }
    const int index = static_cast<int>(nfa_.slots.size());
    const int offset = nfa_.states;
    nfa_.states += graph->states;
    nfa_.slots.push_back({node.text, offset, nfa_.states});
    nfa_.add_empty(from, offset);
    for (const SlotGraph::Arc &arc : graph->arcs)
      nfa_.arcs.push_back(
          {offset + arc.from, offset + arc.to, arc.word, index, arc.first, arc.value});
    const int exit = nfa_.add_state();
    for (int final_state : graph->finals) nfa_.add_empty(offset + final_state, exit);
    return exit;
  }

  const SlotGraphOf &slot_graph_;
  Nfa &nfa_;
};

KeywordGraph::Arc keyword_arc(int from, int to, std::string word,
                              KeywordGraph::Output output = KeywordGraph::Output::kNone,
                              int weight = 0) {
  KeywordGraph::Arc arc;
  arc.from = from;
  arc.to = to;
  arc.word = std::move(word);
  arc.output = output;
  arc.weight = weight;
  return arc;
}

}  // namespace

bool parse_pattern(std::string_view text, PatternNode *tree, int *error_column,
                   std::string *error) {
  PatternParser parser(text);
  *tree = PatternNode();
  if (parser.parse(tree)) return true;
  *error_column = parser.error_column();
  *error = parser.error();
  return false;
}

// Optional parts are included and only the first branch of alternatives is followed; e.g. "a [ b ]
// ( c | d )" gives a b c.
std::vector<std::string> pattern_example(const PatternNode &tree, const SlotExample &slot_example) {
  std::vector<std::string> words;
  switch (tree.kind) {
    case PatternNode::Kind::kWord:
      words.push_back(tree.text);
      break;
    case PatternNode::Kind::kSequence:
    case PatternNode::Kind::kOptional:
      for (const PatternNode &child : tree.children) {
        const std::vector<std::string> part = pattern_example(child, slot_example);
        words.insert(words.end(), part.begin(), part.end());
      }
      break;
    case PatternNode::Kind::kAlternatives:
      words = pattern_example(tree.children.front(), slot_example);
      break;
    case PatternNode::Kind::kList:
    case PatternNode::Kind::kNumber:
      words = slot_example(tree);
      break;
  }
  return words;
}

SlotGraph build_slot_graph(const std::vector<SlotForm> &forms, bool keyed_by_value) {
  // A trie of the forms, its first arcs keyed by (word, value) or word.
  struct TrieNode {
    std::map<std::pair<std::string, std::string>, int> next;
    bool final = false;
  };
  std::vector<TrieNode> trie(1);
  for (const SlotForm &form : forms) {
    int node = 0;
    for (std::size_t i = 0; i < form.words.size(); ++i) {
      // Only the first word's key carries the value. With keyed_by_value, two items starting with
      // the same word but with different values get separate first arcs, while their later words
      // can still merge.
      const std::pair<std::string, std::string> key(
          form.words[i], i == 0 && keyed_by_value ? form.value : std::string());
      auto found = trie[node].next.find(key);
      if (found == trie[node].next.end()) {
        trie.emplace_back();
        found = trie[node].next.emplace(key, static_cast<int>(trie.size()) - 1).first;
      }
      node = found->second;
    }
    trie[node].final = true;
  }
  // Nodes with the same future become one state, from the leaves up
  // (children always have higher indices than their parent).
  using Signature = std::pair<bool, std::vector<std::tuple<std::string, std::string, int>>>;
  std::map<Signature, int> state_of;
  std::vector<int> state(trie.size(), -1);
  SlotGraph graph;
  graph.states = 0;
  std::vector<Signature> signatures;
  // Scanning from the highest index down means each child's state is known when its parent's
  // signature is made. Nodes with equal finality and equal (word, value, target) arcs share a
  // state. The trie's map yields arcs in sorted key order, so equal futures produce equal
  // signatures.
  for (std::size_t n = trie.size(); n-- > 0;) {
    Signature signature;
    signature.first = trie[n].final;
    for (const auto &[key, child] : trie[n].next)
      signature.second.emplace_back(key.first, key.second, state[child]);
    if (n == 0) {
      // The root is never merged with another node; the other states are numbered from 1 as they
      // are first met.
      state[0] = -2;  // the root is written as state 0 below
      signatures.push_back(std::move(signature));
      break;
    }
    auto found = state_of.find(signature);
    if (found == state_of.end()) {
      found = state_of.emplace(std::move(signature), graph.states + 1).first;
      ++graph.states;
    }
    state[n] = found->second;
  }
  graph.states += 1;  // the root, state 0
  std::set<int> written = {0};
  auto add_arcs = [&graph](int from, const Signature &signature) {
    if (signature.first) graph.finals.push_back(from);
    for (const auto &[word, value, to] : signature.second)
      graph.arcs.push_back({from, to, word, from == 0, value});
  };
  // E.g. items "paris" and "lyon", each with its own value: both leaves have signature (final, no
  // arcs) and become state 1. This gives arcs 0→1 "lyon" and 0→1 "paris", final 1, and 2 states.
  add_arcs(0, signatures.back());
  for (const auto &[signature, id] : state_of) add_arcs(id, signature);
  return graph;
}

std::vector<SlotForm> number_slot_forms(long long low, long long high) {
  // E.g. 1..12 has 12 values, at most 1000, so every form carries its decimal value. The default
  // 0..9999 has 10000 values, and its forms carry none. All forms of one value share that value.
  const bool enumerated = high - low + 1 <= kMostEnumeratedNumbers;
  std::vector<SlotForm> forms;
  for (long long v = low; v <= high; ++v)
    for (std::vector<std::string> &words : number_forms(v))
      forms.push_back({std::move(words), enumerated ? std::to_string(v) : std::string()});
  return forms;
}

bool build_keyword_graph(const PatternNode &tree, const SlotGraphOf &slot_graph, int skip_cost,
                         KeywordGraph *graph, int *error_column, std::string *error) {
  Nfa nfa;
  // The start is NFA state 0, created before any other.
  const int start = nfa.add_state();
  NfaBuilder builder(slot_graph, &nfa);
  const int end = builder.build(tree, start);
  if (end < 0) {
    *error_column = builder.error_column;
    *error = builder.error;
    return false;
  }
  // Arcs by source, and the states each state reaches over empty arcs.
  std::vector<std::vector<int>> word_arcs(nfa.states), empty_arcs(nfa.states);
  for (std::size_t i = 0; i < nfa.arcs.size(); ++i)
    (nfa.arcs[i].word.empty() ? empty_arcs : word_arcs)[nfa.arcs[i].from].push_back(
        static_cast<int>(i));
  // Breadth-first over empty arcs, including the state itself; seen keeps each state once.
  auto closure = [&](int state) {
    std::vector<int> reached = {state};
    std::vector<bool> seen(nfa.states, false);
    seen[state] = true;
    for (std::size_t i = 0; i < reached.size(); ++i)
      for (int arc : empty_arcs[reached[i]]) {
        const int to = nfa.arcs[arc].to;
        if (!seen[to]) seen[to] = true, reached.push_back(to);
      }
    return reached;
  };
  // Returns -1 for the pattern's own states, including a slot's entry and exit states.
  auto slot_of_state = [&](int state) {
    for (std::size_t j = 0; j < nfa.slots.size(); ++j)
      if (state >= nfa.slots[j].first_state && state < nfa.slots[j].end_state)
        return static_cast<int>(j);
    return -1;
  };

  // The graph without empty arcs: each state takes the word arcs of the
  // states it reaches over empty arcs; the states from which the end is
  // reached over empty arcs get one empty arc to it.
  *graph = KeywordGraph();
  for (const Nfa::Slot &slot : nfa.slots) graph->slot_names.push_back(slot.name);
  std::map<int, int> number_of = {{start, 0}};
  std::vector<int> order = {start};
  struct Pending {
    int from, to;
    const Nfa::Arc *arc;
    int leaving_slot;
  };
  std::vector<Pending> pending;
  std::vector<int> to_end;
  // Breadth-first over states reached by word arcs; number_of serves here only as the set of
  // states already queued. A state x takes every word arc leaving its empty-arc closure as its
  // own. When x is inside a slot and the arc starts outside it, the arc is the first word after
  // that slot.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int x = order[i];
    const int inside = slot_of_state(x);
    for (int t : closure(x)) {
      if (t == end && x != end) to_end.push_back(x);
      for (int a : word_arcs[t]) {
        const Nfa::Arc &arc = nfa.arcs[a];
        if (number_of.emplace(arc.to, 0).second) order.push_back(arc.to);
        const bool leaves = inside >= 0 && slot_of_state(t) != inside;
        pending.push_back({x, arc.to, &arc, leaves ? inside : -1});
      }
    }
  }
  // If the start reaches the end over empty arcs alone, as in "[ a ]", some path says nothing.
  if (std::find(to_end.begin(), to_end.end(), start) != to_end.end()) {
    *error_column = tree.column;
    *error = "a path of the pattern says no word";
    return false;
  }
  // States numbered in the order met, the end last; a state for the
  // keyword's action before a slot that begins the keyword comes after the
  // start.
  const bool slot_first = std::any_of(pending.begin(), pending.end(), [&](const Pending &p) {
    return p.from == start && p.arc->slot_first;
  });
  int next = slot_first ? 2 : 1;
  for (int state : order)
    if (state != start && state != end) number_of[state] = next++;
  number_of[end] = next;
  graph->states = next + 1;
  auto ends_at = [&](int state) {
    return state == end || std::find(to_end.begin(), to_end.end(), state) != to_end.end();
  };
  std::set<std::pair<int, int>> skips;
  using Output = KeywordGraph::Output;
  if (slot_first) graph->arcs.push_back(keyword_arc(0, 1, std::string(), Output::kKeyword));
  // A slot's first arc takes priority: it outputs the slot action even when it also begins the
  // keyword or leaves a previous slot. Other start arcs output the keyword action, and the first
  // word after a slot outputs its end.
  for (const Pending &p : pending) {
    KeywordGraph::Arc arc = keyword_arc(number_of[p.from], number_of[p.to], p.arc->word);
    arc.slot_word = p.arc->slot >= 0;
    if (p.arc->slot_first) {
      arc.output = Output::kSlot;
      arc.slot = p.arc->slot;
      arc.value = p.arc->value;
      if (p.from == start) arc.from = 1;
    } else if (p.from == start) {
      arc.output = Output::kKeyword;
    } else if (p.leaving_slot >= 0) {
      arc.output = Output::kEndSlot;
      arc.slot = p.leaving_slot;
    }
    // Skip arcs go only where the word outputs nothing, is not a slot's word and is not the last
    // word of a path, at most once per pair of states. E.g. in "a b c" only b gets one.
    graph->arcs.push_back(arc);
    // An inner plain word may be left out.
    if (arc.output == Output::kNone && !arc.slot_word && !ends_at(p.to) &&
        skips.emplace(arc.from, arc.to).second)
      graph->arcs.push_back(
          keyword_arc(arc.from, arc.to, std::string(), Output::kNone, skip_cost));
  }
  // States that reached the end over empty arcs, such as the state after a in "a [ b ]", get one
  // empty arc to the end in place of them.
  for (int x : to_end)
    graph->arcs.push_back(keyword_arc(number_of[x], number_of[end], std::string()));
  return true;
}

}  // namespace slu::internal::compiler
