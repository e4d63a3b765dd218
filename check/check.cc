// The whole check: the grammar compiled into a private temporary folder,
// its models built in memory, every section's actions checked with their
// example phrases, the keywords' overlaps, the markup, and the drawings.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <system_error>
#include <utility>

#include <fst/arcsort.h>
#include <fst/compose.h>
#include <fst/shortest-path.h>

#include "check_parts.h"
#include "compiler_files.h"
#include "grammar_files.h"
#include "lattice_search.h"
#include "lint.h"
#include "make_model.h"
#include "model_file.h"
#include "model_tables.h"
#include "private_folder.h"
#include "text_scan.h"
#include "unique_file.h"

namespace slu::internal {

namespace fs = std::filesystem;
using fst::StdArc;
using fst::StdVectorFst;

namespace {

// "[a b c]": a sequence of action texts.
std::string bracketed(const std::vector<std::string> &texts) {
  return "[" + join_words(texts, " ") + "]";
}

// The label of an action that the compiler's record does not name: the
// first quoted text of its action text ("close" for the close action).
std::string first_quoted(const std::string &text) {
  const std::size_t open = text.find('"');
  const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
  return close == std::string::npos ? text : text.substr(open + 1, close - open - 1);
}

// A finding about an action; the caller adds what the kind has more.
Finding action_finding(int line, Severity severity, FindingKind kind, const std::string &action) {
  Finding finding;
  finding.line = line;
  finding.severity = severity;
  finding.kind = kind;
  finding.action = action;
  return finding;
}

// What the checks of one grammar share.
struct Checker {
  const CompiledGrammar &grammar;
  const GrammarSources &sources;
  const GrammarActions &actions;
  const engine::SearchModel &search;

  std::vector<std::string> texts(const engine::SearchPath &analysis) const {
    std::vector<std::string> out;
    for (const engine::ActionLine &action : analysis.actions)
      out.push_back(actions.text(action.label));
    return out;
  }

  // The example phrase of code (its words, and joined for the messages),
  // understood back: a finding when the best analysis lacks code, and one
  // when it has a rival at the same cost (once per phrase of the section).
  void understood_back(int code, std::vector<std::string> words, const std::string &phrase,
                       std::set<std::string> *ambiguous, SectionReport *section) const {
    const ActionInfo info = actions.info(code);
    const fst::SymbolTable &table = *grammar.words;
    const engine::CleanInput input = engine::clean_input(
        std::move(words),
        [&table](const std::string &word) { return static_cast<int>(table.Find(word)); });
    const engine::SearchResult result = engine::lattice_search(search, input, 2);
    const std::vector<engine::SearchPath> &analyses = result.paths;

    const bool understood =
        !analyses.empty() &&
        std::any_of(analyses[0].actions.begin(), analyses[0].actions.end(),
                    [code](const engine::ActionLine &action) { return action.label == code; });
    if (!understood) {
      Finding finding = action_finding(info.line, Severity::kError, FindingKind::kNotUnderstood, info.text);
      finding.phrase = phrase;
      if (!analyses.empty()) finding.got = texts(analyses[0]);
      finding.message = "\"" + phrase + "\" gives " +
                        (analyses.empty() ? std::string("no analysis") : bracketed(finding.got)) +
                        " instead of " + info.text;
      section->findings.push_back(std::move(finding));
    }
    if (analyses.size() >= 2 && analyses[1].cost - analyses[0].cost < kTieTolerance &&
        ambiguous->insert(phrase).second) {
      Finding finding = action_finding(info.line, Severity::kWarning, FindingKind::kAmbiguous, info.text);
      finding.phrase = phrase;
      finding.got = texts(analyses[0]);
      finding.rival = texts(analyses[1]);
      finding.cost = analyses[0].cost;
      finding.message = "\"" + phrase + "\" gives " + bracketed(finding.got) + " and " +
                        bracketed(finding.rival) + " at the same cost " +
                        number_text(analyses[0].cost);
      section->findings.push_back(std::move(finding));
    }
  }

