// Number words: the word tables, the forms written from them and the reader
// that reads them back.
#include "number_words.h"

#include <algorithm>
#include <cstring>

namespace slu::internal {

namespace {

// ---- The word tables ------------------------------------------------------

const char *const kEnglishUnits[20] = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
// Index: the tens digit (2 to 9).
const char *const kEnglishTens[10] = {nullptr, nullptr, "twenty", "thirty", "forty",
                                      "fifty",  "sixty", "seventy", "eighty", "ninety"};
constexpr char kEnglishHundred[] = "hundred";
constexpr char kEnglishThousand[] = "thousand";
constexpr char kEnglishAnd[] = "and";

// French units up to 16; 17 to 19 are "dix-" and a unit.
const char *const kFrenchUnits[17] = {"zéro",  "un",     "deux",     "trois",   "quatre", "cinq",
                                      "six",   "sept",   "huit",     "neuf",    "dix",    "onze",
                                      "douze", "treize", "quatorze", "quinze",  "seize"};
// Index: the tens digit (2 to 6); 70 to 99 are made of these.
const char *const kFrenchTens[7] = {nullptr, nullptr, "vingt", "trente", "quarante", "cinquante",
                                    "soixante"};
constexpr char kFrenchTwentyPlural[] = "vingts";  // "quatre-vingts"
constexpr char kFrenchHundred[] = "cent";
constexpr char kFrenchHundredPlural[] = "cents";  // "deux cents"
constexpr char kFrenchThousand[] = "mille";
constexpr char kFrenchAnd[] = "et";
constexpr char kFrenchFour[] = "quatre";

// ---- Forms ----------------------------------------------------------------

using Words = std::vector<std::string>;
using Forms = std::vector<Words>;

// Appends b to a copy of a; used to glue word and part lists.
Words joined(Words a, const Words &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Forms english_below_100(long long v) {
  // The callers keep v below 100, so v / 10 is 2 to 9 here and indexes a filled tens entry.
  if (v < 20) return {{kEnglishUnits[v]}};
  const char *tens = kEnglishTens[v / 10];
  if (v % 10 == 0) return {{tens}};
  const char *unit = kEnglishUnits[v % 10];
  // 42 gives two forms: {"forty", "two"} and {"forty-two"}.
  return {{tens, unit}, {std::string(tens) + "-" + unit}};
}

Forms english_below_1000(long long v) {
  if (v < 100) return english_below_100(v);
  const Words head = {kEnglishUnits[v / 100], kEnglishHundred};
  // Each form below 100 yields two forms, with and without "and": 342 gives four forms, 105 gives
  // "one hundred five" and "one hundred and five".
  if (v % 100 == 0) return {head};
  Forms forms;
  for (const Words &rest : english_below_100(v % 100)) {
    forms.push_back(joined(head, rest));
    forms.push_back(joined(joined(head, {kEnglishAnd}), rest));
  }
  return forms;
}

// The forms multiply: each form of the thousands is paired with each form of the rest. "and" after
// "thousand" is offered only when the rest is below 100, so 2005 gives "two thousand and five" but
// 2105 does not.
Forms english(long long v) {
  if (v < 1000) return english_below_1000(v);
  Forms forms;
  const long long rest = v % 1000;
  for (const Words &thousands : english_below_1000(v / 1000)) {
    const Words head = joined(thousands, {kEnglishThousand});
    if (rest == 0) {
      forms.push_back(head);
      continue;
    }
    for (const Words &tail : english_below_1000(rest)) {
      forms.push_back(joined(head, tail));
      if (rest < 100) forms.push_back(joined(joined(head, {kEnglishAnd}), tail));
    }
  }
  return forms;
}

// French parts with their joiners: "-" joins two parts into one written
// word, " " separates words ("vingt et un", "quatre-vingt-dix-sept").
using Parts = std::vector<std::string>;
constexpr char kHyphen[] = "-";
constexpr char kSpace[] = " ";

Parts french_below_100(long long v) {
  if (v < 17) return {kFrenchUnits[v]};
  // 17 to 19 are "dix" joined by a hyphen to a unit: 17 gives dix-sept.
  if (v < 20) return {kFrenchUnits[10], kHyphen, kFrenchUnits[v - 10]};
  // 80 to 99 are four twenties plus the rest, read again below 100. 97 gives
  // quatre-vingt-dix-sept, and 81 gives quatre-vingt-un with no "et", because the rest 1 is read
  // alone.
  if (v >= 80) {
    if (v == 80) return {kFrenchFour, kHyphen, kFrenchTwentyPlural};
    return joined({kFrenchFour, kHyphen, kFrenchTens[2], kHyphen}, french_below_100(v - 80));
  }
  // 70 to 79 count from soixante with a rest of 10 to 19: 77 gives soixante-dix-sept, and 71 has
  // rest 11, so soixante et onze.
  const long long tens = v < 70 ? v / 10 : 6;
  const long long rest = v - tens * 10;
  if (rest == 0) return {kFrenchTens[tens]};
  if (rest == 1 || rest == 11)
    return {kFrenchTens[tens], kSpace, kFrenchAnd, kSpace, kFrenchUnits[rest]};
  return joined({kFrenchTens[tens], kHyphen}, french_below_100(rest));
}

Parts french_below_1000(long long v) {
  if (v < 100) return french_below_100(v);
  const long long hundreds = v / 100, rest = v % 100;
  Parts parts;
  // One hundred is "cent" without "un". The plural "cents" is written only when nothing follows:
  // 200 gives deux cents, 201 gives deux cent un.
  if (hundreds > 1) parts = joined(french_below_100(hundreds), {kSpace});
  parts.push_back(hundreds > 1 && rest == 0 ? kFrenchHundredPlural : kFrenchHundred);
  if (rest != 0) parts = joined(joined(parts, {kSpace}), french_below_100(rest));
  return parts;
}

Parts french(long long v) {
  if (v < 1000) return french_below_1000(v);
  Parts parts;
  // 1000 is "mille" alone. 80000 reads 80 as [quatre, -, vingts], and the last part then becomes
  // vingt.
  if (v / 1000 > 1) {
    parts = french_below_1000(v / 1000);
    // "quatre-vingt mille", "deux cent mille": no plural before "mille".
    std::string &last = parts.back();
    if (last == kFrenchTwentyPlural) last = kFrenchTens[2];
    if (last == kFrenchHundredPlural) last = kFrenchHundred;
    parts.push_back(kSpace);
  }
  parts.push_back(kFrenchThousand);
  if (v % 1000 != 0) parts = joined(joined(parts, {kSpace}), french_below_1000(v % 1000));
  return parts;
}

// The words of French parts: joined at hyphens as written, or every part a
// word of its own.
Words french_words(const Parts &parts, bool hyphens) {
  // Starts with one empty word. A space, or a hyphen when hyphens are not kept, opens a new word;
  // any other part is appended. [vingt, " ", et, " ", un] gives three words. quatre-vingt-dix-sept
  // gives one word, or four without hyphens.
  Words words(1);
  for (const std::string &part : parts) {
    if (part == kSpace || (part == kHyphen && !hyphens)) {
      words.emplace_back();
    } else {
      words.back() += part;
    }
  }
  return words;
}

// ---- Reading --------------------------------------------------------------

enum class PartKind { kValue, kHundred, kThousand, kAnd, kUnknown };

// English tables are searched first. A part found in both languages ("six") has the same value
// either way. Each hit stores its value and returns its kind in one comma expression.
PartKind part_kind(const std::string &part, long long *value) {
  for (long long v = 0; v < 20; ++v)
    if (part == kEnglishUnits[v]) return *value = v, PartKind::kValue;
  for (long long v = 0; v < 17; ++v)
    if (part == kFrenchUnits[v]) return *value = v, PartKind::kValue;
  for (long long t = 2; t < 10; ++t)
    if (part == kEnglishTens[t]) return *value = t * 10, PartKind::kValue;
  for (long long t = 2; t < 7; ++t)
    if (part == kFrenchTens[t]) return *value = t * 10, PartKind::kValue;
  if (part == kFrenchTwentyPlural) return *value = 20, PartKind::kValue;
  if (part == kEnglishHundred || part == kFrenchHundred || part == kFrenchHundredPlural)
    return PartKind::kHundred;
  if (part == kEnglishThousand || part == kFrenchThousand) return PartKind::kThousand;
  if (part == kEnglishAnd || part == kFrenchAnd) return PartKind::kAnd;
  return PartKind::kUnknown;
}

// At most 6 digits keeps the value within kLargestNumber. Leading zeros are read: "007" gives 7.
std::optional<long long> read_digits(const std::string &word) {
  if (word.empty() || word.size() > 6) return std::nullopt;
  long long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::vector<std::vector<std::string>> number_forms(long long value) {
  if (value < 0 || value > kLargestNumber) return {};
  Forms forms = {{std::to_string(value)}};
  for (Words &form : english(value)) forms.push_back(std::move(form));
  const Parts parts = french(value);
  for (bool hyphens : {true, false}) {
    Words form = french_words(parts, hyphens);
    // French forms that repeat an earlier form are dropped: 6 gives {"six"} once, and cinq is
    // added once although both joinings give it.
    if (std::find(forms.begin(), forms.end(), form) == forms.end())
      forms.push_back(std::move(form));
  }
  return forms;
}

std::vector<std::vector<std::string>> english_number_forms(long long value) {
  if (value < 0 || value > kLargestNumber) return {};
  return english(value);
}

std::optional<long long> read_number(const std::vector<std::string> &words) {
  // One word of digits; any other single word falls through to the word reader.
  if (words.size() == 1 && read_digits(words[0])) return read_digits(words[0]);
  long long total = 0, current = 0;
  bool any = false;
  std::string previous;
  for (const std::string &word : words) {
    std::size_t begin = 0;
    // Each word is split at '-'. begin passes the end after the last part and ends the loop. An
    // empty part, from an empty word or a doubled or trailing hyphen, is unknown and rejects the
    // words.
    while (begin <= word.size()) {
      std::size_t end = word.find('-', begin);
      if (end == std::string::npos) end = word.size();
      const std::string part = word.substr(begin, end - begin);
      begin = end + 1;
      long long value = 0;
      switch (part_kind(part, &value)) {
        case PartKind::kValue:
          // "quatre-vingt(s)" is four twenties.
          if (value == 20 && previous == kFrenchFour) {
            current += 80 - 4;
          } else {
            current += value;
          }
          any = true;
          break;
        case PartKind::kHundred:
          // Hundred multiplies what was read so far: "trois cent vingt" gives 300 then 320; "cent"
          // alone gives 100.
          current = (current == 0 ? 1 : current) * 100;
          any = true;
          break;
        case PartKind::kThousand:
          // Thousand moves the running value into total: "deux mille cinq" gives 2000, then 2005;
          // "mille" alone gives 1000.
          total += (current == 0 ? 1 : current) * 1000;
          current = 0;
          any = true;
          break;
        case PartKind::kAnd:
          // "and" is accepted only after a number part and adds nothing.
          if (!any) return std::nullopt;
          break;
        case PartKind::kUnknown:
          return std::nullopt;
      }
      previous = part;
      // The bound is checked after each part, so a running value over 999999 rejects the words at
      // once.
      if (total + current > kLargestNumber) return std::nullopt;
    }
  }
  // A list with no words has no value.
  if (!any) return std::nullopt;
  return total + current;
}

}  // namespace slu::internal
