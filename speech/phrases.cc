// The phrases stage: the acceptor of what each section says, the paths
// drawn from it, the words the draw missed, and the author's utterances.
#include <algorithm>
#include <cmath>
#include <map>

#include <fst/arcsort.h>
#include <fst/concat.h>
#include <fst/connect.h>
#include <fst/project.h>
#include <fst/randgen.h>
#include <fst/relabel.h>
#include <fst/shortest-path.h>

#include "compiler_files.h"
#include "model_parts.h"
#include "slu_constants.h"
#include "speech_parts.h"
#include "text_scan.h"

namespace slu::internal {

namespace {

using fst::StdArc;
using fst::StdVectorFst;
using StateId = StdArc::StateId;
using Weight = StdArc::Weight;

// A share as a cost: -log of the probability.
Weight share_cost(double share) { return Weight(static_cast<float>(-std::log(share))); }

// The section transducer as the phrases walk it: a joker arc (a keyword of
// a strict sequence left out) becomes an epsilon arc, less likely than a
// keyword (kKeywordLeftOutShare); the arcs that leave a keyword's inner
// word out (epsilon, with a cost) and the arcs of left-out words are not
// taken; every other weight is free, so that a keyword's end (final at a
// cost) is a place to stop like any other.
StdVectorFst phrase_walk(const StdVectorFst &section, const std::set<int> &left_out) {
  StdVectorFst walk = section;
  for (StateId state = 0; state < walk.NumStates(); ++state) {
    std::vector<StdArc> kept;
    for (fst::ArcIterator<StdVectorFst> it(walk, state); !it.Done(); it.Next()) {
      StdArc arc = it.Value();
      if (arc.ilabel == kJokerLabel) {
        arc.ilabel = kEpsilonLabel;
        arc.weight = share_cost(kKeywordLeftOutShare);
      } else if (left_out.count(static_cast<int>(arc.ilabel)) > 0 ||
                 (arc.ilabel == kEpsilonLabel && arc.weight != Weight::One())) {
        continue;
      } else {
        arc.weight = Weight::One();
      }
      kept.push_back(arc);
    }
    walk.DeleteArcs(state);
    for (const StdArc &arc : kept) walk.AddArc(state, arc);
    if (walk.Final(state) != Weight::Zero()) walk.SetFinal(state, Weight::One());
  }
  fst::Connect(&walk);
  return walk;
}

// Copies part's states into into; returns where its start went.
StateId append(const StdVectorFst &part, StdVectorFst *into) {
  const StateId offset = into->NumStates();
  for (StateId state = 0; state < part.NumStates(); ++state) into->AddState();
  for (StateId state = 0; state < part.NumStates(); ++state) {
    into->SetFinal(state + offset, part.Final(state));
    for (fst::ArcIterator<StdVectorFst> it(part, state); !it.Done(); it.Next()) {
      StdArc arc = it.Value();
      arc.nextstate += offset;
      into->AddArc(state + offset, arc);
    }
  }
  return part.Start() + offset;
}

// The walk with the outputs that are not keyword actions (slots, ends of
// slots) relabelled to epsilon: a walk that starts at a keyword starts at a
// keyword's first word, not inside it at a list or a number.
StdVectorFst keyword_outputs_only(const StdVectorFst &walk, const std::vector<ActionEntry> &table) {
  std::vector<std::pair<StdArc::Label, StdArc::Label>> others;
  for (const ActionEntry &entry : table) {
    if (entry.code != kEpsilonLabel && entry.text.rfind("action(", 0) != 0)
      others.emplace_back(entry.code, kEpsilonLabel);
  }
  StdVectorFst keywords = walk;
  fst::Relabel(&keywords, std::vector<std::pair<StdArc::Label, StdArc::Label>>(), others);
  return keywords;
}

bool has_words(const StdVectorFst &fst) {
  return fst.Start() != fst::kNoStateId && fst.NumStates() > 1;
}

// Either nothing (at cost of 1 - share) or the path (at cost of share).
StdVectorFst optional_path(const StdVectorFst &path, double share) {
  StdVectorFst optional;
  const StateId start = optional.AddState();
  const StateId end = optional.AddState();
  optional.SetStart(start);
  optional.SetFinal(end, Weight::One());
  optional.AddArc(start, StdArc(kEpsilonLabel, kEpsilonLabel, share_cost(1 - share), end));
  optional.AddArc(start,
                  StdArc(kEpsilonLabel, kEpsilonLabel, share_cost(share), append(path, &optional)));
  return optional;
}

}  // namespace

PhraseAcceptor phrase_acceptor(const CompiledGrammar &grammar, const std::set<int> &left_out) {
  std::map<int, StdVectorFst> entries;
  if (!entry_paths(grammar.entry, grammar.section_of_code, &entries)) entries.clear();
  PhraseAcceptor result;
  StdVectorFst &all = result.fst;
  const StateId start = all.AddState();
  all.SetStart(start);
  auto add_form = [&](StdVectorFst form, double share) {
    fst::Project(&form, fst::ProjectType::INPUT);
    fst::Connect(&form);
    if (!has_words(form)) return;
    const StateId form_start = append(form, &all);
    all.AddArc(start, StdArc(kEpsilonLabel, kEpsilonLabel, share_cost(share), form_start));
  };
  for (const CompiledGrammar::Section &section : grammar.sections) {
    StdVectorFst entry;
    if (const auto found = entries.find(section.number); found != entries.end())
      entry = phrase_walk(found->second, left_out);
    const StdVectorFst exit = phrase_walk(section.exit, left_out);

    StdVectorFst walks;
    if (section.transducer.Start() != fst::kNoStateId) {
      const StdVectorFst walk = phrase_walk(section.transducer, left_out);
      if (walk.Start() != fst::kNoStateId) {
        if (walk.Properties(fst::kCyclic, true) & fst::kCyclic)
          result.cyclic_sections.push_back(section.number);
        if (has_words(entry)) {
          walks = entry;
          fst::Concat(&walks, walk);
        }
        StdVectorFst keywords;
        if (keyword_entries(keyword_outputs_only(walk, grammar.actions), &keywords)) {
          if (walks.Start() == fst::kNoStateId) {
            walks = keywords;
          } else {
            // Two forms, equally likely: from the start words or from a keyword.
            StdVectorFst both;
            const StateId both_start = both.AddState();
            both.SetStart(both_start);
            for (const StdVectorFst *form : {&walks, &keywords}) {
              both.AddArc(both_start, StdArc(kEpsilonLabel, kEpsilonLabel, Weight::One(),
                                             append(*form, &both)));
            }
            walks = both;
          }
        }
      }
    }
    if (walks.Start() != fst::kNoStateId && has_words(exit))
      fst::Concat(&walks, optional_path(exit, kEndAfterWalkShare));
    add_form(walks, kWalkShare);
    add_form(entry, kStartAloneShare);
    add_form(exit, kEndAloneShare);
  }
  fst::ArcSort(&all, fst::ILabelCompare<StdArc>());
  return result;
}

std::vector<std::vector<int>> random_phrases(const StdVectorFst &acceptor, int count,
                                             std::uint64_t seed) {
  std::vector<std::vector<int>> phrases;
  if (count <= 0 || acceptor.Start() == fst::kNoStateId) return phrases;
  using Selector = fst::LogProbArcSelector<StdArc>;
  const Selector selector(seed);
  const fst::RandGenOptions<Selector> options(selector, kLongestPhrase, count,
                                              /*weighted=*/false);
  StdVectorFst paths;
  fst::RandGen(acceptor, &paths, options);
  // One chain per path, each from the start state.
  const StateId start = paths.Start();
  if (start == fst::kNoStateId) return phrases;
  for (fst::ArcIterator<StdVectorFst> first(paths, start); !first.Done(); first.Next()) {
    std::vector<int> words;
    StdArc arc = first.Value();
    for (;;) {
      if (arc.ilabel != kEpsilonLabel) words.push_back(static_cast<int>(arc.ilabel));
      if (paths.NumArcs(arc.nextstate) == 0) break;
      arc = fst::ArcIterator<StdVectorFst>(paths, arc.nextstate).Value();
    }
    if (!words.empty()) phrases.push_back(std::move(words));
  }
  return phrases;
}

std::set<int> cover_words(const StdVectorFst &acceptor, const std::set<int> &labels,
                          std::vector<std::vector<int>> *phrases) {
  std::set<int> missed = labels;
  for (const std::vector<int> &phrase : *phrases) {
    for (const int label : phrase) missed.erase(label);
  }
  std::set<int> uncovered;
  const StateId states = acceptor.NumStates();
  for (const int label : missed) {
    // The acceptor twice over: before the word (states s) and after it
    // (states s + states), each word costing 1, so that the shortest path
    // is the phrase of fewest words that says it.
    StdVectorFst product;
    for (StateId state = 0; state < 2 * states; ++state) product.AddState();
    if (acceptor.Start() != fst::kNoStateId) product.SetStart(acceptor.Start());
    for (StateId state = 0; state < states; ++state) {
      product.SetFinal(state + states,
                       acceptor.Final(state) == Weight::Zero() ? Weight::Zero() : Weight::One());
      for (fst::ArcIterator<StdVectorFst> it(acceptor, state); !it.Done(); it.Next()) {
        const StdArc &arc = it.Value();
        const Weight cost = arc.ilabel == kEpsilonLabel ? Weight::One() : Weight(1);
        const StdArc after(arc.ilabel, arc.ilabel, cost, arc.nextstate + states);
        product.AddArc(state + states, after);
        if (arc.ilabel == label) {
          product.AddArc(state, after);
        } else {
          product.AddArc(state, StdArc(arc.ilabel, arc.ilabel, cost, arc.nextstate));
        }
      }
    }
    StdVectorFst shortest;
    fst::ShortestPath(product, &shortest);
    std::vector<int> words;
    StateId state = shortest.Start();
    while (state != fst::kNoStateId && shortest.NumArcs(state) > 0) {
      const StdArc &arc = fst::ArcIterator<StdVectorFst>(shortest, state).Value();
      if (arc.ilabel != kEpsilonLabel) words.push_back(static_cast<int>(arc.ilabel));
      state = arc.nextstate;
    }
    if (words.empty()) {
      uncovered.insert(label);
    } else {
      phrases->push_back(std::move(words));
    }
  }
  return uncovered;
}

bool read_utterances(const std::string &path, std::vector<std::string> *utterances,
                     Failure *failure) {
  std::string text;
  if (!read_whole_file(path, &text, failure)) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.front() == '#') continue;
    line = line.substr(0, line.find('\t'));
    const std::string words = join_words(split_words(line, kBlankSeparators), " ");
    if (!words.empty()) utterances->push_back(words);
  }
  return true;
}

