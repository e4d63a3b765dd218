/*
 * Turns slu_understand's command line into UnderstandSettings with CLI11. with_long_names first
 * rewrites the one-dash model options into their two-dash names. parse_understand_settings then
 * declares every option against a field of the settings and hands the rewritten arguments to
 * parse_gnu_options. Last, it checks that the model was given either by prefix or by all four
 * files. The settings are reset at the start, and --jobs takes its default from the core count
 * before parsing can override it.
 */
#include "options.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <charconv>
#include <string>
#include <string_view>
#include <thread>

#include <CLI/CLI.hpp>

#include "gnu_options.h"

namespace slu::internal {

namespace {

// Upper bound of --jobs, both for a value given on the command line and for the default taken from
// the core count.
constexpr int kMaxJobs = 1024;
// The largest first line number: 2^53, so that every line number is exact
// where JSON numbers are read as doubles, and no count of lines after it
// can overflow.
constexpr long kMaxFirstLine = long{1} << 53;

// Shown as the footer of the help text.
constexpr char kExample[] =
    "Example (a model made with slu_make_model --grammar examples/pizzeria.xml -prefix "
    "out/pizzeria):\n"
    "  slu_understand --model out/pizzeria utterances.txt\n";

// quiro_slu's one-dash names of the four files, and -model, as CLI11's long
// options.
std::vector<std::string> with_long_names(int argc, const char *const *argv) {
  // The loop starts at 1, so the program name is left out of the result.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Only whole arguments equal to one of the five names are rewritten: -word becomes --word,
    // while --word, -word=FILE and every other argument pass unchanged.
    if (arg == "-word" || arg == "-action" || arg == "-fstmodel" || arg == "-fstclean" ||
        arg == "-model") {
      args.push_back("-" + std::string(arg));
    } else {
      args.emplace_back(arg);
    }
  }
  return args;
}

}  // namespace

bool parse_understand_settings(int argc, const char *const *argv, UnderstandSettings *settings,
                               Failure *failure) {
  *settings = UnderstandSettings();
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1 and
  // caps large machines, so 0 gives 1 and 2048 gives 1024.
  settings->jobs = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxJobs);

  CLI::App app("Understands utterances, one a line, and writes one JSON object per line: "
               "the analyses that quiro_slu gives for that line.",
               argc > 0 ? argv[0] : "slu_understand");
  app.footer(kExample);
  // As in quiro_slu, an option given twice keeps its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  std::string model;
  // Kept as a handle for two reasons: the four file options exclude it, and its count decides
  // after parsing which way the model was given.
  CLI::Option *by_prefix = app.add_option(
      "--model", model,
      "the four files below under the prefix given to slu_compile and slu_make_model "
      "(also -model)");
  by_prefix->type_name("PREFIX");
  const std::pair<const char *, const char *> file_options[] = {
      {"--word", "word table (also -word)"},
      {"--action", "action table (also -action)"},
      {"--fstmodel", "understanding model (also -fstmodel)"},
      {"--fstclean", "cleaning transducer (also -fstclean)"},
  };
  // Parallel to file_options: index i of each array names the same file, so the two orders must
  // stay in step.
  std::string *const file_values[] = {&settings->files.word, &settings->files.action,
                                      &settings->files.model, &settings->files.clean};
  // Kept so that, when --model was not given, the code can check after parsing that all four files
  // were.
  CLI::Option *files_given[4];
  for (std::size_t i = 0; i < 4; ++i) {
    // Each file option excludes --model, so the parser rejects a command line that mixes the two
    // ways of naming the model.
    files_given[i] = app.add_option(file_options[i].first, *file_values[i], file_options[i].second)
                         ->type_name("FILE")
                         ->excludes(by_prefix);
  }
  app.add_option("--nbest", settings->request.nbest,
                 "the N best analyses with distinct actions, 1 to 1000 (as quiro_slu -prevn)")
      ->type_name("N")->transform(decimal_in(1, kMaxAnalyses));
  app.add_option("--context", settings->request.context,
                 "words said before each utterance (as quiro_slu -prevword)")
      ->type_name("WORDS");
  app.add_option("--jobs", settings->jobs, "threads (default: the number of cores)")
      ->type_name("N")->transform(decimal_in(1, kMaxJobs));
  app.add_flag("--normalize", settings->normalize,
               "case folding, typographic apostrophes and punctuation at word ends, "
               "in the input and the word table");
  // Read into a local string and turned into the nbest_input flag only after parsing; IsMember
  // rejects any value but the two listed.
  std::string input_form = "text";
  app.add_option("--input", input_form,
                 "what a line holds: text (the words of an utterance, the default) or "
                 "nbest-json (a recogniser's N-best list as JSON: Vosk's \"alternatives\" "
                 "or {\"hypotheses\":[{\"text\":..,\"score\":..}]}), understood as "
                 "docs/slu_understand.md says")
      ->type_name("FORM")->check(CLI::IsMember({"text", "nbest-json"}));
  // TakeAll overrides the TakeLast default set above, so every positional file is kept, in order,
  // instead of only the last.
  CLI::Option *files =
      app.add_option("FILE", settings->inputs, "input files, - for stdin (default: stdin)")
          ->type_name("")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option *expect = app.add_option(
      "--expect", settings->expect,
      "regression test: the utterances of FILE (an utterance, then a tab before each "
      "expected action, or a tab and (nothing)), checked against their best analysis; prints "
      "the failures and 'N passed, M failed', status 1 if any failed");
  // --expect names the one input to read, so it can't be combined with positional files.
  expect->type_name("FILE")->excludes(files);
  app.add_flag("--exact", settings->exact,
               "with --expect: the expected actions are all the actions, not some in order")
      ->needs(expect);
  app.add_option("--first-line", settings->first_line,
                 "the number of the first input line (default 1), for a part of a corpus")
      ->type_name("N")->transform(decimal_in(1, kMaxFirstLine));

  // Parsing works on the rewritten arguments, not on argv itself.
  if (!parse_gnu_options(app, with_long_names(argc, argv), &settings->help,
                         &settings->help_text, failure))
    return false;
  // With --help nothing else is checked, so a help request succeeds even without a model.
  if (settings->help) return true;
  settings->nbest_input = input_form == "nbest-json";
  // A prefix replaces the whole files member with the four paths derived from it.
  if (by_prefix->count() > 0) {
    settings->files = ModelFiles::from_prefix(model);
  } else if (std::any_of(std::begin(files_given), std::end(files_given),
                         [](const CLI::Option *option) { return option->count() == 0; })) {
    return failed(failure, "a model is required: --model PREFIX, or --word, --action, "
                  "--fstmodel and --fstclean", "(see --help)");
  }
  return true;
}

}  // namespace slu::internal
