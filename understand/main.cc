// slu_understand: understands utterances, one a line, and writes one JSON
// object per line (or checks them against expected actions).
#include "understand_main.h"

int main(int argc, char **argv) { return slu::internal::slu_understand_main(argc, argv); }
