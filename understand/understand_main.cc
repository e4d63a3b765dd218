/*
 * Runs slu_understand. It parses the settings, loads the model with the chosen normalisation and
 * prints the load warnings. It then streams the input through run_lines with one of three line
 * handlers: JSON analyses of text lines, JSON analyses of N-best lists, or a check against an
 * expectations file that counts passes and failures. Setup and run failures go to report_failure.
 * Otherwise the status is 0, or 1 when an expectation failed.
 */
#include "understand_main.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "expect.h"
#include "input_lines.h"
#include "json_output.h"
#include "nbest_input.h"
#include "options.h"
#include "pipeline.h"
#include "progress.h"

namespace slu::internal {

namespace {

// Built once, from kMaxLineBytes, and shared by every handler.
const std::string kLineTooLong = "line longer than " + std::to_string(kMaxLineBytes) + " bytes";

LineHandler json_handler(const Understander &understander, const Request &request) {
  // The request is copied into the handler, but the understander is held by reference and must
  // outlive the run; the tally goes unused.
  return [&understander, request](long number, const InputLine &line, std::string *out, Tally *) {
    if (line.too_long) {
      append_json_error(number, kLineTooLong, out);
    } else {
      // One understanding per thread, whose memory serves every line.
      thread_local Understanding understanding;
      understander.understand_line(line.text, request, &understanding);
      append_json_line(number, line.text, understanding, out);
    }
  };
}

LineHandler nbest_json_handler(const Understander &understander, const Request &request) {
  return [&understander, request](long number, const InputLine &line, std::string *out, Tally *) {
    std::vector<Hypothesis> hypotheses;
    std::string error;
    if (line.too_long) {
      append_json_error(number, kLineTooLong, out);
    } else if (!parse_nbest_line(line.text, &hypotheses, &error)) {
      // A malformed list gives an error object for that line, and the run goes on with the next.
      append_json_error(number, "not an N-best list: " + error, out);
    } else {
      append_nbest_json_line({{"line", std::to_string(number)}},
                             understander.understand_nbest(hypotheses, request), out);
    }
  };
}

LineHandler expect_handler(const Understander &understander, const UnderstandSettings &settings) {
  // Settings are captured by reference, so they must outlive the run.
  return [&understander, &settings](long number, const InputLine &line, std::string *out,
                                    Tally *tally) {
    if (line.too_long) {
      ++tally->failed;
      *out += *settings.expect + ":" + std::to_string(number) + ": (" + kLineTooLong + ")\n";
      return;
    }
    Expectation expectation;
    // Lines that parse_expectation rejects are skipped without being counted as passed or failed.
    if (!parse_expectation(line.text, &expectation)) return;
    // A non-null reason counts the line as failed and reports that reason with the file name and
    // line number.
    if (const char *why = expectation_error(expectation)) {
      ++tally->failed;
      *out += expectation_line_error(*settings.expect, number, expectation, why);
      return;
    }
    Understanding understanding;
    if (settings.nbest_input) {
      // The utterance field is the N-best list; the chosen hypothesis's
      // understanding is checked.
      std::vector<Hypothesis> hypotheses;
      std::string error;
      if (!parse_nbest_line(expectation.utterance, &hypotheses, &error)) {
        ++tally->failed;
        *out += expectation_line_error(*settings.expect, number, expectation,
                                       ("not an N-best list: " + error).c_str());
        return;
      }
      NbestUnderstanding nbest = understander.understand_nbest(hypotheses, settings.request);
      // When no hypothesis is chosen (chosen below 0), the understanding stays default-constructed
      // and is checked as it is.
      if (nbest.chosen >= 0)
        understanding = std::move(nbest.hypotheses[static_cast<std::size_t>(nbest.chosen)].understanding);
    } else {
      understanding = understander.understand_line(expectation.utterance, settings.request);
    }
    // exact decides whether the expected actions must be all the actions, or only some of them in
    // order.
    if (expectation_met(expectation.actions, understanding, settings.exact)) {
      ++tally->passed;
    } else {
      ++tally->failed;
      *out += expectation_failure(*settings.expect, number, expectation, understanding);
    }
  };
}

}  // namespace

int slu_understand_main(int argc, char **argv) {
  UnderstandSettings settings;
  Failure failure;
  if (!parse_understand_settings(argc, argv, &settings, &failure)) report_failure(failure);
  if (settings.help) {
    std::fputs(settings.help_text.c_str(), stdout);
    return 0;
  }
  // With --expect the expectations file is the only input; otherwise it is the FILE arguments,
  // possibly none.
  const std::vector<std::string> inputs =
      settings.expect ? std::vector<std::string>{*settings.expect} : settings.inputs;
  // Inputs are checked before the model is loaded, so a missing file fails before the costly load.
  if (!check_readable(inputs, &failure)) report_failure(failure);

  LoadOptions load_options;
  load_options.normalize = settings.normalize;
  LoadError error;
  const std::unique_ptr<Understander> understander =
      Understander::load(settings.files, load_options, &error);
  if (!understander) report_failure(Failure{error.message, error.detail});
  for (const std::string &warning : understander->warnings())
    std::fprintf(stderr, "slu_understand: warning: %s\n", warning.c_str());

  InputLines reader(inputs);
  // A progress line for a run on files watched on a terminal only.
  std::optional<Progress> progress;
  // Drawn only when the input has a positive known size and stderr is a terminal.
  if (reader.total_bytes() > 0 && isatty(STDERR_FILENO)) progress.emplace(stderr, reader.total_bytes());

  PipelineSettings pipeline;
  pipeline.jobs = settings.jobs;
  pipeline.first_line = settings.first_line;
  // Each line's answer may hold as many analyses as asked: a batch holds as
  // much less text.
  if (!settings.expect)
    pipeline.batch_text_bytes = kBatchTextBytes / static_cast<std::size_t>(std::clamp(
                                                       settings.request.nbest, 1, kMaxAnalyses));
  pipeline.progress = progress ? &*progress : nullptr;
  pipeline.warn = [](const std::string &warning) {
    std::fprintf(stderr, "slu_understand: warning: %s\n", warning.c_str());
  };
  // --expect takes precedence, so --expect with --input nbest-json uses expect_handler, which
  // reads each N-best list from the utterance field.
  const LineHandler handle = settings.expect        ? expect_handler(*understander, settings)
                             : settings.nbest_input ? nbest_json_handler(*understander, settings.request)
                                                    : json_handler(*understander, settings.request);
  Tally tally;
  if (!run_lines(reader, handle, pipeline, stdout, &tally, &failure)) report_failure(failure);
  // Ends the progress line on stderr before the summary is printed.
  if (progress) progress->finish();
  if (!settings.expect) return 0;
  // The summary follows the failure lines that the pipeline has already written on stdout.
  std::printf("%ld passed, %ld failed\n", tally.passed, tally.failed);
  if (!flush_stdout(&failure)) report_failure(failure);
  // Status 1 as soon as any expectation failed, including lines that were too long.
  return tally.failed > 0 ? 1 : 0;
}

}  // namespace slu::internal
