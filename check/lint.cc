// The markup checks on a grammar's raw lines, the sections that share their
// start or end words, and the compiler's failure as a finding.
#include "lint.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <utility>

#include "text_scan.h"

namespace slu::internal {

namespace {

// The elements the compiler reads, in the order it tests a line for them,
// with the attributes it reads of each.
struct ElementRule {
  std::string_view name;
  std::vector<std::string_view> attributes;
};
// The order matters because scan_line takes the first rule whose "<name" occurs anywhere on the
// raw line, so a line holding both "<section" and "<keyword" is checked as a section only; the
// attribute lists are matched case-sensitively by check_element.
const ElementRule kElements[] = {
    {"section", {"id", "action_start", "start", "action_end", "end"}},
    {"sequence", {"ordre", "repetition", "action"}},
    {"keyword", {"action"}},
};

// Counts a carriage return as blank, so the trailing '\r' of a CRLF line ends an unquoted value or
// a run of blanks like a space; trimmed below strips only spaces and tabs.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An all-blank text gives "", otherwise the text without leading and trailing spaces and tabs,
// e.g. "  Strict " gives "Strict".
std::string trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  return std::string(text.substr(begin, text.find_last_not_of(" \t") - begin + 1));
}

// An attribute of an opening tag as written.
struct Attribute {
  std::string name;
  std::string value;
  std::string written;        // from its name to the end of its value
  bool tab_before = false;    // a tab, not a space, right before the name
  bool blanks = false;        // blanks before or after its "="
  char quote = '"';           // the character that opens the value
};

// An opening tag read from the position of its "<" on a line.
struct Tag {
  std::vector<Attribute> attributes;
  bool closed = false;        // its ">" stands on the line
  bool self_closing = false;  // "/>"
  std::size_t end = 0;        // just past its ">"
};

// Walks the attributes after "<name" until ">" or "/>"; if the line ends first, a value is missing
// after "=", or a quote never closes, the tag comes back with closed false and only the attributes
// read so far.
Tag read_tag(std::string_view line, std::size_t at, std::string_view name) {
  Tag tag;
  const std::size_t n = line.size();
  std::size_t i = at + 1 + name.size();
  while (i < n) {
    // Marks where the blank run begins, so tab_before is set only when at least one blank was
    // skipped and the last of them is a tab, e.g. "<keyword\taction=\"x\">".
    const std::size_t gap = i;
    while (i < n && is_blank(line[i])) ++i;
    if (i >= n) break;
    if (line[i] == '>' || line.compare(i, 2, "/>") == 0) {
      tag.closed = true;
      tag.self_closing = line[i] == '/';
      tag.end = i + (tag.self_closing ? 2 : 1);
      return tag;
    }
    const std::size_t name_begin = i;
    while (i < n && !is_blank(line[i]) && line[i] != '=' && line[i] != '>' && line[i] != '/') ++i;
    // The character here is a "/" not followed by ">" or a "=" with no name before it; stepping
    // over it keeps the loop moving.
    if (i == name_begin) {  // a stray "/"
      ++i;
      continue;
    }
    Attribute attribute;
    attribute.name = std::string(line.substr(name_begin, i - name_begin));
    attribute.tab_before = name_begin > gap && line[name_begin - 1] == '\t';
    std::size_t equal = i;
    while (equal < n && is_blank(line[equal])) ++equal;
    // A bare name is never pushed, so it is absent from tag.attributes and gets no finding;
    // scanning resumes at the next non-blank.
    if (equal >= n || line[equal] != '=') {  // a name without a value
      i = equal;
      continue;
    }
    std::size_t value = equal + 1;
    while (value < n && is_blank(line[value])) ++value;
    // Set for a blank on either side of "=", e.g. "action =\"on\"" or "action= \"on\"".
    attribute.blanks = equal > i || value > equal + 1;
    if (value >= n) return tag;  // the value is on the next line
    attribute.quote = line[value];
    std::size_t value_end;  // just past the value as written
    if (attribute.quote == '"' || attribute.quote == '\'') {
      const std::size_t closing = line.find(attribute.quote, value + 1);
      if (closing == std::string_view::npos) return tag;  // it goes on past the line
      attribute.value = std::string(line.substr(value + 1, closing - value - 1));
      value_end = closing + 1;
    } else {
      // An unquoted value runs to the next blank or ">", and quote keeps its first character, e.g.
      // "action=on>" gives quote 'o' and value "on".
      value_end = value;
      while (value_end < n && !is_blank(line[value_end]) && line[value_end] != '>') ++value_end;
      attribute.value = std::string(line.substr(value, value_end - value));
    }
    // Spans the name through the closing quote as typed, e.g. "action = 'x'", so messages quote
    // the slip itself.
    attribute.written = std::string(line.substr(name_begin, value_end - name_begin));
    tag.attributes.push_back(std::move(attribute));
    i = value_end;
  }
  return tag;
}

// The entities of a line: "&name;", "&#digits;", "&#xhex;".
std::vector<std::string> entities(std::string_view line) {
  std::vector<std::string> found;
  for (std::size_t at = line.find('&'); at != std::string_view::npos; at = line.find('&', at + 1)) {
    std::size_t i = at + 1;
    bool hex = false, number = false;
    if (i < line.size() && line[i] == '#') {
      number = true;
      ++i;
      if (i < line.size() && (line[i] == 'x' || line[i] == 'X')) {
        hex = true;
        ++i;
      }
    }
    const std::size_t begin = i;
    while (i < line.size()) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (!(hex ? std::isxdigit(c) : number ? std::isdigit(c) : std::isalnum(c))) break;
      ++i;
    }
    if (i == begin || i >= line.size() || line[i] != ';') continue;
    if (!number && !std::isalpha(static_cast<unsigned char>(line[begin]))) continue;
    std::string entity(line.substr(at, i + 1 - at));
    if (std::find(found.begin(), found.end(), entity) == found.end()) found.push_back(entity);
  }
  return found;
}

