// Arbitrary command lines of slu_understand: the input's NUL bytes separate
// the arguments. Whatever the arguments, the parser returns: either the
// settings, every number within its range, or one line of complaint (unless
// an argument holds a line end).
#include <string>
#include <vector>

#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> args = {"slu_understand"};
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  args.push_back(arg);
  std::vector<const char *> argv;
  for (const std::string &a : args) argv.push_back(a.c_str());

  slu::internal::UnderstandSettings settings;
  slu::internal::Failure failure;
  if (slu::internal::parse_understand_settings(static_cast<int>(argv.size()), argv.data(),
                                               &settings, &failure)) {
    if (settings.help) return 0;
    if (settings.request.nbest < 1 || settings.request.nbest > slu::kMaxAnalyses) __builtin_trap();
    if (settings.jobs < 1 || settings.jobs > 1024) __builtin_trap();
    if (settings.first_line < 1 || settings.first_line > (long{1} << 53)) __builtin_trap();
  } else if (failure.detail != "(see --help)" ||
             (failure.message.find('\n') != std::string::npos &&
              std::string(reinterpret_cast<const char *>(data), size).find('\n') ==
                  std::string::npos)) {
    __builtin_trap();  // a complaint of more than one line, its arguments' own aside
  }
  return 0;
}
