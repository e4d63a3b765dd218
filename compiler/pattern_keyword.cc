// Pattern grammars: the root element's opt-in, the lists, and a pattern
// keyword's paths written into the section transducer.
#include <cstring>
#include <fstream>

#include "number_words.h"
#include "slu_compile.h"
#include "slu_constants.h"
#include "text_scan.h"

namespace slu::internal::compiler {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Uses the current source line, so end_list moves the line back to report an empty list where it
// was opened.
std::string at_line(const compile_state &st) { return " at line " + std::to_string(st.sources.line); }

bool list_failure(const compile_state &st, const std::string &what, Failure *failure) {
  return failed(failure, "bad list" + at_line(st) + ":", what);
}

// The synonyms of one list item, "a b | c", each with the item's value
// (the first synonym as written when value is empty).
bool add_item(const compile_state &st, std::string_view text, std::string value,
              std::vector<SlotForm> *items, Failure *failure) {
  // E.g. "New York | NYC" with no value gives two forms, [New, York] and [NYC], both valued "New
  // York". Empty synonyms, as in "a || b", are skipped.
  std::vector<std::vector<std::string>> synonyms;
  for (const std::string &synonym : split_words(text, "|")) {
    std::vector<std::string> words = split_words(synonym, " \t");
    if (words.empty()) continue;
    if (!check_words(words, failure)) return false;
    synonyms.push_back(std::move(words));
  }
  if (synonyms.empty()) return list_failure(st, "item without words: " + std::string(text), failure);
  if (value.empty()) {
    for (const std::string &word : synonyms.front()) value += (value.empty() ? "" : " ") + word;
  }
  for (std::vector<std::string> &words : synonyms) items->push_back({std::move(words), value});
  return true;
}

// A list file: one item per line, "value<TAB>synonyms" or the synonyms alone.
bool read_list_file(compile_state &st, const std::string &path, std::vector<SlotForm> *items,
                    Failure *failure) {
  std::ifstream in(path);
  if (!in) return failed(failure, "can't open:", path);
  std::string line;
  while (std::getline(in, line)) {
    // The carriage return of a CRLF line is dropped first, so it never ends up in a word or value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trimmed(line).empty()) continue;
    // Only the first tab splits. The trimmed text before it is the value; if that value is empty,
    // add_item falls back to the first synonym.
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      if (!add_item(st, line, std::string(), items, failure)) return false;
    } else if (!add_item(st, std::string_view(line).substr(tab + 1), trimmed(line.substr(0, tab)),
                         items, failure)) {
      return false;
    }
  }
  // bad() separates a read error from the normal end of the file.
  if (in.bad()) return failed(failure, "can't read:", path);
  return true;
}

// These are the same bytes a "$" reference reads in a pattern, so every accepted list can be
// referenced.
bool is_list_name(const std::string &name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// The graph of a list or number occurrence, built once per list and range.
const SlotGraph *slot_graph(compile_state &st, const PatternNode &node) {
  // Number graphs are cached per range under a key starting with "$", which a list name cannot
  // contain, so the two kinds never share an entry. An unknown list returns null, which
  // build_keyword_graph reports as an unknown list.
  std::string key;
  if (node.kind == PatternNode::Kind::kNumber) {
    key = "$number(" + std::to_string(node.low) + ".." + std::to_string(node.high) + ")";
  } else {
    key = node.text;
    if (st.lists.count(key) == 0) return nullptr;
  }
  auto found = st.slot_graphs.find(key);
  if (found == st.slot_graphs.end()) {
    SlotGraph graph;
    if (node.kind == PatternNode::Kind::kNumber) {
      // The keyed flag matches number_slot_forms' choice: an enumerated range keeps values on
      // first arcs, and a larger one becomes one acceptor.
      graph = build_slot_graph(number_slot_forms(node.low, node.high),
                               node.high - node.low + 1 <= kMostEnumeratedNumbers);
    } else {
      graph = build_slot_graph(st.lists[key], true);
    }
    found = st.slot_graphs.emplace(key, std::move(graph)).first;
  }
  return &found->second;
}

// "slot(<keyword>,"<name>","<value>")" and "end_slot(<keyword>,"<name>")",
// with spaces made "_" as in every action text.
std::string slot_action(int keyword, const std::string &name, const std::string &value) {
  // E.g. keyword 3, list city and value New York give slot(3,"city","New_York").
  std::string text =
      "slot(" + std::to_string(keyword) + ",\"" + name + "\",\"" + value + "\")";
  remove_space(text);
  return text;
}

std::string end_slot_action(int keyword, const std::string &name) {
  std::string text = "end_slot(" + std::to_string(keyword) + ",\"" + name + "\")";
  remove_space(text);
  return text;
}

}  // namespace

void handle_root(compile_state &st, const char *line) {
  // Only a root line met before any section counts. The field's failure is dropped, so patterns
  // stay off unless the field is present and reads oui.
  if (!st.sources.sections.empty()) return;
  std::string value;
  Failure ignored;
  if (get_field(line, "patterns", &value, &ignored) && value == "oui") st.patterns = true;
}

bool handle_list(compile_state &st, const char *line, Failure *failure) {
  // An open list is closed here when the next list begins.
  if (!st.open_list.empty() && !end_list(st, failure)) return false;
  std::string name, file;
  if (!get_field(line, "name", &name, failure) || !get_field(line, "file", &file, failure))
    return false;
  if (!is_list_name(name) || name == kNumberSlot)
    return list_failure(st, "a list's name is letters, digits and _, and not number: " + name,
                        failure);
  if (st.lists.count(name) != 0) return list_failure(st, "list defined twice: " + name, failure);
  st.open_list = name;
  st.open_list_line = st.sources.line;
  st.open_list_items.clear();
  // Without a file, the list stays open for item lines. With one, its items come from the file and
  // it closes at once, so later item lines are refused as outside any list.
  if (file.empty()) return true;
  // Relative paths are taken from the grammar's folder; absolute ones are used as written.
  const std::string path = file.front() == '/' ? file : st.grammar_folder + file;
  if (!read_list_file(st, path, &st.open_list_items, failure)) return false;
  return end_list(st, failure);
}

