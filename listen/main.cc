// slu_listen: recognises speech and understands it, one JSON object per
// utterance (or checks WAV files against expected actions).
#include "listen.h"

int main(int argc, char **argv) { return slu::internal::slu_listen_main(argc, argv); }