UtteranceWords add_utterances(const std::vector<std::string> &utterances,
                              const Dictionary &dictionary, Vocabulary *vocabulary,
                              std::vector<std::vector<std::string>> *sentences) {
  std::map<std::string, std::string> spelling;  // as written or lower case -> the vocabulary's
  for (const SpeechWord &word : vocabulary->words)
    spelling.emplace(lower_case(word.word), word.word);
  for (const SpeechWord &word : vocabulary->words) spelling[word.word] = word.word;
  UtteranceWords result;
  for (const std::string &utterance : utterances) {
    std::vector<std::string> words = split_words(utterance, kBlankSeparators);
    std::vector<SpeechWord> added;
    bool known = true;
    for (std::string &word : words) {
      auto found = spelling.find(word);
      if (found == spelling.end()) found = spelling.find(lower_case(word));
      if (found != spelling.end()) {
        word = found->second;
        continue;
      }
      const std::vector<std::string> *pronunciations = dictionary.find(word);
      if (pronunciations == nullptr) {
        known = false;
        break;
      }
      word = lower_case(word);
      if (std::none_of(added.begin(), added.end(),
                       [&](const SpeechWord &other) { return other.word == word; }))
        added.push_back({word, 0, *pronunciations});
    }
    if (!known) {
      ++result.left_out;
      continue;
    }
    for (SpeechWord &word : added) {
      spelling.emplace(word.word, word.word);
      result.added.push_back(word.word);
      vocabulary->words.push_back(std::move(word));
    }
    sentences->push_back(std::move(words));
    ++result.kept;
  }
  return result;
}

}  // namespace slu::internal
