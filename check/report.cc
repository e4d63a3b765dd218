// The reports of a check, for people and for programs, and the command line.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "slu_check.h"

namespace slu::internal {

// Both reports use these names. The return after the switch is reached only for a value outside
// the three enumerators.
const char *severity_name(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: return "note";
  }
  return "";
}

namespace {

// Each kind as the text report writes it (nothing for the compiler's
// error, whose message says it all) and as the JSON report names it, in the
// order of FindingKind.
struct KindNames {
  // The kind's word in the text report; empty makes finding_line leave out the kind.
  const char *text;
  // The value of the "kind" field in the JSON report.
  const char *key;
};
// Indexed by the FindingKind's integer value, so it needs one row per enumerator, in the enum's
// order.
constexpr KindNames kKindNames[] = {{"unreachable", "unreachable"},
                                    {"not understood back", "not_understood"},
                                    {"ambiguous", "ambiguous"},
                                    {"overlap", "overlap"},
                                    {"", "compile"},
                                    {"markup", "markup"}};

// For example, kCompile has the value 4 and gets the row {"", "compile"}.
const KindNames &kind_names(FindingKind kind) { return kKindNames[static_cast<int>(kind)]; }

}  // namespace

const char *kind_key(FindingKind kind) { return kind_names(kind).key; }

// An overlap finding whose form is kNone still gets a "form" field, with the empty string.
const char *form_key(OverlapForm form) {
  switch (form) {
    case OverlapForm::kNone: return "";
    case OverlapForm::kSameWords: return "same_words";
    case OverlapForm::kPartOf: return "part_of";
    case OverlapForm::kSkipReads: return "skip_reads";
    case OverlapForm::kEndStart: return "end_start";
    case OverlapForm::kStartWords: return "start_words";
    case OverlapForm::kEndWords: return "end_words";
    case OverlapForm::kSameStart: return "same_start";
    case OverlapForm::kSameEnd: return "same_end";
  }
  return "";
}

