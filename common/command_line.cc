/*
 * Walks a single-dash command line against a caller's option table. Each argument is looked up by
 * its exact name. A flag sets its bool and ends the walk; any other option stores the next
 * argument into its target through store(), and seen[] records which table entries were stored.
 * After the walk, is_given() checks each required option against seen[] and its absent number.
 */
#include "command_line.h"

#include <cstring>
#include <vector>

#include "text_scan.h"

namespace slu::internal {

namespace {

// The messages of every single-dash command line.
constexpr char kUnknownOption[] = "unknown option:";
constexpr char kMissingValue[] = "must have a value after argument;";
constexpr char kBadValue[] = "bad value:";
constexpr char kBadSyntax[] = "bad syntax, check '-h'";

// Linear search by exact name; when two entries share a name, the first one wins.
const CommandOption *find_option(const CommandOption *options, std::size_t count,
                                 const char *name) {
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(options[i].name, name) == 0) return &options[i];
  return nullptr;
}

// Stores value into the option's target, read as the option says.
bool store(const CommandOption &option, const char *value, Failure *failure) {
  if (auto *text = std::get_if<std::string *>(&option.target)) {
    **text = value;
  } else if (auto *optional_text = std::get_if<std::optional<std::string> *>(&option.target)) {
    **optional_text = value;
  } else if (auto *number = std::get_if<int *>(&option.target)) {
    // The atoi form never fails: a text without digits stores 0.
    if (option.value == OptionValue::kAtoi) {
      **number = parse_int(value, IntFormat{/*skip_leading_space=*/true, /*whole_text=*/false,
                                            /*clamp=*/true})
                     .value_or(0);
    } else {
      const std::optional<int> n = parse_int(value);
      if (!n) return failed(failure, kBadValue, value);
      **number = *n;
    }
  }
  return true;
}

// An option stored with its absent number counts as not given: with absent -1, "-section -1" still
// fails the required check.
bool is_given(const CommandOption &option, bool seen) {
  if (!seen) return false;
  const auto *number = std::get_if<int *>(&option.target);
  return !(option.absent && number != nullptr && **number == *option.absent);
}

}  // namespace

bool read_command_line(int argc, const char *const *argv, const CommandOption *options,
                       std::size_t count, Failure *failure) {
  std::vector<bool> seen(count, false);
  for (int i = 1; i < argc; ++i) {
    const CommandOption *option = find_option(options, count, argv[i]);
    if (option == nullptr) return failed(failure, kUnknownOption, argv[i]);
    if (option->value == OptionValue::kFlag) {
      *std::get<bool *>(option->target) = true;
      return true;
    }
    if (i + 1 >= argc) return failed(failure, kMissingValue, argv[i]);
    if (!store(*option, argv[++i], failure)) return false;
    // The index is the pointer's offset in the table, so seen[] lines up with options[].
    seen[static_cast<std::size_t>(option - options)] = true;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (options[i].required && !is_given(options[i], seen[i]))
      return failed(failure, kBadSyntax, "");
  return true;
}

}  // namespace slu::internal
