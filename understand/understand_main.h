// The program slu_understand: main() only calls slu_understand_main().
#ifndef UNDERSTAND_UNDERSTAND_MAIN_H
#define UNDERSTAND_UNDERSTAND_MAIN_H

namespace slu::internal {

// The whole run: settings, loading, the lines through the understander
// (JSON lines, or the --expect report), and the one place where the
// program's fatal errors are reported. Returns the exit status.
int slu_understand_main(int argc, char **argv);

}  // namespace slu::internal

#endif  // UNDERSTAND_UNDERSTAND_MAIN_H
