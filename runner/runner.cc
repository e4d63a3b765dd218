#include "runner.h"

#include <string_view>

#include "command_line.h"
#include "read_again.h"
#include "slu_engine.h"
#include "text_scan.h"

namespace slu::internal::runner {

namespace {

void print_syntax(const char *program) {
  std::fprintf(stderr,
               "Syntax: %s [-h] -word <file> -action <file> -fstmodel <file> "
               "-fstclean <file> [-prevn <int>][-prevword <string>]\n",
               program);
}

}  // namespace

bool parse_run_settings(int argc, char **argv, RunSettings *settings, Failure *failure) {
  *settings = RunSettings{};
  const CommandOption options[] = {
      {"-word", OptionValue::kText, &settings->word_file, /*required=*/true},
      {"-action", OptionValue::kText, &settings->action_file, /*required=*/true},
      {"-fstmodel", OptionValue::kText, &settings->model_file, /*required=*/true},
      {"-fstclean", OptionValue::kText, &settings->clean_file, /*required=*/true},
      {"-prevn", OptionValue::kNumber, &settings->prevn},
      {"-prevword", OptionValue::kText, &settings->prevword},
      {"-h", OptionValue::kFlag, &settings->help},
  };
  return read_command_line(argc, argv, options, failure);
}

namespace {

// Reads the next part of a line of in into line as fgets does: up to and
// with its '\n', at most MAX_INPUT_LINE - 1 bytes, then a NUL. Non-blocking input
// that has nothing yet is waited for (fgets would end there). False when
// nothing is left or on a read error (ferror(in)).
bool read_line_part(std::FILE *in, char *line) {
  int n = 0;
  while (n < MAX_INPUT_LINE - 1) {
    const int c = getc_unlocked(in);
    if (c == EOF) {
      if (!std::ferror(in) || !read_again(fileno(in))) break;
      std::clearerr(in);
      continue;
    }
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[n] = '\0';
  return n > 0;
}

}  // namespace

bool read_words(std::FILE *in, std::vector<std::string> *words, Failure *failure) {
  std::vector<char> line(MAX_INPUT_LINE);
  // A line comes in parts of at most MAX_INPUT_LINE - 1 bytes, and a word across
  // two parts becomes two words.
  while (read_line_part(in, line.data())) {
    bool full = false;
    for_each_word(line.data(), kBlankSeparators, [&](std::string_view word) {
      if (words->size() + 1 >= static_cast<std::size_t>(MAX_FIELD)) {
        full = true;  // the MAX_FIELD-th word
      } else {
        words->emplace_back(word);
      }
    });
    if (full) return failed(failure, "cste MAX_FIELD too small", "");
  }
  // A read error (stdin a directory, or closed) is not the end of the words.
  if (std::ferror(in)) return failed(failure, "can't read:", "stdin");
  return true;
}

int quiro_slu_main(int argc, char **argv) {
  RunSettings settings;
  Failure failure;
  if (!parse_run_settings(argc, argv, &settings, &failure)) report_failure(failure);
  if (settings.help) {
    print_syntax(argv[0]);
    return 0;
  }
  slu_t *slu = init_slu(settings.word_file->c_str(), settings.action_file->c_str(),
                        settings.model_file->c_str(), settings.clean_file->c_str());

  std::vector<std::string> words;
  if (!read_words(stdin, &words, &failure)) report_failure(failure);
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

}  // namespace slu::internal::runner