namespace {

// Adds "s" for every count but 1, so 0 gives "0 errors" and 1 gives "1 error".
std::string counted(int n, const char *what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// For example, a compiler error gives "g.xml:12: error: <message>\n", because its kind text is
// empty and the "<kind>: " part is left out.
std::string finding_line(const std::string &grammar, const Finding &finding) {
  const char *kind = kind_names(finding.kind).text;
  return grammar + ":" + std::to_string(finding.line) + ": " + severity_name(finding.severity) +
         ": " + (*kind ? std::string(kind) + ": " : "") + finding.message + "\n";
}

nlohmann::ordered_json finding_json(const Finding &finding) {
  using Json = nlohmann::ordered_json;
  // ordered_json keeps keys in insertion order, so every object starts with line, severity, kind
  // and message, and the optional fields follow.
  Json item = {{"line", finding.line},
               {"severity", severity_name(finding.severity)},
               {"kind", kind_names(finding.kind).key},
               {"message", finding.message}};
  // Action and phrase are written only when they are not empty. The fields chosen by kind below
  // are written whenever the kind matches, even when they are empty.
  if (!finding.action.empty()) item["action"] = finding.action;
  if (!finding.phrase.empty()) item["phrase"] = finding.phrase;
  if (finding.kind == FindingKind::kNotUnderstood) item["got"] = finding.got;
  if (finding.kind == FindingKind::kAmbiguous) {
    item["got"] = finding.got;
    item["rival"] = finding.rival;
    item["cost"] = finding.cost;
  }
  if (finding.kind == FindingKind::kOverlap) {
    item["form"] = form_key(finding.form);
    item["words"] = finding.words;
    item["other_line"] = finding.other_line;
    item["other_words"] = finding.other_words;
  }
  if (finding.kind == FindingKind::kMarkup) item["rule"] = finding.rule;
  return item;
}

}  // namespace

// Compact output (indent -1), with bytes that are not UTF-8 replaced, as json_report does for the
// whole report.
std::string json_finding(const Finding &finding) {
  return finding_json(finding).dump(-1, ' ', false,
                                    nlohmann::ordered_json::error_handler_t::replace);
}

std::string text_report(const CheckReport &report, bool phrases) {
  std::string out;
  const std::string &grammar = report.grammar;
  for (const Finding &finding : report.findings) out += finding_line(grammar, finding);
  for (const SectionReport &section : report.sections) {
    // A section without findings, and without phrases or with phrases off, is left out of the
    // body, but the count line still counts it among the sections.
    if (section.findings.empty() && (!phrases || section.phrases.empty())) continue;
    out += grammar + ":" + std::to_string(section.line) + ": section " + section.id + "\n";
    if (phrases) {
      for (const ActionPhrase &phrase : section.phrases) {
        out += grammar + ":" + std::to_string(phrase.line) + ": phrase: " + phrase.action + "\t" +
               (phrase.phrase.empty() ? "WARNING" : phrase.phrase) + "\n";
      }
    }
    for (const Finding &finding : section.findings) out += finding_line(grammar, finding);
  }
  out += grammar + ": " + counted(report.errors, "error") + ", " +
         counted(report.warnings, "warning") + " in " +
         counted(static_cast<int>(report.sections.size()), "section") + ", " +
         counted(report.actions, "action");
  // Notes and the count of left-out overlaps are never both written: with any note, the count of
  // same-action overlaps is omitted even when it is not zero.
  if (report.notes > 0) {
    out += "; " + counted(report.notes, "note");
  } else if (report.same_action_overlaps > 0) {
    out += "; " + counted(report.same_action_overlaps, "overlap") +
           " of keywords with the same action left out";
  }
  return out + "\n";
}

std::string json_report(const CheckReport &report, bool phrases, bool strict) {
  using Json = nlohmann::ordered_json;
  // Shared by the report's own findings and each section's findings, so both lists have the same
  // object form.
  auto findings_json = [](const std::vector<Finding> &findings) {
    Json list = Json::array();
    for (const Finding &finding : findings) list.push_back(finding_json(finding));
    return list;
  };
  Json sections = Json::array();
  for (const SectionReport &section : report.sections) {
    Json findings = findings_json(section.findings);
    Json entry = {{"section", section.number},
                  {"id", section.id},
                  {"line", section.line},
                  {"findings", std::move(findings)}};
    // Without phrases a section entry has no "phrases" key at all, not an empty list.
    if (phrases) {
      Json list = Json::array();
      for (const ActionPhrase &phrase : section.phrases) {
        list.push_back({{"line", phrase.line}, {"action", phrase.action}, {"phrase", phrase.phrase}});
      }
      entry["phrases"] = std::move(list);
    }
    sections.push_back(std::move(entry));
  }
  // The status is check_status's value for the same strict flag, so the JSON carries the exit
  // status of the check.
  const Json out = {{"grammar", report.grammar},
                    {"findings", findings_json(report.findings)},
                    {"sections", std::move(sections)},
                    {"actions", report.actions},
                    {"errors", report.errors},
                    {"warnings", report.warnings},
                    {"notes", report.notes},
                    {"same_action_overlaps", report.same_action_overlaps},
                    {"status", check_status(report, strict)}};
  // Bytes that are not UTF-8 (a grammar in another encoding) are replaced
  // rather than refused.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool read_check_command_line(int argc, const char *const *argv, CheckCommand *command,
                             Failure *failure) {
  *command = CheckCommand();
  CheckSettings &settings = command->settings;
  CLI::App app("Checks a grammar: unreachable actions, actions not understood back from their "
               "example phrase, ambiguous phrases, overlapping keywords, sections that share "
               "their start or end words, markup the compiler reads otherwise than meant, and "
               "the compiler's errors, by the grammar's line numbers.",
               "slu_check");
  // The grammar is required: a command line without it fails the parse and returns "bad command
  // line:".
  app.add_option("grammar", settings.grammar, "the grammar (the markup slu_compile reads)")
      ->required();
  app.add_flag("--json", command->json, "the report as one JSON object");
  app.add_flag("--phrases", command->phrases, "also the example phrase of every action");
  app.add_flag("--strict", command->strict, "warnings, too, make the exit status 1");
  app.add_flag("--all-overlaps", settings.all_overlaps,
               "also the overlaps of keywords with the same action, as notes (harmless: "
               "left out otherwise)");
  app.add_option("--model", settings.model,
                 "understand the phrases with the model built under this prefix "
                 "(slu_make_model) instead of one built here; it must be this grammar's")
      ->type_name("PREFIX");
  app.add_option("--draw", settings.draw_folder,
                 "draw every transducer of the grammar as SVG into this folder")
      ->type_name("DIR");
  app.footer("Exit status: 0 clean or warnings only, 1 errors (a compiler error among them, "
             "or warnings with --strict) or a fatal error.\n\nExample:\n  slu_check --phrases --draw "
             "drawings examples/pizzeria.xml");
  // CLI11 reports --help by throwing CallForHelp, which derives from ParseError, so it is caught
  // first. It returns true with help set and the help text filled in.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    command->help = true;
    command->help_text = app.help();
    return true;
  } catch (const CLI::ParseError &error) {
    return failed(failure, "bad command line:", error.what());
  }
  return true;
}

}  // namespace slu::internal
