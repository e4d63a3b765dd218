// The vocabulary stage: the recogniser's dictionary, the grammar's words
// looked up in it, their grammar lines, and the letter-to-sound proposals'
// phones.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include <utf8proc.h>

#include "compiler_files.h"
#include "number_words.h"
#include "slu_compile.h"
#include "slu_constants.h"
#include "speech_parts.h"
#include "text_scan.h"

namespace slu::internal {

namespace {

// The words of the number forms of number_words.h, all and the English
// ones: the forms of 0 to 999 and of the thousands hold every word that a
// larger number's forms use. French: those of all that are not English.
struct NumberWords {
  // all holds the words of every language's forms, and english only those of the English forms;
  // french is derived below as the rest.
  std::set<std::string> all, english, french;
};

const NumberWords &number_words() {
  // Built on the first call and shared after that.
  static const NumberWords words = [] {
    NumberWords result;
    auto add = [&result](long long value) {
      for (const auto &form : number_forms(value))
        for (const std::string &word : form) result.all.insert(word);
      for (const auto &form : english_number_forms(value))
        for (const std::string &word : form) result.english.insert(word);
    };
    for (long long value = 0; value < 1000; ++value) {
      add(value);
      // The multiples of 1000 from 1000 to 999000 supply the thousands words; 0 is skipped because
      // its thousand is 0 again.
      if (value > 0) add(value * 1000);
    }
    for (const std::string &word : result.all) {
      // Forms written in digits belong to no language, so they stay out of french.
      if (result.english.count(word) == 0 && !std::isdigit(static_cast<unsigned char>(word[0])))
        result.french.insert(word);
    }
    return result;
  }();
  return words;
}

// The share of words that the dictionary has.
double known_share(const std::set<std::string> &words, const Dictionary &dictionary) {
  // An empty set counts as unknown instead of dividing by zero.
  if (words.empty()) return 0;
  const auto known = std::count_if(words.begin(), words.end(), [&](const std::string &word) {
    return dictionary.find(word) != nullptr;
  });
  // e.g. 30 known words out of 40 give 0.75.
  return static_cast<double>(known) / static_cast<double>(words.size());
}

// The words of an element's value: pattern marks "( | ) [ ]" split words,
// and "$list" or "$number(..)" references are left out.
void add_element_words(const std::string &value, int line, std::map<std::string, int> *lines) {
  // e.g. "(allume | éteins) la $piece" yields allume, éteins and la, with $piece skipped.
  std::string spaced = value;
  for (char &c : spaced) {
    if (std::strchr("()[]|", c) != nullptr) c = ' ';
  }
  for_each_word(spaced, kBlankSeparators, [&](std::string_view word) {
    if (word.front() == '$') return;
    lines->emplace(std::string(word), line);  // the first line stays
  });
}

}  // namespace

// Lower-cases by Unicode code point, e.g. "ÉCLAIRE" to "éclaire", so dictionary keys and lookups
// agree for accented words.
std::string lower_case(std::string_view word) {
  std::string lower;
  lower.reserve(word.size());
  const auto *bytes = reinterpret_cast<const utf8proc_uint8_t *>(word.data());
  utf8proc_ssize_t at = 0;
  const auto size = static_cast<utf8proc_ssize_t>(word.size());
  while (at < size) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &c);
    if (length <= 0) {  // not UTF-8: the byte as it is
      lower += word[at];
      ++at;
      continue;
    }
    // Four bytes hold any code point encoded as UTF-8.
    utf8proc_uint8_t encoded[4];
    const utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(c), encoded);
    lower.append(reinterpret_cast<const char *>(encoded), static_cast<std::size_t>(written));
    at += length;
  }
  return lower;
}

bool Dictionary::read(const std::string &path, Failure *failure) {
  std::string text;
  return read_whole_file(path, &text, failure) && parse(text, path, failure);
}

bool Dictionary::parse(std::string_view text, const std::string &name, Failure *failure) {
  // Clearing first makes a second parse replace the entries rather than merge with them.
  entries_.clear();
  phones_.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string> fields =
        split_words(text.substr(start, end - start), kBlankSeparators);
    // A comment, in the dictionaries that have them: "# ..." after the phones.
    const auto comment = std::find(fields.begin(), fields.end(), "#");
    // Everything from the first lone "#" field onwards is dropped.
    fields.erase(comment, fields.end());
    // start moves past the newline before any continue or return; a last line with no '\n' ends
    // the loop at the end of the text.
    start = end + 1;
    if (fields.empty()) continue;
    if (fields.size() < 2) return failed(failure, "bad format in:", name);
    // "word(2)": an alternate of word.
    std::string word = fields[0];
    const std::size_t open = word.find('(');
    // e.g. "read(2)" becomes "read", while "(x)", whose '(' comes first, stays as written.
    if (open != std::string::npos && open > 0 && word.back() == ')') word.resize(open);
    std::string phones;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      if (i > 1) phones += ' ';
      phones += fields[i];
      // phones_ gathers every phone name seen, the set that t2p_phones checks proposals against.
      phones_.insert(fields[i]);
    }
    // Keys are lower case, so "Read" and "read" share one entry; alternates keep their file order,
    // e.g. "read R IY D" then "read(2) R EH D" give two pronunciations.
    entries_[lower_case(word)].push_back(std::move(phones));
  }
  return true;
}

