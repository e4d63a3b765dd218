// What every GNU-style command line read with CLI11 shares (slu_understand,
// slu_listen, slu_serve, slu_speech_resources): numbers in decimal only,
// and its end: --help gives the help text, ending with one line end; a bad
// command line gives CLI11's complaint and "(see --help)".
#ifndef COMMON_GNU_OPTIONS_H
#define COMMON_GNU_OPTIONS_H

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "failure.h"

namespace slu::internal {

// A decimal integer in [low, high], for a numeric option. CLI11 alone reads
// "010" as octal, "0x10" as hexadecimal and an empty value as 0: this takes
// an optional sign and decimal digits only, and hands CLI11 the number
// without its leading zeros. Its complaints follow CLI11's own.
inline CLI::Validator decimal_in(long low, long high) {
  return CLI::Validator(
      [low, high](std::string &text) -> std::string {
        std::string_view digits = text;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
          return "Value " + text + " is not a decimal number";
        long value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (negative) value = -value;
        if (error != std::errc() || value < low || value > high) {
          return "Value " + text + " not in range " + std::to_string(low) + " to " +
                 std::to_string(high);
        }
        text = std::to_string(value);
        return std::string();
      },
      "", "decimal");
}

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

}  // namespace slu::internal

#endif  // COMMON_GNU_OPTIONS_H
