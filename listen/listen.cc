/*
 * Runs slu_listen: it reads the settings, checks every input, loads the understander and the
 * recogniser, then works in one of three ways. With no WAV file and no --expect it listens to raw
 * samples on stdin and writes one JSON line per heard utterance. With WAV files it decodes each
 * one and writes a JSON line for it. With --expect it checks each file's chosen analysis against
 * its expected actions and ends with a summary. listen_stream drives the Recogniser through start,
 * process, in_speech and finish, starting it again after each utterance, and every piece of output
 * is flushed as soon as it is made.
 */
#include "listen.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include <nlohmann/json.hpp>

#include "json_output.h"
#include "listen_options.h"
#include "wav.h"
#include "word_errors.h"

namespace slu::internal {

namespace {

// Prefix of the --expect field that gives what was said; it is taken out of the actions.
constexpr char kTranscriptField[] = "transcript:";

bool readable(const std::string &path) { return std::ifstream(path).good(); }

// The path up to and including its last slash, or "" when there is none: "tests/a.exp" gives
// "tests/", "a.exp" gives "", so folder + name works in both cases.
std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A quoted JSON string literal with non-ASCII bytes kept as they are; invalid UTF-8 is replaced by
// U+FFFD instead of throwing.
std::string json_string(const std::string &text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Seconds with two decimals, unquoted: 1.234 gives "1.23".
std::string json_seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

// Processor time of the process, not wall time, so the real-time factor ignores waiting on I/O.
double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Flushed at once so that a reader at the end of a pipe gets each line as it is made; a short
// write or a failed flush is a failure.
bool write_out(const std::string &text, Failure *failure) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return failed(failure, "can't write in:", "stdout");
  return true;
}

}  // namespace

// Example for prefix "out/home": with grammar_lm the recogniser uses out/home_speech.dic and
// out/home_speech.lm and adds no words; without it, out/home_speech.dic is only added when it can
// be opened, so its absence is not an error.
void set_recogniser_files(const std::string &prefix, bool grammar_lm, RecogniserSettings *settings) {
  if (grammar_lm) {
    settings->dictionary = prefix + "_speech.dic";
    settings->language_model = prefix + "_speech.lm";
    settings->added_words.clear();
  } else {
    settings->dictionary = std::string(kEnglishModelDir) + "/cmudict-en-us.dict";
    settings->language_model = std::string(kEnglishModelDir) + "/en-us.lm.bin";
    const std::string grammar_words = prefix + "_speech.dic";
    settings->added_words = readable(grammar_words) ? grammar_words : std::string();
  }
}

bool read_spoken_expectations(const std::string &path, std::vector<SpokenExpectation> *out,
                              Failure *failure) {
  std::ifstream in(path);
  if (!in) return failed(failure, "can't open:", path);
  const std::string folder = folder_of(path);
  std::string line;
  long number = 0;
  // number counts every line, including those parse_expectation skips, so messages carry the
  // file's real line numbers.
  while (std::getline(in, line)) {
    ++number;
    // Drops a CRLF file's carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SpokenExpectation spoken;
    if (!parse_expectation(line, &spoken.expected)) continue;
    std::vector<std::string> &actions = spoken.expected.actions;
    for (auto it = actions.begin(); it != actions.end();) {
      // "transcript:  turn on" gives "turn on"; when the field appears twice the later one wins.
      // The field leaves the actions before expectation_error checks them.
      if (it->rfind(kTranscriptField, 0) == 0) {
        std::string words = it->substr(std::strlen(kTranscriptField));
        words.erase(0, words.find_first_not_of(' '));
        spoken.transcript = words;
        it = actions.erase(it);
      } else {
        ++it;
      }
    }
    if (const char *why = expectation_error(spoken.expected))
      return failed(failure, path + ":" + std::to_string(number) + ":", why);
    spoken.line = number;
    const std::string &wav = spoken.expected.utterance;
    // Absolute paths are kept; others are taken from the --expect file's folder.
    spoken.wav = !wav.empty() && wav[0] == '/' ? wav : folder + wav;
    out->push_back(std::move(spoken));
  }
  // bad() tells a read error apart from the normal end of the file.
  if (in.bad()) return failed(failure, "can't read:", path);
  return true;
}

bool listen_stream(int fd, Recogniser &recogniser, const UtteranceHandler &utterance,
                   Failure *failure) {
  // Blocks of 0.1 s: an utterance's end is seen at most that late. Each
  // block is read whole (but the last), so that where the utterances are
  // cut depends on the samples only, never on how the pipe delivered them:
  // the recogniser's in-speech state, looked at after each block, may flip
  // for an instant between words.
  constexpr std::size_t kBlockSamples = kSampleRate / 10;
  // Two bytes per 16-bit sample.
  constexpr std::size_t kBlockBytes = kBlockSamples * 2;
  std::vector<std::int16_t> block(kBlockSamples);
  // position / kSampleRate gives times in seconds.
  long long position = 0;  // samples processed
  bool speaking = false;
  double start = 0;
  std::vector<Hypothesis> hypotheses;
  // A stretch the recogniser took for speech but heard no word in (a noise;
  // the first instants of a stream, while its silence level settles) is no
  // utterance: no line for it.
  const auto heard = [&](double from, double to, const std::vector<Hypothesis> &said,
                         Failure *why) {
    // A first hypothesis made only of spaces, or none at all, counts as no words; returning true
    // then lets the stream go on without a line.
    const bool words = !said.empty() && said.front().text.find_first_not_of(' ') != std::string::npos;
    return !words || utterance(from, to, said, why);
  };
  // An utterance must be started before the first block is processed.
  if (!recogniser.start(failure)) return false;
  char *bytes = reinterpret_cast<char *>(block.data());
  for (bool ended = false; !ended;) {
    std::size_t available = 0;
    // Retries partial reads until the block is full. EINTR is retried; a read of 0 means end of
    // input, and the partial block is still processed.
    while (available < kBlockBytes) {
      const ssize_t got = read(fd, bytes + available, kBlockBytes - available);
      if (got < 0) {
        if (errno == EINTR) continue;
        return failed(failure, "can't read:", "stdin");
      }
      if (got == 0) {
        ended = true;
        break;
      }
      available += static_cast<std::size_t>(got);
    }
    const std::size_t samples = available / 2;  // a last odd byte is no sample
    // Nothing left: the loop ends and the open utterance is finished below.
    if (samples == 0) break;
    if (!recogniser.process(block.data(), samples, failure)) return false;
    // Taken before position advances: an utterance starts at the start of the block where speech
    // was first seen (third block: 0.2 s) and ends at the end of the block where it stopped.
    const double block_start = static_cast<double>(position) / kSampleRate;
    position += static_cast<long long>(samples);
    const bool now = recogniser.in_speech();
    if (now && !speaking) {
      speaking = true;
      start = block_start;
    } else if (!now && speaking) {
      speaking = false;
      // Finishing, reporting and restarting in this order means the next utterance is decoded on
      // its own.
      if (!recogniser.finish(&hypotheses, failure) ||
          !heard(start, static_cast<double>(position) / kSampleRate, hypotheses, failure) ||
          !recogniser.start(failure))
        return false;
    }
  }
  // The last started utterance is always ended. Its words are reported only if speech was still
  // going on at the end of input; trailing non-speech is dropped.
  if (!recogniser.finish(&hypotheses, failure)) return false;
  if (speaking) return heard(start, static_cast<double>(position) / kSampleRate, hypotheses, failure);
  return true;
}

int slu_listen_main(int argc, char **argv) {
  ListenSettings settings;
  Failure failure;
  if (!parse_listen_settings(argc, argv, &settings, &failure)) report_failure(failure);
  if (settings.help) {
    std::fputs(settings.help_text.c_str(), stdout);
    return 0;
  }
  // Every input is checked before anything is written.
  std::vector<SpokenExpectation> expectations;
  // With --expect the expectations name the WAV files (the options refuse both together).
  std::vector<std::string> wavs = settings.wavs;
  if (settings.expect) {
    if (!read_spoken_expectations(*settings.expect, &expectations, &failure)) report_failure(failure);
    wavs.clear();
    for (const SpokenExpectation &e : expectations) wavs.push_back(e.wav);
  }
  std::vector<std::int16_t> samples;
  // Reads each file once before anything is written, so a bad file fails first; the main loop
  // reads them again and holds one file's samples at a time.
  for (const std::string &wav : wavs) {
    if (!read_wav(wav, &samples, &failure)) report_failure(failure);
  }

  LoadError error;
  const std::unique_ptr<Understander> understander =
      Understander::load(ModelFiles::from_prefix(settings.model), LoadOptions(), &error);
  if (!understander) report_failure(Failure{error.message, error.detail});
  RecogniserSettings recogniser_settings;
  recogniser_settings.acoustic_model = settings.acoustic_model;
  set_recogniser_files(settings.model, settings.grammar_lm, &recogniser_settings);
  recogniser_settings.nbest = settings.nbest;
  recogniser_settings.decoder_options = settings.decoder_options;
  recogniser_settings.verbose = settings.verbose;
  const std::unique_ptr<Recogniser> recogniser = Recogniser::create(recogniser_settings, &failure);
  if (!recogniser) report_failure(failure);

  std::vector<Hypothesis> hypotheses;
  std::string out;
  // Stream mode writes one line per utterance; heard.front() has words, since only utterances with
  // words reach the handler.
  if (!settings.expect && wavs.empty()) {
    const bool ok = listen_stream(
        STDIN_FILENO, *recogniser,
        [&](double start, double end, const std::vector<Hypothesis> &heard, Failure *f) {
          out.clear();
          append_nbest_json_line({{"start", json_seconds(start)},
                                  {"end", json_seconds(end)},
                                  {"transcript", json_string(heard.front().text)}},
                                 understander->understand_nbest(heard), &out);
          return write_out(out, f);
        },
        &failure);
    if (!ok) report_failure(failure);
    return 0;
  }

  long passed = 0, failures = 0, errors = 0, said_words = 0, wrong_sentences = 0, transcripts = 0;
  double cpu = 0, audio = 0;
  for (std::size_t i = 0; i < wavs.size(); ++i) {
    if (!read_wav(wavs[i], &samples, &failure)) report_failure(failure);
    // Only decoding and understanding are timed, not reading the file.
    const double before = cpu_seconds();
    if (!recogniser->decode(samples.data(), samples.size(), &hypotheses, &failure)) report_failure(failure);
    NbestUnderstanding nbest = understander->understand_nbest(hypotheses);
    cpu += cpu_seconds() - before;
    audio += static_cast<double>(samples.size()) / kSampleRate;
    out.clear();
    // finish always gives at least one hypothesis, the best (possibly empty) text.
    const std::string &transcript = hypotheses.front().text;
    if (!settings.expect) {
      append_nbest_json_line({{"file", json_string(wavs[i])},
                              {"duration", json_seconds(static_cast<double>(samples.size()) /
                                                        kSampleRate)},
                              {"transcript", json_string(transcript)}},
                             nbest, &out);
    } else {
      const SpokenExpectation &e = expectations[i];
      // No chosen analysis (chosen < 0) is checked as an empty understanding.
      static const Understanding kNothing;
      const Understanding &chosen =
          nbest.chosen < 0 ? kNothing
                           : nbest.hypotheses[static_cast<std::size_t>(nbest.chosen)].understanding;
      if (expectation_met(e.expected.actions, chosen, false)) {
        ++passed;
      } else {
        ++failures;
        out += expectation_failure(*settings.expect, e.line, e.expected, chosen);
        // The failure report is followed by what was recognised, to tell recognition errors from
        // understanding errors.
        out += "  heard:    " + transcript + "\n";
      }
      if (e.transcript) {
        ++transcripts;
        // Each reference with a transcript adds its word errors and word count; any error makes it
        // a wrong sentence.
        const long wrong = word_errors(*e.transcript, transcript);
        errors += wrong;
        said_words += word_count(*e.transcript);
        if (wrong > 0) ++wrong_sentences;
      }
    }
    if (!write_out(out, &failure)) report_failure(failure);
  }
  if (!settings.expect) return 0;
  std::printf("%ld passed, %ld failed\n", passed, failures);
  if (transcripts > 0) {
    // Example: 3 errors in 40 words gives 7.5%; 2 wrong of 10 transcripts gives 20.0%. Zero words
    // gives 0.0 instead of dividing by zero.
    std::printf("word error rate: %.1f%% (%ld errors in %ld words), sentence error rate: %.1f%% "
                "(%ld of %ld)\n",
                said_words ? 100.0 * static_cast<double>(errors) / static_cast<double>(said_words) : 0.0,
                errors, said_words,
                100.0 * static_cast<double>(wrong_sentences) / static_cast<double>(transcripts),
                wrong_sentences, transcripts);
  }
  // Real-time factor: 1.2 s of CPU for 4.0 s of audio gives 0.300.
  std::printf("CPU time: %.2f s for %.1f s of audio (%.3f of real time)\n", cpu, audio,
              audio > 0 ? cpu / audio : 0.0);
  if (!flush_stdout(&failure)) report_failure(failure);
  // Exit status 1 when any expectation failed.
  return failures > 0 ? 1 : 0;
}

}  // namespace slu::internal