  // The section's actions: their phrases, unreachable ones, and those not
  // understood back.
  void check_actions(const Models::Strings &strings, SectionReport *section, int *count) const {
    std::vector<int> codes;
    for (const ActionEntry &entry : grammar.actions) {
      if (is_section_action(entry.text, strings.number)) codes.push_back(entry.code);
    }
    StdVectorFst sorted = strings.fst;
    fst::ArcSort(&sorted, fst::ILabelCompare<StdArc>());
    std::set<std::string> ambiguous;
    for (int code : codes) {
      ++*count;
      std::vector<std::string> words;
      for (int label : example_phrase(sorted, codes, code)) words.push_back(grammar.words->Find(label));
      const ActionInfo info = actions.info(code);
      section->phrases.push_back({info.line, info.text, join_words(words, " ")});
      if (!words.empty()) {
        understood_back(code, std::move(words), section->phrases.back().phrase, &ambiguous, section);
        continue;
      }
      Finding finding = action_finding(info.line, Severity::kError, FindingKind::kUnreachable, info.text);
      finding.message = "no phrase of section " + section->id + " ends with " + info.text;
      section->findings.push_back(std::move(finding));
    }
  }

  // The actions of the section's variable sequences: no path goes through
  // them (their keywords start before them), unless a strict sequence has
  // the same action.
  void check_sequence_actions(const SectionSource &source, SectionReport *section, int *count) const {
    std::set<int> strict;
    for (const SequenceSource &sequence : sources.sequences) {
      if (!sequence.variable && sequence.action != 0) strict.insert(sequence.action);
    }
    for (const SequenceSource &sequence : sources.sequences) {
      if (sequence.section != source.number || !sequence.variable || sequence.action == 0) continue;
      ++*count;
      if (strict.count(sequence.action) != 0) continue;
      Finding finding = action_finding(sequence.line, Severity::kError, FindingKind::kUnreachable,
                                       actions.text(sequence.action));
      finding.message = "\"" + finding.action +
                        "\" is the action of a variable sequence, whose keywords start before "
                        "it: it is never produced";
      section->findings.push_back(std::move(finding));
    }
  }
};

// Overlaps of keywords with the same action left out or made notes, the
// findings put in line order, and counted.
void tally(const CheckSettings &settings, CheckReport *report) {
  auto settle = [&](std::vector<Finding> *findings) {
    for (Finding &finding : *findings) {
      if (finding.same_action) {
        ++report->same_action_overlaps;
        finding.severity = Severity::kNote;
      }
    }
    if (!settings.all_overlaps) {
      findings->erase(std::remove_if(findings->begin(), findings->end(),
                                     [](const Finding &f) { return f.same_action; }),
                      findings->end());
    }
    std::stable_sort(findings->begin(), findings->end(),
                     [](const Finding &a, const Finding &b) { return a.line < b.line; });
    for (const Finding &finding : *findings) {
      ++(finding.severity == Severity::kError     ? report->errors
         : finding.severity == Severity::kWarning ? report->warnings
                                                  : report->notes);
    }
  };
  settle(&report->findings);
  for (SectionReport &section : report->sections) settle(&section.findings);
}

bool draw_grammar(const std::string &folder, const std::string &name, const std::string &work,
                  const CompiledGrammar &grammar, const GrammarActions &actions,
                  Failure *failure) {
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string prefix = (fs::path(folder) / name).string();
  const std::string dot_file = work + "/drawing.dot";
  auto draw = [&](const StdVectorFst &transducer, const std::string &title,
                  const std::string &svg) {
    UniqueFile out = open_file(dot_file.c_str(), "w");
    const std::string text = dot_text(transducer, title, *grammar.words, actions);
    if (!out || std::fwrite(text.data(), 1, text.size(), out.get()) != text.size() ||
        std::fclose(out.release()) != 0)
      return failed(failure, "can't write in:", dot_file);
    return run_dot(dot_file, svg, failure);
  };
  constexpr char kDrawing[] = ".svg";
  if (!draw(grammar.entry, name + ": entry", section_file_name(prefix, "0", kDrawing)))
    return false;
  for (const CompiledGrammar::Section &section : grammar.sections) {
    const std::string id = section.id_text;
    if (section.transducer.Start() != fst::kNoStateId &&
        !draw(section.transducer, name + ": section " + id,
              section_file_name(prefix, id, kDrawing)))
      return false;
    if (!draw(section.exit, name + ": exit of section " + id,
              exit_file_name(prefix, section.number, kDrawing)))
      return false;
  }
  return true;
}

}  // namespace

GrammarActions::GrammarActions(const std::map<int, std::string> &texts,
                               const GrammarSources &sources) {
  // The first element that entered an action names it; an empty label is
  // the action's text.
  auto add = [&](int code, int line, const std::string &label) {
    const auto text = texts.find(code);
    if (code == 0 || text == texts.end()) return;
    info_.try_emplace(code, ActionInfo{text->second, line, label.empty() ? text->second : label});
  };
  for (const SectionSource &section : sources.sections) {
    add(section.entry_action, section.line, section.action_start);
    add(section.exit_action, section.line, section.action_end);
    add(section.end_section_action, section.line,
        "#ENDSECTION(" + std::to_string(section.number) + ")");
  }
  for (const SequenceSource &sequence : sources.sequences) {
    add(sequence.end_sequence_action, sequence.line,
        "#ENDSEQUENCE(" + std::to_string(sequence.number) + ")");
    add(sequence.action, sequence.line, "");
  }
  for (const KeywordSource &keyword : sources.keywords) {
    add(keyword.action_index, keyword.line, keyword.action);
  }
  for (const auto &[code, text] : texts) info_.try_emplace(code, ActionInfo{text, 0, first_quoted(text)});
}

ActionInfo GrammarActions::info(int code) const {
  const auto found = info_.find(code);
  if (found != info_.end()) return found->second;
  return ActionInfo{std::to_string(code), 0, std::to_string(code)};
}

std::vector<int> example_phrase(const StdVectorFst &strings, const std::vector<int> &codes,
                                int code) {
  // Any sequence of the section's other actions, then code.
  StdVectorFst acceptor;
  acceptor.AddState();
  acceptor.AddState();
  acceptor.SetStart(0);
  acceptor.SetFinal(1, StdArc::Weight::One());
  for (int other : codes) {
    if (other != code) acceptor.AddArc(0, StdArc(other, other, StdArc::Weight::One(), 0));
  }
  acceptor.AddArc(0, StdArc(code, code, StdArc::Weight::One(), 1));
  fst::ArcSort(&acceptor, fst::ILabelCompare<StdArc>());

  StdVectorFst composed, best;
  fst::Compose(strings, acceptor, &composed);
  fst::ShortestPath(composed, &best);
  std::vector<int> labels;
  // The best path is a chain from the start state.
  StdArc::StateId state = best.Start();
  for (StdArc::StateId step = 0; state != fst::kNoStateId && step < best.NumStates(); ++step) {
    if (best.NumArcs(state) == 0) break;
    const StdArc &arc = fst::ArcIterator<StdVectorFst>(best, state).Value();
    if (arc.ilabel != kEpsilonLabel) labels.push_back(static_cast<int>(arc.ilabel));
    state = arc.nextstate;
  }
  return labels;
}

// Reads the model built earlier under settings.model and prepares *search
// from it, once the tables it carries are found to be those that the
// grammar compiled to under `compiled` (the private prefix).
static bool read_built_model(const CheckSettings &settings, const std::string &compiled,
                             std::unique_ptr<StdVectorFst> *model,
                             std::unique_ptr<StdVectorFst> *clean, engine::SearchModel *search,
                             Failure *failure) {
  const std::string model_file = settings.model + "_model.fst";
  const std::string clean_file = settings.model + "_clean.fst";
  if (!engine::read_models(model_file.c_str(), clean_file.c_str(), model, clean, search, failure))
    return false;
  const std::string words = compiled + "_dico_word.txt";
  const std::string actions = compiled + "_dico_action.txt";
  Failure mismatch;
  if (!engine::check_model_tables(**model, model_file.c_str(), **clean, clean_file.c_str(),
                                  words.c_str(), actions.c_str(), &mismatch)) {
    return failed(failure, "not the model of " + settings.grammar + ":", model_file);
  }
  return true;
}

// check_grammar() but for a failed allocation.
static bool check_in_private_folder(const CheckSettings &settings, CheckReport *report,
                                    Failure *failure) {
  *report = CheckReport();
  report->grammar = settings.grammar;
  PrivateFolder folder;
  if (!folder.make(failure)) return false;
  const std::string prefix = folder.path() + "/g";

  GrammarSources sources;
  CompiledGrammar grammar;
  Models models;
  if (!compiler::compile_grammar_file(settings.grammar, prefix, failure, &sources)) {
    // A grammar refused on one of its lines: that error, and what its
    // markup tells of it.
    if (failure->line == 0) return false;
    report->findings.push_back(compile_finding(*failure));
    if (!add_markup_findings(settings.grammar, report, failure)) return false;
    tally(settings, report);
    return true;
  }
  if (!read_compiled_grammar(prefix, &grammar, failure) || !build_models(grammar, &models, failure))
    return false;
  engine::SearchModel search;
  std::unique_ptr<StdVectorFst> built_model, built_clean;  // the model given, as read
  if (settings.model.empty()) {
    engine::UnusableModel why;
    if (!engine::SearchModel::prepare(models.model, models.clean, &search, &why))
      return failed(failure, "not a usable model:", std::string(why.reason));
  } else if (!read_built_model(settings, prefix, &built_model, &built_clean, &search, failure)) {
    return false;
  }

  std::map<int, std::string> texts;
  for (const ActionEntry &entry : grammar.actions) texts.emplace(entry.code, entry.text);
  const GrammarActions actions(texts, sources);
  const Checker checker{grammar, sources, actions, search};

  for (const SectionSource &source : sources.sections) {
    SectionReport section;
    section.number = source.number;
    section.id = source.id;
    section.line = source.line;
    for (const Models::Strings &strings : models.strings) {
      if (strings.number == source.number) checker.check_actions(strings, &section, &report->actions);
    }
    checker.check_sequence_actions(source, &section, &report->actions);
    for (Finding &finding : overlap_findings(sources, source)) section.findings.push_back(std::move(finding));
    report->sections.push_back(std::move(section));
  }
  // Two sections that share start or end words: on the later one's line.
  for (Finding &finding : shared_section_words(sources)) {
    const auto section = std::find_if(report->sections.begin(), report->sections.end(),
                                      [&](const SectionReport &s) { return s.line == finding.line; });
    if (section != report->sections.end()) section->findings.push_back(std::move(finding));
  }
  if (!add_markup_findings(settings.grammar, report, failure)) return false;
  tally(settings, report);

  if (settings.draw_folder.empty()) return true;
  const std::string name = fs::path(settings.grammar).stem().string();
  return draw_grammar(settings.draw_folder, name, folder.path(), grammar, actions, failure);
}

bool check_grammar(const CheckSettings &settings, CheckReport *report, Failure *failure) {
  // A failed allocation comes back as a failure, once the private folder
  // is gone.
  try {
    return check_in_private_folder(settings, report, failure);
  } catch (const std::bad_alloc &) {
    return failed(failure, "not enough memory to check:", settings.grammar);
  }
}

std::string number_text(float number) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
  return text;
}

int check_status(const CheckReport &report, bool strict) {
  return report.errors > 0 || (strict && report.warnings > 0) ? 1 : 0;
}

}  // namespace slu::internal
