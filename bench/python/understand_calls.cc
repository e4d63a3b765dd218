// The C++ side of bench/python/run.sh: the time of one call of the
// embedding library's understand_line() per utterance, over a corpus,
// with the Understanding kept from call to call as a dialogue system
// would (the least of <runs> passes).
//
//   understand_calls <prefix> <corpus file> <runs> [nbest]
// prints "<microseconds per utterance>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "slu/understand.h"

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "Usage: %s <prefix> <corpus file> <runs> [nbest]\n", argv[0]);
    return 1;
  }
  slu::LoadError error;
  const auto understander =
      slu::Understander::load(slu::ModelFiles::from_prefix(argv[1]), {}, &error);
  if (!understander) {
    std::fprintf(stderr, "ERREUR : %s %s\n", error.message.c_str(), error.detail.c_str());
    return 1;
  }
  std::vector<std::string> lines;
  std::ifstream in(argv[2]);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const int runs = std::max(1, std::atoi(argv[3]));
  slu::Request request;
  request.nbest = argc > 4 ? std::atoi(argv[4]) : 1;
  slu::Understanding understanding;
  double best = 0;
  long actions = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string &line : lines) {
      understander->understand_line(line, request, &understanding);
      actions += static_cast<long>(understanding.analyses.size());
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    const double per_line = spent.count() / static_cast<double>(lines.size());
    if (run == 0 || per_line < best) best = per_line;
  }
  std::printf("%.3f\n", best);
  return actions > 0 ? 0 : 1;
}