bool handle_item(compile_state &st, const char *line, Failure *failure) {
  if (st.open_list.empty()) return list_failure(st, "item outside of any list", failure);
  std::string value, content;
  if (!get_field(line, "value", &value, failure) || !get_content(line, &content, failure))
    return false;
  return add_item(st, content, value, &st.open_list_items, failure);
}

bool end_list(compile_state &st, Failure *failure) {
  if (st.open_list.empty()) return true;
  // The error names the line where the list was opened: the line counter is swapped for the report
  // and then restored.
  if (st.open_list_items.empty()) {
    const int line = st.sources.line;
    st.sources.line = st.open_list_line;
    list_failure(st, "empty list: " + st.open_list, failure);
    st.sources.line = line;
    return false;
  }
  st.lists[st.open_list] = std::move(st.open_list_items);
  st.open_list.clear();
  st.open_list_items.clear();
  return true;
}

bool handle_pattern_keyword(compile_state &st, const char *line, const std::string &action,
                            const std::string &content, Failure *failure) {
  // Columns count from the line's first byte.
  const char *begin = std::strchr(line, '>') + 1;
  while (is_blank(*begin)) ++begin;
  // offset is the 0-based index of the content's first byte, so offset plus a 1-based content
  // column gives a 1-based line column. E.g. content at index 20 with an error at its column 4
  // reports column 24.
  const int offset = static_cast<int>(begin - line);
  auto pattern_failure = [&](int column, const std::string &what) {
    return failed(failure,
                  "bad pattern" + at_line(st) + ", column " + std::to_string(offset + column) + ":",
                  what);
  };
  PatternNode tree;
  int column = 0;
  std::string error;
  if (!parse_pattern(content, &tree, &column, &error)) return pattern_failure(column, error);
  KeywordGraph graph;
  if (!build_keyword_graph(
          tree, [&st](const PatternNode &node) { return slot_graph(st, node); }, kSkipCost, &graph,
          &column, &error))
    return pattern_failure(column, error);

  // k numbers the keyword in its slot actions. a is the index of its action text, output by the
  // first arc of every path.
  const int k = st.keyword_number++;
  std::string text = keyword_action(st.section_id, st.sequence_number, k, action, content);
  remove_space(text);
  int a = 0;
  if (!from_action_to_index(st, text, &a, failure)) return false;
  // The example uses the first form of a number's low bound and a list's first item.
  const std::vector<std::string> example = pattern_example(tree, [&st](const PatternNode &node) {
    if (node.kind == PatternNode::Kind::kNumber) return number_forms(node.low).front();
    return st.lists[node.text].front().words;
  });
  st.sources.keywords.push_back(
      {st.sources.line, st.section_id, st.sequence_number, action, example, a});

  std::FILE *out = st.section_file.get();
  const int q = st.current_state;
  const int s = st.sequence_start;
  // The graph's states 1..states-1 become q+1..end, new states after q; state 0 is s in variable
  // order, else q. E.g. q = 10 and 4 states give 11, 12 and end 13.
  const int end = q + graph.states - 1;
  auto state = [&](int local) { return local == 0 ? (st.variable_order ? s : q) : q + local; };
  using Output = KeywordGraph::Output;
  std::vector<std::pair<const KeywordGraph::Arc *, int>> first_arcs;
  for (const KeywordGraph::Arc &arc : graph.arcs) {
    int output = 0;
    switch (arc.output) {
      case Output::kNone:
        break;
      case Output::kKeyword:
        output = a;
        break;
      case Output::kSlot:
        if (!from_action_to_index(st, slot_action(k, graph.slot_names[arc.slot], arc.value),
                                  &output, failure))
          return false;
        break;
      case Output::kEndSlot:
        if (!from_action_to_index(st, end_slot_action(k, graph.slot_names[arc.slot]), &output,
                                  failure))
          return false;
        break;
    }
    const char *input = arc.word.empty() ? kEpsilonText : arc.word.c_str();
    write_arc(out, state(arc.from), state(arc.to), input, output, arc.weight);
    // Every word read is entered in the word table; its index is not needed here.
    if (!arc.word.empty() && !from_word_to_index(st, arc.word, nullptr, failure)) return false;
    // First arcs are kept with their outputs for the repetition below.
    if (arc.from == 0) first_arcs.emplace_back(&arc, output);
  }
  // In variable order, an empty arc returns from the end to the sequence start. Otherwise, with
  // repetition, the keyword can follow itself and output its action again.
  if (st.variable_order) {
    write_arc(out, end, s, kEpsilonText, 0);
  } else if (st.repetition) {
    // Said again: the first arcs once more, from the keyword's end.
    for (const auto &[arc, output] : first_arcs)
      write_arc(out, end, state(arc->to), arc->word.empty() ? kEpsilonText : arc->word.c_str(),
                output, arc->weight);
  }
  if (action == "#end") {
    st.end_keyword_seen = true;
    st.T_end_state.push_back(end);
  }
  // Outside variable order, a joker from q to the end stands for the whole keyword, outputting its
  // action at kKeywordJokerCost.
  write_final(out, end, kKeywordFinalCost);
  if (!st.variable_order) write_arc(out, q, end, kJokerText, a, kKeywordJokerCost);
  // The next keyword's paths start from this keyword's end.
  st.current_state = end;
  return true;
}

}  // namespace slu::internal::compiler
