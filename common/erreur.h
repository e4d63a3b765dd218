// Shared error reporter of the tool chain.
//
// Every fatal error of every program goes through one of these two functions:
// they write one line on standard error and end the process with exit
// status 1. There is one reporter per process, the program's: the SLU engine
// libquiro_slu.so carries none and reports through the copy that quiro_slu
// exports to it (with C linkage and default visibility, under these names),
// so that a fatal handler installed in the program covers the engine too.
#ifndef COMMON_ERREUR_H
#define COMMON_ERREUR_H

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

// Writes "ERREUR : <message> <detail>\n" on stderr and exits with status 1.
// Callers with nothing to add pass "" as detail (the line then ends in a
// space before its newline). A null detail is written as an empty one.
[[noreturn]] void ERREUR(const char *message, const char *detail);

// Writes "ERREUR : <message> <number>\n" on stderr and exits with status 1.
[[noreturn]] void ERREURd(const char *message, int number);

// Ends the process with the fatal exit status, for the few errors whose line
// the caller writes itself. ERREUR and ERREURd end through it too.
[[noreturn]] void fatal_exit(void);

// Installs a function that fatal_exit calls first (null: none). A harness
// that must survive fatal errors by design (a fuzzer) installs one that
// throws; if it returns, the process ends as usual.
void set_fatal_handler(void (*handler)(void));

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif  // COMMON_ERREUR_H
