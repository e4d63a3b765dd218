// Drawings of the transducers: DOT text written here, laid out and turned
// into SVG by Graphviz's dot.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check_parts.h"
#include "slu_constants.h"
#include "staged_files.h"
#include "text_scan.h"

extern char **environ;

namespace slu::internal {

namespace {

// The text as a DOT string: in double quotes, with every double quote and
// backslash escaped (so that no "\n" or "\l" of the text is read as a line
// break).
std::string dot_string(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string dot_text(const fst::StdVectorFst &transducer, const std::string &title,
                     const fst::SymbolTable &words, const GrammarActions &actions) {
  using StateId = fst::StdArc::StateId;
  const fst::StdArc::Weight one = fst::StdArc::Weight::One();
  // Graphviz's own sizes: the text at 14 points, the drawing as large as
  // its layout needs.
  std::string out = "digraph " + dot_string(title) + " {\n";
  out += "  rankdir = LR;\n  label = " + dot_string(title) + ";\n  labelloc = t;\n";
  out += "  fontsize = 16;\n  node [shape = circle, fontsize = 14];\n  edge [fontsize = 14];\n";
  for (StateId state = 0; state < transducer.NumStates(); ++state) {
    const fst::StdArc::Weight final_weight = transducer.Final(state);
    std::string attributes;
    std::string label = std::to_string(state);
    if (final_weight != fst::StdArc::Weight::Zero()) {
      attributes += "shape = doublecircle, ";
      if (final_weight != one) label += "/" + number_text(final_weight.Value());
    }
    if (state == transducer.Start()) attributes += "style = bold, ";
    out += "  " + std::to_string(state) + " [" + attributes + "label = " + dot_string(label) + "];\n";
  }
  for (StateId state = 0; state < transducer.NumStates(); ++state) {
    for (fst::ArcIterator<fst::StdVectorFst> it(transducer, state); !it.Done(); it.Next()) {
      const fst::StdArc &arc = it.Value();
      std::string label = arc.ilabel == kEpsilonLabel ? std::string(kEpsilonText)
                                                      : words.Find(arc.ilabel);
      if (label.empty()) label = std::to_string(arc.ilabel);
      if (arc.olabel != kEpsilonLabel) label += ":" + actions.info(static_cast<int>(arc.olabel)).label;
      if (arc.weight != one) label += "/" + number_text(arc.weight.Value());
      out += "  " + std::to_string(state) + " -> " + std::to_string(arc.nextstate) +
             " [label = " + dot_string(label) + "];\n";
    }
  }
  return out + "}\n";
}

bool run_dot(const std::string &dot_file, const std::string &svg, Failure *failure) {
  std::string temporary;
  const int out = create_temporary(svg, "slu_check", &temporary);
  if (out < 0) return failed(failure, "can't write in:", svg);
  const std::vector<std::string> args = {"dot", "-Tsvg", operand_path(dot_file)};
  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, "dot", &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool drawn = started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
  // Renamed over svg, never written through what stands there.
  if (close(out) == 0 && drawn && std::rename(temporary.c_str(), svg.c_str()) == 0) return true;
  unlink(temporary.c_str());
  if (!started) return failed(failure, "can't run:", "dot");
  return failed(failure, "can't write in:", svg);
}

}  // namespace slu::internal
