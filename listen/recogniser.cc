/*
 * Wraps a PocketSphinx decoder behind Recogniser. create checks the acoustic model folder and the
 * two files, checks that every word of a text (non-.bin) language model has a pronunciation,
 * builds the decoder from an argument list, then adds the added_words dictionary's first
 * pronunciation of each word the decoder lacks. A stream calls start, any number of process calls
 * (with in_speech between them), then finish; decode does all three for one whole buffer. Impl
 * owns the decoder and turns its results into hypotheses, best first, with natural-log scores.
 */
#include "recogniser.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

namespace slu::internal {

namespace {

bool readable(const std::string &path) { return std::ifstream(path).good(); }

bool is_directory(const std::string &path) {
  struct stat info;
  // True only when stat succeeds and the path is a directory.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The words of a dictionary ("word(2)" is a second pronunciation of word).
bool dictionary_words(const std::string &path, std::set<std::string> *words, Failure *failure) {
  std::ifstream in(path);
  if (!in) return failed(failure, "can't open:", path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    if (!(fields >> word)) continue;
    const std::size_t paren = word.find('(');
    // "read(2)" gives "read"; a word starting with '(' or not ending with ')' is kept whole.
    if (paren != std::string::npos && paren > 0 && word.back() == ')') word.resize(paren);
    words->insert(word);
  }
  if (in.bad()) return failed(failure, "can't read:", path);
  return true;
}

bool ends_with(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Collects the words of the \1-grams: section up to the next line starting with a backslash. Lines
// before that section and lines with fewer than two fields are ignored, and the sentence markers
// and <unk> need no pronunciation.
bool arpa_words(const std::string &path, std::vector<std::string> *words, Failure *failure) {
  std::ifstream in(path);
  if (!in) return failed(failure, "can't open:", path);
  std::string line;
  bool unigrams = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("\\1-grams:", 0) == 0) {
      unigrams = true;
      continue;
    }
    if (!unigrams) continue;
    if (!line.empty() && line[0] == '\\') break;
    std::istringstream fields(line);
    std::string probability, word;
    if (!(fields >> probability >> word)) continue;
    if (word == "<s>" || word == "</s>" || word == "<unk>") continue;
    words->push_back(word);
  }
  if (in.bad()) return failed(failure, "can't read:", path);
  return true;
}

struct Recogniser::Impl {
  ps_decoder_t *decoder = nullptr;
  int nbest = 1;

  // The decoder is owned here; nullptr when ps_init failed.
  ~Impl() {
    if (decoder) ps_free(decoder);
  }

