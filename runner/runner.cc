#include "runner.h"

#include <string_view>

#include "read_again.h"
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
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::optional<std::string> *file = nullptr;
    if (arg == "-word") {
      file = &settings->word_file;
    } else if (arg == "-action") {
      file = &settings->action_file;
    } else if (arg == "-fstmodel") {
      file = &settings->model_file;
    } else if (arg == "-fstclean") {
      file = &settings->clean_file;
    } else if (arg == "-prevn" || arg == "-prevword") {
      // handled below
    } else if (arg == "-h") {
      // Nothing after "-h" is read: an error behind it can't win over it.
      settings->help = true;
      return true;
    } else {
      return slu::failed(failure, "unknown option:", argv[i]);
    }
    // Every option left here takes the next argument as its value,
    // whatever it looks like.
    if (i + 1 >= argc) return slu::failed(failure, "must have a value after argument;", argv[i]);
    const char *value = argv[++i];
    if (file != nullptr) {
      *file = value;
    } else if (arg == "-prevn") {
      // An optional sign, then at least one digit; the rest is ignored.
      const std::optional<int> n = slu::parse_int(value);
      if (!n) return slu::failed(failure, "bad value:", value);
      settings->prevn = *n;
    } else {
      settings->prevword = value;
    }
  }
  if (!settings->word_file || !settings->action_file || !settings->model_file ||
      !settings->clean_file) {
    return slu::failed(failure, "bad syntax, check '-h'", "");
  }
  return true;
}

namespace {

// Reads the next part of a line of in into line as fgets does: up to and
// with its '\n', at most MAX_LINE - 1 bytes, then a NUL. Non-blocking input
// that has nothing yet is waited for (fgets would end there). False when
// nothing is left or on a read error (ferror(in)).
bool read_line_part(std::FILE *in, char *line) {
  int n = 0;
  while (n < MAX_LINE - 1) {
    const int c = getc_unlocked(in);
    if (c == EOF) {
      if (!std::ferror(in) || !slu::read_again(fileno(in))) break;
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

bool read_words(std::FILE *in, std::vector<std::string> *words, slu::Failure *failure) {
  std::vector<char> line(MAX_LINE);
  // A line comes in parts of at most MAX_LINE - 1 bytes, and a word across
  // two parts becomes two words.
  while (read_line_part(in, line.data())) {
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