// The scan of a grammar's lines, with what it keeps from one line to the
// next: whether a comment is open, and where the elements the compiler
// adds to stand.
class MarkupScanner {
 public:
  // Lines are numbered from 1 at each '\n'; a last line without a newline is still scanned, and a
  // final newline adds no empty line. findings_ is moved out, so each scanner serves one text, as
  // markup_findings does.
  std::vector<Finding> scan(std::string_view text) {
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = text.find('\n', pos);
      const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
      scan_line(text.substr(pos, next - pos - (end == std::string_view::npos ? 0 : 1)), ++number);
      pos = next;
    }
    return std::move(findings_);
  }

 private:
  // Every markup finding is a warning of kind kMarkup; only the rule name and message vary.
  void add(int line, const char *rule, std::string message) {
    Finding finding;
    finding.line = line;
    finding.severity = Severity::kWarning;
    finding.kind = FindingKind::kMarkup;
    finding.rule = rule;
    finding.message = std::move(message);
    findings_.push_back(std::move(finding));
  }

  // The line with every character that stands in a comment made a space.
  std::string outside_comments(std::string_view line) {
    std::string visible(line);
    std::size_t i = 0;
    while (i < visible.size()) {
      std::size_t begin = i;
      if (!in_comment_) {
        begin = visible.find("<!--", i);
        if (begin == std::string::npos) break;
        in_comment_ = true;
        i = begin + 4;
      }
      const std::size_t close = visible.find("-->", i);
      const std::size_t stop = close == std::string::npos ? visible.size() : close + 3;
      std::fill(visible.begin() + static_cast<std::ptrdiff_t>(begin),
                visible.begin() + static_cast<std::ptrdiff_t>(stop), ' ');
      if (close == std::string::npos) break;
      in_comment_ = false;
      i = stop;
    }
    return visible;
  }

  // The element is looked for on the raw line, comments included; a blank at its "<" in the
  // visible line then tells that it stands inside a comment. Such an element is still entered,
  // since it is compiled all the same.
  void scan_line(std::string_view line, int number) {
    const std::string visible = outside_comments(line);
    // The element the compiler reads on this line, as it finds it.
    const ElementRule *element = nullptr;
    std::size_t at = std::string_view::npos;
    for (const ElementRule &rule : kElements) {
      at = line.find("<" + std::string(rule.name));
      if (at != std::string_view::npos) {
        element = &rule;
        break;
      }
    }
    // Closing tags, which the compiler ignores, before and after the
    // element.
    close_elements(std::string_view(visible).substr(0, at), number);
    if (element != nullptr) {
      const std::string tag = "<" + std::string(element->name) + ">";
      if (visible[at] == ' ') {
        add(number, "in_comment",
            tag + " inside a comment is compiled all the same: the compiler reads every line "
                  "that holds \"<" + std::string(element->name) + "\"; delete the line to leave it out");
      } else {
        check_element(*element, line, visible, at, number);
      }
      enter(*element, number);
    }
    // Closing tags after the element count too: "<section ...></section>" enters the section and
    // closes it at once, so the next keyword or sequence is reported as outside.
    if (element != nullptr) close_elements(std::string_view(visible).substr(at), number);
  }

  // A closing tag counts only while its element has been entered (line above 0); comment text is
  // already blanked.
  void close_elements(std::string_view text, int number) {
    if (section_line_ > 0 && text.find("</section>") != std::string_view::npos) section_closed_ = number;
    if (sequence_line_ > 0 && text.find("</sequence>") != std::string_view::npos) sequence_closed_ = number;
  }

  // Where the compiler adds an element: a new section or sequence.
  void enter(const ElementRule &element, int number) {
    if (element.name == "section") {
      section_line_ = number;
      section_closed_ = 0;
      sequence_line_ = 0;
      sequence_closed_ = 0;
    } else if (element.name == "sequence") {
      sequence_line_ = number;
      sequence_closed_ = 0;
    }
  }

  // The element at `at` of the line; `line` has its comments made spaces,
  // `raw` is the line as the compiler reads it.
  void check_element(const ElementRule &element, std::string_view raw, std::string_view line,
                     std::size_t at, int number) {
    const std::string name(element.name);
    // A keyword after both a closed section and a closed sequence gets only the section's message.
    if (element.name != "section" && section_closed_ > 0) {
      add(number, "outside",
          "<" + name + "> after </section> of line " + std::to_string(section_closed_) +
              ": the compiler ignores closing tags and adds it to the section of line " +
              std::to_string(section_line_));
    } else if (element.name == "keyword" && sequence_closed_ > 0) {
      add(number, "outside",
          "<keyword> after </sequence> of line " + std::to_string(sequence_closed_) +
              ": the compiler ignores closing tags and adds it to the sequence of line " +
              std::to_string(sequence_line_));
    }

    // The tag is read on the comment-blanked line, so attributes inside a comment within the tag
    // are not seen.
    const Tag tag = read_tag(line, at, element.name);
    if (!tag.closed) {
      add(number, "split",
          "the <" + name + "> tag goes on past its line: the compiler reads an element on its "
          "line only (write each element on one line)");
    } else if (element.name == "keyword" && !tag.self_closing &&
               line.find('<', tag.end) == std::string_view::npos) {
      add(number, "split",
          "the content of <keyword> goes on past its line: the compiler reads an element on its "
          "line only (write it and </keyword> on one line)");
    } else if (element.name == "keyword" && raw.find('>') + 1 < tag.end) {
      add(number, "text_before",
          "text before <keyword> on its line holds \">\": the compiler reads the content after "
          "the line's first \">\" (write the keyword on a line of its own)");
    }

    bool has_action = false;
    // Each attribute gets at most one finding: the checks run in this order and each stops at its
    // first match.
    for (const Attribute &attribute : tag.attributes) {
      const bool known = std::find(element.attributes.begin(), element.attributes.end(),
                                   attribute.name) != element.attributes.end();
      const std::string written = attribute.written;
      const std::string proper = attribute.name + "=\"" + attribute.value + "\"";
      // Compared in lower case, so a keyword with "Action=" draws the case warning below rather
      // than the missing-action one.
      if (lower(attribute.name) == "action") has_action = true;
      // Unknown names pass silently unless their lower-case form is a known name, e.g. "Ordre" on
      // a sequence.
      if (!known) {
        const std::string as_read = lower(attribute.name);
        if (std::find(element.attributes.begin(), element.attributes.end(), as_read) !=
            element.attributes.end())
          add(number, "misread",
              attribute.name + " is not " + as_read +
                  ": the compiler reads attribute names as written, in lower case");
        continue;
      }
      if (attribute.blanks) {
        add(number, "attribute_blanks",
            "blanks around \"=\" in " + written + ": the compiler finds no attribute " +
                attribute.name + " there (write " + proper + ")");
        continue;
      }
      if (attribute.tab_before) {
        add(number, "attribute_blanks",
            "a tab before " + attribute.name + ": the compiler finds an attribute after a space "
            "only");
        continue;
      }
      if (attribute.quote != '"') {
        add(number, "quotes",
            written + (attribute.quote == '\'' ? " is in single quotes" : " has no quotes") +
                ": the compiler reads a value between double quotes only (write " + proper + ")");
        continue;
      }
      check_value(element, attribute, number);
    }
    // Only for a closed tag, since attributes past the line's end are not read.
    if (element.name == "keyword" && tag.closed && !has_action)
      add(number, "misread", "a keyword without an action: the compiler leaves it out");

    // Entities are searched from the element's "<" onward on the blanked line, so text before the
    // element and inside comments is skipped.
    const std::vector<std::string> found = entities(line.substr(at));
    if (!found.empty()) {
      add(number, "entity",
          join_words(found, " ") + (found.size() == 1 ? " is" : " are") +
              " read as written, not as the character meant: it goes into a word or an action "
              "(write the character itself)");
    }
  }

  // Only the first matching case reports. "ordre" warns only when trimming and lowering give a
  // known word ("Strict " does, "loose" does not); "repetition" warns for any non-empty value
  // other than "oui" or "non", e.g. "yes".
  void check_value(const ElementRule &element, const Attribute &attribute, int number) {
    const std::string &value = attribute.value;
    const std::string written = attribute.name + "=\"" + value + "\"";
    if (element.name == "sequence" && attribute.name == "ordre" && value != "strict" &&
        value != "variable") {
      const std::string meant = lower(trimmed(value));
      if (meant == "strict" || meant == "variable")
        add(number, "misread",
            written + " is not " + meant + ": the markup knows \"strict\" and \"variable\", in "
                                           "lower case");
    } else if (element.name == "sequence" && attribute.name == "repetition" && value != "oui" &&
               value != "non" && !value.empty()) {
      add(number, "misread",
          written + " means no repetition: the markup turns it on with \"oui\" only");
    } else if (element.name == "keyword" && attribute.name == "action" && value.empty()) {
      add(number, "misread", "a keyword with an empty action: the compiler leaves it out");
    } else if (element.name == "keyword" && attribute.name == "action" && value != "#end" &&
               lower(trimmed(value)) == "#end") {
      add(number, "misread",
          written + " is an action of its own, not the end of the sequence: the markup's end is "
                    "\"#end\", in lower case");
    }
  }

  // Carried from line to line so that a multi-line comment blanks every line it covers.
  bool in_comment_ = false;
  int section_line_ = 0;     // the section the compiler adds to
  int section_closed_ = 0;   // the line of its </section>, 0 while open
  int sequence_line_ = 0;    // the sequence the compiler adds to
  int sequence_closed_ = 0;  // the line of its </sequence>, 0 while open
  std::vector<Finding> findings_;
};

