// The end of every GNU-style command line read with CLI11 (slu_understand,
// slu_listen, slu_serve, slu_speech_resources): --help gives the help text,
// ending with one line end; a bad command line gives CLI11's complaint and
// "(see --help)".
#ifndef COMMON_GNU_OPTIONS_H
#define COMMON_GNU_OPTIONS_H

#include <algorithm>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "failure.h"

namespace slu {

// Parses args (the arguments after the program's name, in their order) with
// app. Returns true with *help set and *help_text filled when --help was
// given, true when the line is read, false with the complaint otherwise.
inline bool parse_gnu_options(CLI::App &app, std::vector<std::string> args, bool *help,
                              std::string *help_text, Failure *failure) {
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp &) {
    *help = true;
    *help_text = app.help();
    help_text->erase(help_text->find_last_not_of('\n') + 1);
    *help_text += '\n';
    return true;
  } catch (const CLI::ParseError &e) {
    return failed(failure, e.what(), "(see --help)");
  }
  return true;
}

// The same on main's arguments.
inline bool parse_gnu_options(CLI::App &app, int argc, const char *const *argv, bool *help,
                              std::string *help_text, Failure *failure) {
  return parse_gnu_options(app, std::vector<std::string>(argv + std::min(argc, 1), argv + argc),
                           help, help_text, failure);
}

}  // namespace slu

#endif  // COMMON_GNU_OPTIONS_H
