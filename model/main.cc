// slu_make_model: builds the understanding model, the cleaning transducer
// and the sections' strings models from the files that slu_compile wrote
// under the prefix given with "-prefix", or, with "--grammar", compiles the
// grammar into those files first.
#include <cstdio>
#include <string>

#include "failure.h"
#include "make_model.h"

int main(int argc, char **argv) {
  slu::internal::Failure failure;
  slu::internal::MakeModelCommand command;
  std::string prefix, grammar;
  if (!slu::internal::read_make_model_command_line(argc, argv, &command, &prefix, &grammar,
                                                   &failure))
    slu::internal::report_failure(failure);
  if (command == slu::internal::MakeModelCommand::kHelp) {
    slu::internal::print_make_model_usage(stderr, argv[0]);
    return 0;
  }
  slu::internal::WrittenModels written;
  if (!(grammar.empty()
            ? slu::internal::make_models(prefix, &written, &failure)
            : slu::internal::make_models_from_grammar(grammar, prefix, &written, &failure)))
    slu::internal::report_failure(failure);
  std::printf("wrote %s %s and %zu section string model(s)\n", written.model.c_str(),
              written.clean.c_str(), written.strings.size());
  if (!slu::internal::flush_stdout(&failure)) slu::internal::report_failure(failure);
  return 0;
}
