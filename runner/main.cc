// quiro_slu: reads the words of an utterance on stdin and hands them to the
// SLU engine (libquiro_slu.so).
#include "runner.h"

int main(int argc, char **argv) { return slu::internal::runner::quiro_slu_main(argc, argv); }
