// What the compiler, the model builder and the engine must agree on: the
// reserved symbols of both symbol tables, the mark of words absorbed without
// meaning, the line buffer of the grammar tools, the most words of an
// utterance, and the costs that the compiler writes and the builder adds on
// top.
//
// The orderings that make the model understand as documented are checked
// at compile time at the end of this file.
#ifndef COMMON_SLU_CONSTANTS_H
#define COMMON_SLU_CONSTANTS_H

namespace slu::internal {

// ---- Reserved symbols (index 0 and 1 of the word and action tables) -------

inline constexpr int kEpsilonLabel = 0;
inline constexpr int kJokerLabel = 1;
inline constexpr char kEpsilonText[] = "<epsilon>";
inline constexpr char kJokerText[] = "<joker>";
// Texts of the grammar take the indices from here up.
inline constexpr int kFirstGrammarLabel = 2;

// On the output side of the model, the joker's index marks words absorbed
// without meaning (a joker or a filler word): the engine gives them to no
// action.
inline constexpr int kAbsorbedMark = kJokerLabel;

// ---- Input -------------------------------------------------------------------

// Line buffer of the grammar compiler and of slu_action_strings: a line is
// read at most kLineBuffer - 1 bytes at a time, so a longer line arrives in
// parts, each handled as a line of its own.
inline constexpr int kLineBuffer = 8000;

// The most words that one utterance of quiro_slu (and of slu_understand)
// holds.
inline constexpr int kMaxUtteranceWords = 59999;

// ---- Costs written by the compiler -----------------------------------------

// An inner word of a keyword left out (the skip arc).
inline constexpr int kSkipCost = 10;
// Stopping at the end of a keyword (its final weight).
inline constexpr int kKeywordFinalCost = 100;
// One joker read in place of a whole keyword of a strict sequence.
inline constexpr int kKeywordJokerCost = 100;
// One joker absorbed by the joker transducer.
inline constexpr int kJokerCost = 100;

// ---- Costs the model builder adds -------------------------------------------

// Starting a walk of a section at a keyword rather than after its start
// words: small, so that a walk that follows the grammar from the section's
// start words wins over the same words read in pieces.
inline constexpr int kKeywordEntryCost = 1;
// Stopping a walk at the end of a sequence that is not the section's end:
// a walk that read a variable sequence's "#end" keyword then goes through
// the end-of-sequence and end-of-section actions rather than stopping on the
// loop back to the sequence's start.
inline constexpr int kSequenceStopCost = 1;
// A known word that no segment explains.
inline constexpr int kFillerCost = 150;

// A one-word keyword said alone must win over the same word as a filler,
// and an unknown word (a joker) must stay cheaper than a known word that
// means nothing here.
static_assert(kFillerCost > kKeywordFinalCost + kKeywordEntryCost,
              "a keyword said alone must cost less than a filler word");
static_assert(kFillerCost > kJokerCost, "a filler word must cost more than a joker");
// Ending a sequence must stay cheaper than ending inside a keyword, and
// entering at a keyword cheaper than leaving a word out of it.
static_assert(kSequenceStopCost < kKeywordFinalCost,
              "stopping at a sequence's end must cost less than at a keyword's end");
static_assert(kKeywordEntryCost < kSkipCost,
              "entering at a keyword must cost less than a skipped word");
static_assert(kAbsorbedMark < kFirstGrammarLabel, "the mark must not be an action");

}  // namespace slu::internal

#endif  // COMMON_SLU_CONSTANTS_H
