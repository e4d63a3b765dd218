// The word acceptor and the recognisers' grammar texts written from it.
#include <cmath>
#include <cstdio>

#include <fst/determinize.h>
#include <fst/minimize.h>
#include <fst/relabel.h>
#include <fst/rmepsilon.h>

#include "slu_constants.h"
#include "speech_parts.h"

namespace slu::internal {

namespace {

using fst::StdArc;
using fst::StdVectorFst;
using StateId = StdArc::StateId;
using Weight = StdArc::Weight;

// Six significant digits, e.g. 1/3 prints as 0.333333.
std::string number_text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// A word as a JSGF token: quoted (with '"' and '\' escaped) when it holds a
// character that JSGF reserves.
std::string jsgf_token(const std::string &word) {
  // e.g. lamp is returned as it is, while a"b becomes "a\"b" in quotes.
  if (word.find_first_of(" \t;=|*+<>()[]{}/\"\\!#") == std::string::npos) return word;
  std::string quoted = "\"";
  for (const char c : word) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// e.g. state 3 gives "<state3>".
std::string state_rule(StateId state) { return "<state" + std::to_string(state) + ">"; }

}  // namespace

fst::SymbolTable speech_symbols(const std::vector<SpeechWord> &words) {
  fst::SymbolTable symbols("speech words");
  // Label 0 is epsilon, and AddSymbol without a key numbers the words 1, 2 and so on in vocabulary
  // order.
  symbols.AddSymbol("<eps>", 0);
  for (const SpeechWord &word : words) symbols.AddSymbol(word.word);
  return symbols;
}

StdVectorFst word_acceptor(const StdVectorFst &phrases, const fst::SymbolTable &grammar_words,
                           const fst::SymbolTable &speech_words) {
  StdVectorFst acceptor = phrases;
  for (StateId state = 0; state < acceptor.NumStates(); ++state) {
    for (fst::MutableArcIterator<StdVectorFst> it(&acceptor, state); !it.Done(); it.Next()) {
      StdArc arc = it.Value();
      if (arc.ilabel != kEpsilonLabel) {
        // Labels are matched by spelling between the two tables; a grammar word the speech table
        // lacks, such as a left-out number word, becomes epsilon and is removed by RmEpsilon
        // below.
        const int64_t label = speech_words.Find(grammar_words.Find(arc.ilabel));
        arc.ilabel = arc.olabel = label == fst::kNoSymbol ? kEpsilonLabel : label;
      }
      // Weights are cleared so that determinising and minimising merge paths by their words alone.
      arc.weight = Weight::One();
      it.SetValue(arc);
    }
    if (acceptor.Final(state) != Weight::Zero()) acceptor.SetFinal(state, Weight::One());
  }
  fst::RmEpsilon(&acceptor);
  StdVectorFst deterministic;
  fst::Determinize(acceptor, &deterministic);
  fst::Minimize(&deterministic);
  // Every way out of a state equally likely.
  for (StateId state = 0; state < deterministic.NumStates(); ++state) {
    const bool final = deterministic.Final(state) != Weight::Zero();
    // A final state counts ending there as one more way out.
    const std::size_t ways = deterministic.NumArcs(state) + (final ? 1 : 0);
    if (ways == 0) continue;
    // A cost of log(ways) is the tropical weight of probability 1/ways; e.g. three arcs plus an
    // ending give log 4 ≈ 1.386 on each, a probability of 0.25.
    const Weight cost(static_cast<float>(std::log(static_cast<double>(ways))));
    for (fst::MutableArcIterator<StdVectorFst> it(&deterministic, state); !it.Done(); it.Next()) {
      StdArc arc = it.Value();
      arc.weight = cost;
      it.SetValue(arc);
    }
    if (final) deterministic.SetFinal(state, cost);
  }
  deterministic.SetInputSymbols(&speech_words);
  deterministic.SetOutputSymbols(&speech_words);
  return deterministic;
}

std::string fsg_text(const StdVectorFst &acceptor, const fst::SymbolTable &symbols,
                     const std::string &name) {
  const StateId states = acceptor.NumStates();
  // One added state, numbered past the acceptor's own states, is the only FSG final state; each
  // final state reaches it by a transition carrying its ending probability.
  const StateId final_state = states;
  std::string text = "FSG_BEGIN " + name + "\n";
  text += "NUM_STATES " + std::to_string(states + 1) + "\n";
  // With no start state, the added final state serves as the start.
  text += "START_STATE " +
          std::to_string(acceptor.Start() == fst::kNoStateId ? final_state : acceptor.Start()) +
          "\n";
  text += "FINAL_STATE " + std::to_string(final_state) + "\n";
  for (StateId state = 0; state < states; ++state) {
    for (fst::ArcIterator<StdVectorFst> it(acceptor, state); !it.Done(); it.Next()) {
      const StdArc &arc = it.Value();
      text += "TRANSITION " + std::to_string(state) + " " + std::to_string(arc.nextstate) + " " +
              number_text(std::exp(-arc.weight.Value()));
      if (arc.ilabel != kEpsilonLabel) text += " " + symbols.Find(arc.ilabel);
      text += "\n";
    }
    const Weight final = acceptor.Final(state);
    if (final != Weight::Zero()) {
      text += "TRANSITION " + std::to_string(state) + " " + std::to_string(final_state) + " " +
              number_text(std::exp(-final.Value())) + "\n";
    }
  }
  return text + "FSG_END\n";
}

std::string jsgf_text(const StdVectorFst &acceptor, const fst::SymbolTable &symbols,
                      const std::string &name) {
  std::string text = "#JSGF V1.0;\n\ngrammar " + name + ";\n\n";
  const StateId start = acceptor.Start();
  // Each state becomes a rule whose alternatives are a word followed by the next state's rule;
  // weights are not written, and an acceptor with no start gives <VOID>.
  text += "public <s> = " + (start == fst::kNoStateId ? std::string("<VOID>") : state_rule(start)) +
          ";\n";
  for (StateId state = 0; state < acceptor.NumStates(); ++state) {
    std::string alternatives;
    for (fst::ArcIterator<StdVectorFst> it(acceptor, state); !it.Done(); it.Next()) {
      const StdArc &arc = it.Value();
      if (!alternatives.empty()) alternatives += " | ";
      alternatives += jsgf_token(symbols.Find(arc.ilabel));
      // A state with no way on but its end adds nothing after the word.
      if (acceptor.NumArcs(arc.nextstate) > 0) alternatives += " " + state_rule(arc.nextstate);
    }
    // A final state that has arcs may also end there; a final state with no arcs gets no rule,
    // since the arcs reaching it write the word alone.
    if (acceptor.Final(state) != Weight::Zero() && acceptor.NumArcs(state) > 0)
      alternatives += " | <NULL>";
    if (alternatives.empty()) continue;
    text += state_rule(state) + " = " + alternatives + ";\n";
  }
  return text;
}

}  // namespace slu::internal
