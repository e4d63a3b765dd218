// The reader of the single-dash command lines ("-name value") of
// slu_compile, slu_make_model, quiro_slu and slu_action_strings. Each
// program declares its options in a table; the walk and its messages are
// the same for all of them and live here.
//
// The arguments after the program's name are read from left to right. An
// argument at an option's place must be one of the table's names, else the
// walk stops with "unknown option:" and the argument. A flag ("-h") is set
// and ends the walk at once: nothing after it is read, so no error behind it
// wins over it. Any other option takes the next argument as its value,
// whatever it looks like (a leading '-' included), or stops the walk with
// "must have a value after argument;" and the option when it is the last
// argument; a repeated option keeps its last value. After the walk, a
// required option that was not given stops with "bad syntax, check '-h'"
// and an empty detail.
#ifndef COMMON_COMMAND_LINE_H
#define COMMON_COMMAND_LINE_H

#include <optional>
#include <string>
#include <variant>

#include "failure.h"

namespace slu::internal {

// How an option's value is read.
enum class OptionValue {
  kFlag,    // no value: sets its bool and ends the walk ("-h")
  kText,    // the argument as it is
  kNumber,  // an optional sign and at least one digit at the argument's
            // start, the rest ignored; anything else, or a number beyond
            // the int range, stops with "bad value:" and the argument
  kAtoi,    // as atoi reads it: leading white space, a sign, digits, the
            // rest ignored; no digit gives 0, a number beyond the int range
            // is clamped to it
};

// Where an option's value goes: a flag's bool, a text (the optional one
// stays empty when the option is not given), or a number.
using OptionTarget = std::variant<bool *, std::string *, std::optional<std::string> *, int *>;

struct CommandOption {
  CommandOption(const char *option_name, OptionValue how, OptionTarget where,
                bool must_be_given = false, std::optional<int> absent_number = std::nullopt)
      : name(option_name), value(how), target(where), required(must_be_given),
        absent(absent_number) {}

  const char *name;  // with its dash: "-prefix"
  OptionValue value;
  OptionTarget target;
  // The walk fails with "bad syntax, check '-h'" when the option was not
  // given, or when its number is `absent` (the value that stands for "not
  // given", such as -1 for "-section").
  bool required;
  std::optional<int> absent;
};

// Reads argv[1 .. argc - 1] into the options' targets as the table says
// (options: `count` entries). Targets of options that are not given keep
// their values. Returns false with *failure set on the first error in
// argument order, or on a required option missing after the walk.
bool read_command_line(int argc, const char *const *argv, const CommandOption *options,
                       std::size_t count, Failure *failure);

template <std::size_t N>
bool read_command_line(int argc, const char *const *argv, const CommandOption (&options)[N],
                       Failure *failure) {
  return read_command_line(argc, argv, options, N, failure);
}

}  // namespace slu::internal

#endif  // COMMON_COMMAND_LINE_H
