#include "runner.h"

#include <string_view>

#include "command_line.h"
#include "slu_engine.h"
#include "text_scan.h"

namespace quiro {

namespace {

void print_syntax(const char *program) {
  std::fprintf(stderr,
               "Syntax: %s [-h] -word <file> -action <file> -fstmodel <file> "
               "-fstclean <file> [-prevn <int>][-prevword <string>]\n",
               program);
}

}  // namespace

bool parse_run_settings(int argc, char **argv, RunSettings *settings, slu::Failure *failure) {
  *settings = RunSettings{};
  using slu::OptionValue;
  const slu::CommandOption options[] = {
      {"-word", OptionValue::kText, &settings->word_file, /*required=*/true},
      {"-action", OptionValue::kText, &settings->action_file, /*required=*/true},
      {"-fstmodel", OptionValue::kText, &settings->model_file, /*required=*/true},
      {"-fstclean", OptionValue::kText, &settings->clean_file, /*required=*/true},
      {"-prevn", OptionValue::kNumber, &settings->prevn},
      {"-prevword", OptionValue::kText, &settings->prevword},
      {"-h", OptionValue::kFlag, &settings->help},
  };
  return slu::read_command_line(argc, argv, options, failure);
}

bool read_words(std::FILE *in, std::vector<std::string> *words, slu::Failure *failure) {
  std::vector<char> line(MAX_INPUT_LINE);
  // fgets hands out at most MAX_INPUT_LINE - 1 bytes: a longer line comes in parts,
  // and a word across two parts becomes two words.
  while (std::fgets(line.data(), MAX_INPUT_LINE, in) != nullptr) {
    bool full = false;
    slu::for_each_word(line.data(), slu::kBlankSeparators, [&](std::string_view word) {
      if (words->size() + 1 >= static_cast<std::size_t>(MAX_FIELD)) {
        full = true;  // the MAX_FIELD-th word
      } else {
        words->emplace_back(word);
      }
    });
    if (full) return slu::failed(failure, "cste MAX_FIELD too small", "");
  }
  // A read error (stdin a directory, or closed) is not the end of the words.
  if (std::ferror(in)) return slu::failed(failure, "can't read:", "stdin");
  return true;
}

int quiro_slu_main(int argc, char **argv) {
  RunSettings settings;
  slu::Failure failure;
  if (!parse_run_settings(argc, argv, &settings, &failure)) slu::report_failure(failure);
  if (settings.help) {
    print_syntax(argv[0]);
    return 0;
  }
  slu_t *slu = init_slu(settings.word_file->c_str(), settings.action_file->c_str(),
                        settings.model_file->c_str(), settings.clean_file->c_str());

  std::vector<std::string> words;
  if (!read_words(stdin, &words, &failure)) slu::report_failure(failure);
  std::fprintf(stderr, "%d words read from stdin\n", static_cast<int>(words.size()));

  // The engine reads the words as C texts; the strings stay alive (and in
  // place) until the process ends.
  std::vector<char *> texts;
  texts.reserve(words.size() + 1);
  for (std::string &w : words) texts.push_back(w.data());
  texts.push_back(nullptr);

  run_slu(slu, texts.data(), static_cast<int>(words.size()), settings.prevn,
          settings.prevword ? settings.prevword->c_str() : nullptr);
  free_slu(slu);
  return 0;
}

}  // namespace quiro