  void hypotheses(std::vector<Hypothesis> *out) const {
    out->clear();
    logmath_t *log = ps_get_logmath(decoder);
    std::int32_t best_score = 0;
    const char *best = ps_get_hyp(decoder, &best_score);
    // The first entry is always the best hypothesis, "" when there is none, so out is never empty.
    out->push_back({best ? best : "", logmath_log_to_ln(log, best_score)});
    if (nbest <= 1 || !best || !*best) return;
    std::set<std::string> seen{out->front().text};
    // Lists repeat word strings (other pronunciations, other silences):
    // a few more entries are read than asked for.
    int read = 0;
    for (ps_nbest_t *entry = ps_nbest(decoder); entry; entry = ps_nbest_next(entry)) {
      std::int32_t score = 0;
      const char *text = ps_nbest_hyp(entry, &score);
      const double ln = logmath_log_to_ln(log, score);
      // The first entry's score becomes the highest among its own and every n-best entry read.
      if (ln > out->front().score) out->front().score = ln;
      if (text && seen.insert(text).second) out->push_back({text, ln});
      // Stops when nbest distinct texts are collected or after 4 * nbest entries (nbest 5: at most
      // 20). An iterator left before its end is freed here.
      if (static_cast<int>(out->size()) >= nbest || ++read >= 4 * nbest) {
        ps_nbest_free(entry);
        break;
      }
    }
  }
};

Recogniser::Recogniser(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recogniser::~Recogniser() = default;

std::unique_ptr<Recogniser> Recogniser::create(const RecogniserSettings &settings,
                                               Failure *failure) {
  if (!is_directory(settings.acoustic_model)) {
    failed(failure, "can't open:", settings.acoustic_model);
    return nullptr;
  }
  for (const std::string *file : {&settings.dictionary, &settings.language_model}) {
    if (!readable(*file)) {
      failed(failure, "can't open:", *file);
      return nullptr;
    }
  }
  // A .bin model is binary, so its words are not checked.
  if (!ends_with(settings.language_model, ".bin")) {
    std::set<std::string> known;
    std::vector<std::string> needed;
    if (!dictionary_words(settings.dictionary, &known, failure) ||
        !arpa_words(settings.language_model, &needed, failure))
      return nullptr;
    for (const std::string &word : needed) {
      // Refused before PocketSphinx starts, with the missing word named.
      if (!known.count(word)) {
        failed(failure,
               "a word of the language model has no pronunciation in " + settings.dictionary + ":",
               word);
        return nullptr;
      }
    }
  }
  // Silences sphinxbase's own logging unless verbose.
  if (!settings.verbose) err_set_logfp(nullptr);
  std::vector<std::string> args = {"slu_listen",
                                   "-hmm", settings.acoustic_model,
                                   "-dict", settings.dictionary,
                                   "-lm", settings.language_model,
                                   "-logfn", settings.verbose ? "/dev/stderr" : "/dev/null"};
  // User options follow the built-in ones in the list.
  args.insert(args.end(), settings.decoder_options.begin(), settings.decoder_options.end());
  std::vector<char *> argv;
  // cmd_ln_parse_r takes non-const char pointers; args outlives argv here.
  for (std::string &arg : args) argv.push_back(arg.data());
  cmd_ln_t *config =
      cmd_ln_parse_r(nullptr, ps_args(), static_cast<int>(argv.size()), argv.data(), TRUE);
  auto impl = std::make_unique<Impl>();
  impl->nbest = settings.nbest;
  if (config) {
    impl->decoder = ps_init(config);
    cmd_ln_free_r(config);  // the decoder keeps its own reference
  }
  if (!impl->decoder) {
    failed(failure, "the recogniser can't start:",
           settings.acoustic_model + ", " + settings.dictionary + ", " + settings.language_model);
    return nullptr;
  }
  if (!settings.added_words.empty()) {
    std::ifstream in(settings.added_words);
    if (!in) {
      failed(failure, "can't open:", settings.added_words);
      return nullptr;
    }
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string word, phone, phones;
      if (!(fields >> word)) continue;
      // Only the first pronunciation of a word is added.
      if (word.find('(') != std::string::npos) continue;  // a second pronunciation
      while (fields >> phone) phones += (phones.empty() ? "" : " ") + phone;
      // Words the decoder already knows keep their pronunciations; the looked-up string is
      // released with ckd_free.
      char *known = ps_lookup_word(impl->decoder, word.c_str());
      if (known) {
        ckd_free(known);
        continue;
      }
      if (ps_add_word(impl->decoder, word.c_str(), phones.c_str(), TRUE) < 0) {
        failed(failure, "can't add to the recogniser's dictionary:", word + " " + phones);
        return nullptr;
      }
    }
  }
  return std::unique_ptr<Recogniser>(new Recogniser(std::move(impl)));
}

bool Recogniser::start(Failure *failure) {
  if (ps_start_utt(impl_->decoder) < 0) return failed(failure, "the recogniser failed:", "start");
  return true;
}

bool Recogniser::process(const std::int16_t *samples, std::size_t count, Failure *failure) {
  // A count of 0 is skipped; FALSE for full_utt means more samples of this utterance may follow.
  if (count > 0 && ps_process_raw(impl_->decoder, samples, count, FALSE, FALSE) < 0)
    return failed(failure, "the recogniser failed:", "samples");
  return true;
}

bool Recogniser::in_speech() const { return ps_get_in_speech(impl_->decoder) != 0; }

bool Recogniser::finish(std::vector<Hypothesis> *out, Failure *failure) {
  // The utterance must be ended before its hypotheses are read.
  if (ps_end_utt(impl_->decoder) < 0) return failed(failure, "the recogniser failed:", "end");
  impl_->hypotheses(out);
  return true;
}

bool Recogniser::decode(const std::int16_t *samples, std::size_t count,
                        std::vector<Hypothesis> *out, Failure *failure) {
  if (!start(failure)) return false;
  // TRUE for full_utt: the whole utterance is given at once.
  if (count > 0 && ps_process_raw(impl_->decoder, samples, count, FALSE, TRUE) < 0)
    return failed(failure, "the recogniser failed:", "samples");
  return finish(out, failure);
}

}  // namespace slu::internal