// The words joined by single spaces in double quotes, e.g. {"bonjour", "toi"} gives "\"bonjour
// toi\"".
std::string quoted(const std::vector<std::string> &words) {
  return "\"" + join_words(words, " ") + "\"";
}

}  // namespace

std::vector<Finding> markup_findings(std::string_view text) { return MarkupScanner().scan(text); }

// Every earlier section is compared with every later one, so three sections with the same start
// words give three findings, each on the later section's line. A later section whose list is empty
// is never reported, so two sections without end words do not tie.
std::vector<Finding> shared_section_words(const compiler::GrammarSources &sources) {
  std::vector<Finding> findings;
  const auto &sections = sources.sections;
  for (std::size_t j = 0; j < sections.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const struct {
        const std::vector<std::string> &earlier, &later;
        OverlapForm form;
        const char *name;
      } pairs[] = {{sections[i].start, sections[j].start, OverlapForm::kSameStart, "start"},
                   {sections[i].end, sections[j].end, OverlapForm::kSameEnd, "end"}};
      for (const auto &pair : pairs) {
        // Skips empty later lists; the earlier one then differs or is empty too.
        if (pair.later.empty() || pair.later != pair.earlier) continue;
        Finding finding;
        finding.line = sections[j].line;
        finding.severity = Severity::kWarning;
        finding.kind = FindingKind::kOverlap;
        finding.form = pair.form;
        finding.words = pair.later;
        finding.other_words = pair.earlier;
        finding.other_line = sections[i].line;
        finding.message = std::string(pair.name) + " words " + quoted(pair.later) +
                          " of section " + sections[j].id + " are those of section " +
                          sections[i].id + " (line " + std::to_string(sections[i].line) +
                          "): the two sections tie on them";
        findings.push_back(std::move(finding));
      }
    }
  }
  return findings;
}

