/*
 * Parses slu_listen's command line with CLI11 into ListenSettings, returning false with a failure
 * on a parser complaint or a bad --decoder-option. The settings are reset first and the acoustic
 * model defaults to the English model's en-us folder. After parsing, the --lm word becomes the
 * grammar_lm flag and each --decoder-option NAME=VALUE becomes the pair "-NAME", "VALUE" appended
 * to decoder_options for PocketSphinx's argument list.
 */
#include "listen_options.h"

#include <algorithm>

#include <CLI/CLI.hpp>

#include "gnu_options.h"
#include "recogniser.h"

namespace slu::internal {

namespace {

// Upper bound accepted for --nbest.
constexpr int kMaxHypotheses = 100;

constexpr char kExample[] =
    "Example (a model and its speech resources under out/smart_home):\n"
    "  slu_listen --model out/smart_home --nbest 5 turn_on.wav\n";

}  // namespace

bool parse_listen_settings(int argc, const char *const *argv, ListenSettings *settings,
                           Failure *failure) {
  *settings = ListenSettings();
  settings->acoustic_model = std::string(kEnglishModelDir) + "/en-us";
  CLI::App app(
      "Recognises speech with PocketSphinx and understands it: one JSON object per WAV file "
      "(16 kHz mono 16-bit), or, with no file, per utterance of the raw 16 kHz 16-bit samples "
      "on stdin, cut at silences.",
      argc > 0 ? argv[0] : "slu_listen");
  app.footer(kExample);
  // A repeated option keeps its last value; the WAV files and --decoder-option ask for every value
  // instead.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--model", settings->model,
                 "the prefix of the model (slu_make_model) and of its speech resources "
                 "(slu_speech_resources)")
      ->type_name("PREFIX")->required();
  app.add_option("--nbest", settings->nbest,
                 "hypotheses asked of the recogniser, understood and chosen among (default 1)")
      ->type_name("N")->transform(decimal_in(1, kMaxHypotheses));
  // Kept as a word checked against its two names; grammar_lm is set from it after parsing.
  std::string lm = "grammar";
  app.add_option("--lm", lm,
                 "grammar: the pronunciations and language model made from the grammar "
                 "(<prefix>_speech.dic, <prefix>_speech.lm); default: the recogniser's own "
                 "English model (with the grammar's pronunciations of the words it lacks)")
      ->type_name("WHICH")->check(CLI::IsMember({"grammar", "default"}));
  CLI::Option *files =
      app.add_option("WAV", settings->wavs, "WAV files (default: raw samples on stdin)")
          ->type_name("")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--expect", settings->expect,
                 "regression test: lines of a WAV path (relative to FILE's folder), then a tab "
                 "before each expected action, and optionally a field 'transcript: <words>'; "
                 "prints the failures, 'N passed, M failed' and the word error rate, status 1 "
                 "if any failed")
      ->type_name("FILE")->excludes(files);
  app.add_option("--acoustic-model", settings->acoustic_model,
                 "PocketSphinx's acoustic model folder (default: Debian's English model)")
      ->type_name("DIR");
  std::vector<std::string> options;
  app.add_option("--decoder-option", options,
                 "a PocketSphinx option as NAME=VALUE, e.g. lw=8 (any number of times)")
      ->type_name("NAME=VALUE")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--verbose", settings->verbose, "PocketSphinx's log on stderr");
  if (!parse_gnu_options(app, argc, argv, &settings->help, &settings->help_text, failure))
    return false;
  // With --help nothing after this is filled in: grammar_lm and decoder_options keep their
  // defaults.
  if (settings->help) return true;
  settings->grammar_lm = lm == "grammar";
  // Split at the first '=': "lw=8" gives "-lw", "8"; "a=b=c" gives "-a", "b=c"; "lw=" gives an
  // empty value; "lw" and "=8" are refused.
  for (const std::string &option : options) {
    const std::size_t equals = option.find('=');
    if (equals == std::string::npos || equals == 0)
      return failed(failure, "--decoder-option: NAME=VALUE expected:", option);
    settings->decoder_options.push_back("-" + option.substr(0, equals));
    settings->decoder_options.push_back(option.substr(equals + 1));
  }
  return true;
}

}  // namespace slu::internal
