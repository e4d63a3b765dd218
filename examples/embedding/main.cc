// Understands each line of stdin with a grammar compiled under a prefix
// (slu_compile and slu_make_model -prefix <prefix>), loaded once, and prints
// the actions of the best analysis, each with its words.
#include <iostream>
#include <string>

#include <slu/understand.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <prefix>\n";
    return 1;
  }
  slu::LoadError error;
  const auto understander =
      slu::Understander::load(slu::ModelFiles::from_prefix(argv[1]), slu::LoadOptions(), &error);
  if (!understander) {
    std::cerr << error.message << " " << error.detail << "\n";
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    const slu::Understanding understanding = understander->understand_line(line);
    if (understanding.analyses.empty()) {
      std::cout << "(nothing understood)\n";
      continue;
    }
    for (const slu::Action &action : understanding.analyses.front().actions) {
      std::cout << action.text;
      for (const std::string &word : action.words) std::cout << ' ' << word;
      std::cout << '\n';
    }
  }
  return 0;
}