Finding compile_finding(const Failure &failure) {
  // With whole_line the message alone is kept, otherwise message, a space and detail.
  std::string text = failure.whole_line ? failure.message : failure.message + " " + failure.detail;
  // "ERREUR : " is tried before "ERREUR: ", and at most one is removed from the front.
  for (const char *frame : {"ERREUR : ", "ERREUR: "}) {
    if (text.compare(0, std::char_traits<char>::length(frame), frame) == 0) {
      text.erase(0, std::char_traits<char>::length(frame));
      break;
    }
  }
  // On an all-blank text find_last_not_of gives npos, npos + 1 wraps to 0, and the whole text is
  // erased, leaving an empty message.
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  Finding finding;
  finding.line = failure.line;
  finding.severity = Severity::kError;
  finding.kind = FindingKind::kCompile;
  finding.message = std::move(text);
  return finding;
}

bool add_markup_findings(const std::string &path, CheckReport *report, Failure *failure) {
  // Read in binary so line ends stay as written; a '\r' before '\n' is then a blank to read_tag.
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed(failure, "can't open:", path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Only bad() fails here: reaching the end sets eof and fail but not bad.
  if (in.bad()) return failed(failure, "can't read:", path);
  for (Finding &finding : markup_findings(text)) {
    // The last section that begins at or before the finding's line.
    auto section = std::find_if(report->sections.rbegin(), report->sections.rend(),
                                [&finding](const SectionReport &s) { return s.line <= finding.line; });
    (section == report->sections.rend() ? report->findings : section->findings)
        .push_back(std::move(finding));
  }
  return true;
}

}  // namespace slu::internal