const std::vector<std::string> *Dictionary::find(const std::string &word) const {
  // The lookup lower-cases too; the returned pointer is valid only until the next parse clears the
  // map.
  const auto entry = entries_.find(lower_case(word));
  return entry == entries_.end() ? nullptr : &entry->second;
}

bool is_number_word(const std::string &word) {
  // A word made only of digits, e.g. "42", counts without a table lookup.
  if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    return true;
  return number_words().all.count(word) > 0;
}

// Scans the grammar source one line at a time, so a word is found only when its tag and value
// share a line; parse failures are ignored and lines count from 1.
std::map<std::string, int> grammar_word_lines(std::string_view grammar) {
  std::map<std::string, int> lines;
  Failure ignored;
  int number = 0;
  std::size_t start = 0;
  while (start < grammar.size()) {
    std::size_t end = grammar.find('\n', start);
    if (end == std::string_view::npos) end = grammar.size();
    const std::string line(grammar.substr(start, end - start));
    start = end + 1;
    ++number;
    std::string value;
    // In a section tag only the start and end attributes carry words.
    if (line.find("<section") != std::string::npos) {
      for (const char *name : {"start", "end"}) {
        if (compiler::get_field(line.c_str(), name, &value, &ignored))
          add_element_words(value, number, &lines);
      }
    } else if (line.find("<keyword") != std::string::npos ||
               line.find("<item") != std::string::npos) {
      if (compiler::get_content(line.c_str(), &value, &ignored))
        add_element_words(value, number, &lines);
    }
  }
  return lines;
}

Vocabulary speech_vocabulary(const fst::SymbolTable &words, const Dictionary &dictionary,
                             const std::map<std::string, int> &lines) {
  Vocabulary vocabulary;
  // The number forms of the language the dictionary knows best are kept;
  // the other language's words are left out.
  const NumberWords &numbers = number_words();
  // Ties go to English; e.g. a dictionary that knows "twenty" but not "vingt" scores English
  // higher.
  const bool english =
      known_share(numbers.english, dictionary) >= known_share(numbers.french, dictionary);
  const std::set<std::string> &foreign = english ? numbers.french : numbers.english;
  for (const auto &symbol : words) {
    // Labels below kFirstGrammarLabel are not grammar words and are skipped.
    if (symbol.Label() < kFirstGrammarLabel) continue;
    const std::string word = symbol.Symbol();
    const std::vector<std::string> *pronunciations = dictionary.find(word);
    const auto line = lines.find(word);
    // A word is left out only when the grammar text never names it, it is a number word, and the
    // dictionary lacks it or it belongs to the other language; e.g. with English chosen, "vingt"
    // is left out even if the dictionary lists it.
    if (line == lines.end() && is_number_word(word) &&
        (pronunciations == nullptr || foreign.count(word) > 0)) {
      vocabulary.left_out.push_back(word);
      vocabulary.left_out_labels.insert(static_cast<int>(symbol.Label()));
    } else if (pronunciations != nullptr) {
      vocabulary.words.push_back({word, static_cast<int>(symbol.Label()), *pronunciations});
    } else {
      // A missing word keeps its first grammar line, or 0 when none is known.
      vocabulary.missing.push_back(
          {word, static_cast<int>(symbol.Label()), line == lines.end() ? 0 : line->second});
    }
  }
  return vocabulary;
}

bool t2p_phones(std::string_view t2p_output, const std::set<std::string> &phones,
                std::string *pronunciation) {
  std::string result;
  bool ok = true;
  for_each_word(t2p_output, kBlankSeparators, [&](std::string_view word) {
    // "pau" entries are dropped.
    if (word == "pau") return;
    std::string phone;
    // Stress digits are removed and letters upper-cased, e.g. "ow1" becomes "OW".
    for (const char c : word) {
      if (!std::isdigit(static_cast<unsigned char>(c)))
        phone += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // AX and AXR are renamed to AH and ER before the phone set is checked.
    if (phone == "AX") phone = "AH";
    if (phone == "AXR") phone = "ER";
    // An unknown phone fails the result while scanning goes on, and *pronunciation is left
    // untouched on failure; e.g. "pau hh ax0 l ow1 pau" gives "HH AH L OW".
    if (phones.count(phone) == 0) ok = false;
    if (!result.empty()) result += ' ';
    result += phone;
  });
  if (!ok || result.empty()) return false;
  *pronunciation = result;
  return true;
}

std::string dictionary_text(const std::vector<SpeechWord> &words) {
  // Sorting pointers orders the words by spelling, in byte order, without copying their
  // pronunciations.
  std::vector<const SpeechWord *> sorted;
  for (const SpeechWord &word : words) sorted.push_back(&word);
  std::sort(sorted.begin(), sorted.end(),
            [](const SpeechWord *a, const SpeechWord *b) { return a->word < b->word; });
  std::string text;
  for (const SpeechWord *word : sorted) {
    for (std::size_t i = 0; i < word->pronunciations.size(); ++i) {
      text += word->word;
      // The first pronunciation is bare and later ones are numbered from 2, e.g. "read R IY D"
      // then "read(2) R EH D".
      if (i > 0) text += "(" + std::to_string(i + 1) + ")";
      text += ' ' + word->pronunciations[i] + '\n';
    }
  }
  return text;
}

}  // namespace slu::internal
