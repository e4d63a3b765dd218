// Element handlers (section, sequence, keyword) and the sequence closings.
// Each handler writes its lines to the open transducer files and numbers the
// words and actions it meets, in the order the symbol tables rely on.
#include <cstring>
#include <optional>

#include "erreur.h"
#include "slu_compile.h"
#include "slu_constants.h"
#include "text_scan.h"

namespace {

// A section attribute that is required but absent or empty: reported
// directly on stderr, without going through ERREUR.
[[noreturn]] void missing_section_field(const char *field, int section_id) {
  std::fprintf(stderr, "ERREUR: no %s field in section: %d\n", field,
               section_id);
  fatal_exit();
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

std::string keyword_action(int section, int sequence, int keyword,
                           const std::string &name,
                           const std::string &content) {
  return "action(" + std::to_string(section) + "," + std::to_string(sequence) +
         "," + std::to_string(keyword) + "," + quoted(name) + "," +
         quoted(content) + ")";
}

// "change_section(id,"action","words")" with its spaces made "_".
std::string section_action(const std::string &id, const std::string &action,
                           const std::string &words) {
  std::string text =
      "change_section(" + id + "," + quoted(action) + "," + quoted(words) + ")";
  remove_space(text);
  return text;
}

// Writes a path over `words` whose last arc outputs `action`: the arc of word
// p goes from source(p) to first_target + p.
template <typename Source>
void write_word_path(std::FILE *out, const std::vector<std::string> &words,
                     int first_target, int action, Source source) {
  const int n = static_cast<int>(words.size());
  for (int p = 0; p < n; ++p) {
    std::fprintf(out, "%d\t%d\t%s\t%d\t0\n", source(p), first_target + p,
                 words[p].c_str(), p == n - 1 ? action : 0);
    from_word_to_index(words[p]);
  }
}

// An arc that reads nothing and outputs `action` (0 for none), weight 0.
void write_epsilon_arc(std::FILE *out, int source, int target, int action) {
  std::fprintf(out, "%d\t%d\t%s\t%d\t0\n", source, target, CHepsilon, action);
}

void write_start_arc(compile_state &st, int action) {
  write_epsilon_arc(st.section_file.get(), st.current_state, st.current_state + 1, action);
  ++st.current_state;
}

void require_open_section(const compile_state &st, const char *line) {
  if (!st.section_file.is_open())
    ERREUR("element outside of any section:", line);
}

}  // namespace

void handle_section(compile_state &st, const char *line) {
  if (st.section_file.is_open()) {
    if (st.sequence_number > 0) close_sequence(st, closing::at_new_section);
    st.section_file.close();
  }
  st.sequence_number = 0;
  st.current_state = 0;

  const std::string id = get_field(line, "id");
  // Read as a "%d" conversion reads it: blanks, a sign, digits, the rest
  // ignored; a number beyond the int range is refused.
  const std::optional<int> number = slu::parse_int(id, {/*skip_leading_space=*/true});
  if (!number) ERREUR("bad value:", id.c_str());
  const int section_id = *number;
  // The id text names the section file: it must neither leave the prefix's
  // folder nor name the entry transducer or the section's own exit file.
  if (id.find('/') != std::string::npos || id == "0" ||
      id == std::to_string(section_id) + "_exit")
    ERREUR("bad value:", id.c_str());
  st.section_id = section_id;

  st.section_file.open(st.prefix + "_section" + id + ".txt");

  const std::string action_start = get_field(line, "action_start");
  if (action_start.empty()) missing_section_field("action_start", section_id);
  const std::string start = get_field(line, "start");
  if (start.empty()) missing_section_field("start", section_id);

  const int entry_index = from_action_to_index(
      section_action(std::to_string(section_id), action_start, start));
  const std::vector<std::string> start_words = slu::split_words(start, kWordSeparators);
  const int last = st.section0_last_state;
  write_word_path(st.section0_file.get(), start_words, last + 1, entry_index,
                  [last](int p) { return p == 0 ? 0 : last + p; });
  st.section0_last_state += static_cast<int>(start_words.size());
  std::fprintf(st.section0_file.get(), "%d\n", st.section0_last_state);

  OutFile exit_file;
  exit_file.open(st.prefix + "_section" + std::to_string(section_id) +
                 "_exit.txt");
  const std::string action_end = get_field(line, "action_end");
  if (action_end.empty()) missing_section_field("action_end", section_id);
  const std::string end = get_field(line, "end");
  if (end.empty()) missing_section_field("end", section_id);

  const int exit_index =
      from_action_to_index(section_action("0", action_end, end));
  const std::vector<std::string> end_words = slu::split_words(end, kWordSeparators);
  write_word_path(exit_file.get(), end_words, 1, exit_index,
                  [](int p) { return p; });
  std::fprintf(exit_file.get(), "%d\n", static_cast<int>(end_words.size()));
  exit_file.close();
}

void handle_sequence(compile_state &st, const char *line) {
  require_open_section(st, line);
  if (st.sequence_number != 0) close_sequence(st, closing::at_new_sequence);
  st.sequence_start = st.current_state;
  st.end_keyword_seen = 0;
  ++st.sequence_number;

  const std::string ordre = get_field(line, "ordre");
  if (ordre == "strict")
    st.variable_order = 0;
  else if (ordre == "variable")
    st.variable_order = 1;
  else
    ERREUR("wrong value for attribut ordre:", line);
  st.repetition = get_field(line, "repetition") == "oui" ? 1 : 0;

  if (st.pending_end_section != 0) {
    write_start_arc(st, st.pending_end_section);
    st.pending_end_section = 0;
  }
  const std::string action = get_field(line, "action");
  if (!action.empty()) write_start_arc(st, from_action_to_index(action));
}

void handle_keyword(compile_state &st, const char *line) {
  require_open_section(st, line);
  const std::string action = get_field(line, "action");
  if (action.empty()) return;
  const std::string content = get_content(line);
  const int k = st.keyword_number++;

  std::string text = keyword_action(st.section_id, st.sequence_number, k,
                                    action, content);
  remove_space(text);
  const int a = from_action_to_index(text);

  std::FILE *out = st.section_file.get();
  const std::vector<std::string> words = slu::split_words(content, kWordSeparators);
  const int n = static_cast<int>(words.size());
  const int q = st.current_state;
  const int s = st.sequence_start;
  for (int p = 0; p < n; ++p) {
    const char *word = words[p].c_str();
    if (st.variable_order && p == 0) {
      std::fprintf(out, "%d\t%d\t%s\t%d\t0\n", s, q + 1, word, a);
    } else {
      std::fprintf(out, "%d\t%d\t%s\t%d\t0\n", q + p, q + p + 1, word,
                   p == 0 ? a : 0);
      // Inner words may be left out, at a cost.
      if (p > 0 && p < n - 1)
        std::fprintf(out, "%d\t%d\t%s\t%d\t%d\n", q + p, q + p + 1, CHepsilon,
                     0, slu::kSkipCost);
    }
    from_word_to_index(words[p]);
  }
  if (st.variable_order) {
    write_epsilon_arc(out, q + n, s, 0);
  } else if (st.repetition && n > 0) {
    std::fprintf(out, "%d\t%d\t%s\t%d\t0\n", q + n, q + 1, words[0].c_str(),
                 a);
  }
  if (action == "#end") {
    st.end_keyword_seen = 1;
    st.T_end_state.push_back(q + n);
    if (st.T_end_state.size() >= static_cast<std::size_t>(MAX_END_STATE))
      ERREUR("cste MAX_END_STATE too small", "");
  }
  std::fprintf(out, "%d\t%d\n", q + n, slu::kKeywordFinalCost);
  if (!st.variable_order)
    std::fprintf(out, "%d\t%d\t%s\t%d\t%d\n", q, q + n, CHglouton, a,
                 slu::kKeywordJokerCost);
  st.current_state = q + n;
}

void close_sequence(compile_state &st, closing where) {
  if (!st.end_keyword_seen) {
    if (st.variable_order) {
      std::fprintf(stderr,
                   "ERREUR: no exit action on a variable section, in section "
                   "%d and sequence %d\n",
                   st.section_id, st.sequence_number);
      fatal_exit();
    }
    st.T_end_state.push_back(st.current_state);
  }
  const bool at_end = where == closing::at_end_of_input;
  const int q = st.current_state;
  // The closing actions carry the keyword number as it stands; only the
  // end of the input advances it after each of them.
  auto closing_action = [&](const std::string &name) {
    const int index = from_action_to_index(keyword_action(
        st.section_id, st.sequence_number, st.keyword_number, name, ""));
    if (at_end) ++st.keyword_number;
    return index;
  };
  const int e = closing_action("#ENDSEQUENCE(" +
                               std::to_string(st.sequence_number) + ")");

  std::FILE *out = st.section_file.get();
  auto join_end_states = [&]() {
    for (int state : st.T_end_state)
      write_epsilon_arc(out, state, q + 1, e);
    st.T_end_state.clear();
  };

  if (where == closing::at_new_sequence) {
    join_end_states();
    std::fprintf(out, "%d\n", q + 1);
    st.current_state = q + 1;
    return;
  }

  const int x =
      closing_action("#ENDSECTION(" + std::to_string(st.section_id) + ")");
  st.pending_end_section = x;
  const int k = from_action_to_index("change_section(0,\"close\",\"\")");

  join_end_states();
  std::fprintf(out, "%d\t%d\n", q + 1, slu::kKeywordFinalCost);
  write_epsilon_arc(out, q + 1, q + 2, x);
  write_epsilon_arc(out, q + 2, q + 3, k);
  std::fprintf(out, "%d\n", q + 3);
}
