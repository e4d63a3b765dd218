// Element handlers (section, sequence, keyword) and the sequence closings.
// Each handler writes its lines to the open transducer files and numbers the
// words and actions it meets, in the order the symbol tables rely on.
#include <cstring>
#include <optional>
#include <utility>

#include "grammar_files.h"
#include "slu_compile.h"
#include "slu_constants.h"
#include "text_scan.h"

namespace slu::internal::compiler {

namespace {

// A section attribute that is required but absent or empty: its line is
// written as is, without the frame of ERREUR.
bool missing_section_field(const char *field, int section_id, Failure *failure) {
  return failed_with_line(failure, std::string("ERREUR: no ") + field +
                                       " field in section: " + std::to_string(section_id) + "\n");
}

// One attribute of a section line, read once: its value, or the failure
// that reading it gave. The failure is reported where the value is first
// needed, so that the files of the steps before stay as they were.
struct SectionAttribute {
  explicit SectionAttribute(const char *attribute_name) : name(attribute_name) {}
  const char *name;
  std::string value;
  bool read = false;
  Failure unread;
  std::vector<std::string> words;  // the value's words (start and end)
};

// A section line, parsed once before anything of the section is written.
struct SectionLine {
  SectionAttribute id{"id"};
  SectionAttribute action_start{"action_start"}, start{"start"};
  SectionAttribute action_end{"action_end"}, end{"end"};
};

SectionLine parse_section_line(const char *line) {
  SectionLine section;
  for (SectionAttribute *attribute : {&section.id, &section.action_start, &section.start,
                                      &section.action_end, &section.end})
    attribute->read = get_field(line, attribute->name, &attribute->value, &attribute->unread);
  for (SectionAttribute *words : {&section.start, &section.end})
    if (words->read) words->words = split_words(words->value, kWordSeparators);
  return section;
}

// The value of a required attribute: its read failure, or the missing
// field's line when it is empty.
bool require(const SectionAttribute &attribute, int section_id, Failure *failure) {
  if (!attribute.read) {
    *failure = attribute.unread;
    return false;
  }
  if (attribute.value.empty()) return missing_section_field(attribute.name, section_id, failure);
  return true;
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }


// "change_section(id,"action","words")" with its spaces made "_".
std::string section_action(const std::string &id, const SectionAttribute &action,
                           const SectionAttribute &words) {
  std::string text = "change_section(" + id + "," + quoted(action.value) + "," +
                     quoted(words.value) + ")";
  remove_space(text);
  return text;
}

// Enters the section action text `action`, then writes the path over the
// words whose last arc outputs it: the arc of word p goes from source(p) to
// first_target + p, and each word is entered right after its arc.
// *action_index is the action's index.
template <typename Source>
bool write_section_path(compile_state &st, std::FILE *out, const std::string &action,
                        const std::vector<std::string> &words, int first_target, Source source,
                        int *action_index, Failure *failure) {
  int &index = *action_index;
  if (!from_action_to_index(st, action, &index, failure)) return false;
  const int n = static_cast<int>(words.size());
  for (int p = 0; p < n; ++p) {
    write_arc(out, source(p), first_target + p, words[p].c_str(), p == n - 1 ? index : 0);
    if (!from_word_to_index(st, words[p], nullptr, failure)) return false;
  }
  return true;
}

// An arc that reads nothing and outputs `action` (0 for none).
void write_epsilon_arc(std::FILE *out, int source, int target, int action, int weight = 0) {
  write_arc(out, source, target, kEpsilonText, action, weight);
}

void write_start_arc(compile_state &st, int action) {
  write_epsilon_arc(st.section_file.get(), st.current_state, st.current_state + 1, action);
  ++st.current_state;
}

bool require_open_section(const compile_state &st, const char *line, Failure *failure) {
  if (st.section_file.is_open()) return true;
  return failed(failure, "element outside of any section:", line);
}

}  // namespace

std::string keyword_action(int section, int sequence, int keyword, const std::string &name,
                           const std::string &content) {
  return "action(" + std::to_string(section) + "," + std::to_string(sequence) + "," +
         std::to_string(keyword) + "," + quoted(name) + "," + quoted(content) + ")";
}

// A word must be one field of a transducer line and no reserved symbol:
// no tab in it, and not "<epsilon>" or "<joker>" itself.
bool check_words(const std::vector<std::string> &words, Failure *failure) {
  for (const std::string &word : words)
    if (word.find('\t') != std::string::npos || word == kEpsilonText || word == kJokerText)
      return failed(failure, "bad value:", word);
  return true;
}

bool handle_section(compile_state &st, const char *line, Failure *failure) {
  if (st.section_file.is_open()) {
    if (st.sequence_number > 0 &&
        !close_sequence(st, Closing::kAtNewSection, failure))
      return false;
    if (!st.section_file.close(failure)) return false;
  }
  st.sequence_number = 0;
  st.current_state = 0;

  SectionLine section = parse_section_line(line);
  if (!section.id.read) {
    *failure = section.id.unread;
    return false;
  }
  const std::string &id = section.id.value;
  // Read as a "%d" conversion reads it: blanks, a sign, digits, the rest
  // ignored; a number beyond the int range is refused.
  const std::optional<int> number = parse_int(id, {/*skip_leading_space=*/true});
  if (!number) return failed(failure, "bad value:", id);
  const int section_id = *number;
  // Each section's files are its own: the id text names the section file,
  // so it must not leave the prefix's folder nor name the section's own
  // exit file; the number names the exit file and the section in the action
  // texts, where 0 stands for leaving a section, so it must be new and not 0
  // (whatever the text: "0" would also name the entry transducer).
  if (id.find('/') != std::string::npos ||
      id == std::to_string(section_id) + "_exit" || section_id == 0 ||
      st.section_ids.count(section_id) != 0)
    return failed(failure, "bad value:", id);
  st.section_id = section_id;
  // The start and end words are checked before anything of the section is
  // written; the paths below are made of them.
  if (!check_words(section.start.words, failure) || !check_words(section.end.words, failure))
    return false;
  st.section_ids.insert(section_id);

  if (!st.section_file.open(section_file_name(st.prefix, id), failure)) return false;
  if (!require(section.action_start, section_id, failure) ||
      !require(section.start, section_id, failure))
    return false;

  SectionSource source;
  source.line = st.sources.line;
  source.number = section_id;
  source.id = id;
  source.action_start = section.action_start.value;
  source.start = section.start.words;

  const int last = st.section0_last_state;
  if (!write_section_path(st, st.section0_file.get(),
                          section_action(std::to_string(section_id), section.action_start,
                                         section.start),
                          source.start, last + 1,
                          [last](int p) { return p == 0 ? 0 : last + p; },
                          &source.entry_action, failure))
    return false;
  st.section0_last_state += static_cast<int>(source.start.size());
  write_final(st.section0_file.get(), st.section0_last_state);

  OutFile exit_file;
  if (!exit_file.open(exit_file_name(st.prefix, section_id), failure) ||
      !require(section.action_end, section_id, failure) ||
      !require(section.end, section_id, failure))
    return false;

  source.action_end = section.action_end.value;
  source.end = section.end.words;
  if (!write_section_path(st, exit_file.get(),
                          section_action("0", section.action_end, section.end), source.end, 1,
                          [](int p) { return p; }, &source.exit_action, failure))
    return false;
  write_final(exit_file.get(), static_cast<int>(source.end.size()));
  st.sources.sections.push_back(std::move(source));
  return exit_file.close(failure);
}

bool handle_sequence(compile_state &st, const char *line, Failure *failure) {
  if (!require_open_section(st, line, failure)) return false;
  if (st.sequence_number != 0 &&
      !close_sequence(st, Closing::kAtNewSequence, failure))
    return false;
  st.sequence_start = st.current_state;
  st.end_keyword_seen = false;
  ++st.sequence_number;

  std::string ordre, repetition;
  if (!get_field(line, "ordre", &ordre, failure)) return false;
  if (ordre == "strict")
    st.variable_order = false;
  else if (ordre == "variable")
    st.variable_order = true;
  else
    return failed(failure, "wrong value for attribut ordre:", line);
  if (!get_field(line, "repetition", &repetition, failure)) return false;
  st.repetition = repetition == "oui";

  if (st.pending_end_section != 0) {
    write_start_arc(st, st.pending_end_section);
    st.pending_end_section = 0;
  }
  SequenceSource source;
  source.line = st.sources.line;
  source.section = st.section_id;
  source.number = st.sequence_number;
  source.variable = st.variable_order;
  std::string action;
  if (!get_field(line, "action", &action, failure)) return false;
  if (!action.empty()) {
    if (!from_action_to_index(st, action, &source.action, failure)) return false;
    write_start_arc(st, source.action);
  }
  st.sources.sequences.push_back(source);
  return true;
}

bool handle_keyword(compile_state &st, const char *line, Failure *failure) {
  if (!require_open_section(st, line, failure)) return false;
  std::string action, content;
  if (!get_field(line, "action", &action, failure)) return false;
  if (action.empty()) return true;
  if (!get_content(line, &content, failure)) return false;
  if (st.patterns) return handle_pattern_keyword(st, line, action, content, failure);
  const std::vector<std::string> words = split_words(content, kWordSeparators);
  if (!check_words(words, failure)) return false;
  const int k = st.keyword_number++;

  std::string text = keyword_action(st.section_id, st.sequence_number, k,
                                    action, content);
  remove_space(text);
  int a = 0;
  if (!from_action_to_index(st, text, &a, failure)) return false;
  st.sources.keywords.push_back(
      {st.sources.line, st.section_id, st.sequence_number, action, words, a});

  std::FILE *out = st.section_file.get();
  const int n = static_cast<int>(words.size());
  const int q = st.current_state;
  const int s = st.sequence_start;
  for (int p = 0; p < n; ++p) {
    const char *word = words[p].c_str();
    if (st.variable_order && p == 0) {
      write_arc(out, s, q + 1, word, a);
    } else {
      write_arc(out, q + p, q + p + 1, word, p == 0 ? a : 0);
      // Inner words may be left out, at a cost.
      if (p > 0 && p < n - 1) write_epsilon_arc(out, q + p, q + p + 1, 0, kSkipCost);
    }
    if (!from_word_to_index(st, words[p], nullptr, failure)) return false;
  }
  if (st.variable_order) {
    write_epsilon_arc(out, q + n, s, 0);
  } else if (st.repetition && n > 0) {
    write_arc(out, q + n, q + 1, words[0].c_str(), a);
  }
  if (action == "#end") {
    st.end_keyword_seen = true;
    st.T_end_state.push_back(q + n);
    if (!st.patterns && st.T_end_state.size() >= static_cast<std::size_t>(MAX_END_STATE))
      return failed(failure, "cste MAX_END_STATE too small", "");
  }
  write_final(out, q + n, kKeywordFinalCost);
  if (!st.variable_order) write_arc(out, q, q + n, kJokerText, a, kKeywordJokerCost);
  st.current_state = q + n;
  return true;
}

bool close_sequence(compile_state &st, Closing where, Failure *failure) {
  if (!st.end_keyword_seen) {
    if (st.variable_order) {
      failed_with_line(failure, "ERREUR: no exit action on a variable section, in section " +
                                    std::to_string(st.section_id) + " and sequence " +
                                    std::to_string(st.sequence_number) + "\n");
      // The sequence without an end is the last one met.
      if (!st.sources.sequences.empty()) failure->line = st.sources.sequences.back().line;
      return false;
    }
    st.T_end_state.push_back(st.current_state);
  }
  const bool at_end = where == Closing::kAtEndOfInput;
  const int q = st.current_state;
  // The closing actions carry the keyword number as it stands; only the
  // end of the input advances it after each of them.
  auto closing_action = [&](const std::string &name, int *index) {
    const bool entered = from_action_to_index(
        st, keyword_action(st.section_id, st.sequence_number, st.keyword_number, name, ""),
        index, failure);
    if (at_end) ++st.keyword_number;
    return entered;
  };
  int e = 0;
  if (!closing_action("#ENDSEQUENCE(" + std::to_string(st.sequence_number) + ")", &e))
    return false;
  // The sequence closed is the last one met.
  if (!st.sources.sequences.empty()) st.sources.sequences.back().end_sequence_action = e;

  std::FILE *out = st.section_file.get();
  auto join_end_states = [&]() {
    for (int state : st.T_end_state)
      write_epsilon_arc(out, state, q + 1, e);
    st.T_end_state.clear();
  };

  if (where == Closing::kAtNewSequence) {
    join_end_states();
    write_final(out, q + 1);
    st.current_state = q + 1;
    return true;
  }

  int x = 0, k = 0;
  if (!closing_action("#ENDSECTION(" + std::to_string(st.section_id) + ")", &x))
    return false;
  st.pending_end_section = x;
  if (!st.sources.sections.empty()) st.sources.sections.back().end_section_action = x;
  if (!from_action_to_index(st, "change_section(0,\"close\",\"\")", &k, failure))
    return false;

  join_end_states();
  write_final(out, q + 1, kKeywordFinalCost);
  write_epsilon_arc(out, q + 1, q + 2, x);
  write_epsilon_arc(out, q + 2, q + 3, k);
  write_final(out, q + 3);
  return true;
}

}  // namespace slu::internal::compiler
