// The forward lexicon file format (one record a line: key, then an optional
// code), read line by line without the registry. load_lexicon reads its
// files with it, and so does any reader that must not end the process (the
// embedding library), so that both find the same records.
#ifndef LEXICON_FORWARD_FORMAT_H
#define LEXICON_FORWARD_FORMAT_H

#include <cstdio>

#include "failure.h"
#include "unique_file.h"

namespace slu::internal::lexicon {

// Lines are read into a buffer of this size: a longer line arrives in
// parts, each parsed as a line of its own.
constexpr int kLexiconLineBuffer = 4000;

// Parses one forward line as read (NUL-terminated, newline included where
// it has one). The key runs from the line's first character to the end of
// its first field; a second field is the code; a line without one takes
// *previous_code + 1, and a line without any field is a key as a whole.
// On success the key is cut in place (line then holds the key alone), *code
// is set and *previous_code becomes *code. Returns false when the second
// field is not a number or the next code would overflow.
bool parse_forward_line(char *line, int *previous_code, int *code);

// The field separators of both lexicon formats: blanks, tabs and newlines
// (a carriage return is part of the field it ends). skip_separators gives
// the first non-separator of [p, end), field_end the first separator.
char *skip_separators(char *p, char *end);
char *field_end(char *p, char *end);

// A code field of either format: an optional sign and at least one digit at
// the start of [field, end); what follows the digits is ignored. False when
// there is no such number or it does not fit an int.
bool read_code(const char *field, const char *end, int *code);

enum class ForwardRead { kDone, kBadFormat, kReadError };

// Reads every line of file in order and calls record(key, code) for each
// (a key already seen is passed again: keeping the first is the caller's).
// Stops at the first line that is not in the format.
template <class Record>
ForwardRead read_forward_lexicon(std::FILE *file, Record record) {
  char line[kLexiconLineBuffer];
  int previous_code = 0;
  while (std::fgets(line, kLexiconLineBuffer, file) != nullptr) {
    int code;
    if (!parse_forward_line(line, &previous_code, &code)) return ForwardRead::kBadFormat;
    record(static_cast<const char *>(line), code);
  }
  // A file that opens but can't be read (a folder) is not an empty lexicon.
  return std::ferror(file) ? ForwardRead::kReadError : ForwardRead::kDone;
}

// Opens the file at path and reads it as read_forward_lexicon does. Returns
// false with "can't open:" (the file can't be opened, or read) or "bad
// format in:" and the path.
template <class Record>
bool read_forward_lexicon_file(const char *path, Record record, Failure *failure) {
  const UniqueFile file = open_file(path, "r");
  if (!file) return failed(failure, "can't open:", path);
  switch (read_forward_lexicon(file.get(), record)) {
    case ForwardRead::kBadFormat: return failed(failure, "bad format in:", path);
    case ForwardRead::kReadError: return failed(failure, "can't open:", path);
    case ForwardRead::kDone:
      break;
  }
  return true;
}

}  // namespace slu::internal::lexicon

#endif  // LEXICON_FORWARD_FORMAT_H
