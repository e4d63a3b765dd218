// The checks of slu_check in process: one small grammar per finding (and a
// clean one) with the whole report, the overlap forms over pairs of
// keywords, the JSON report's fields, and the temporary folder gone after
// every check.
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "check_parts.h"
#include "lint.h"
#include "slu_check.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;
using test_support::write_file;

const char kSection[] =
    "<section id=\"1\" action_start=\"hi\" start=\"hello\" action_end=\"bye\" end=\"goodbye\">\n";
const char kVariable[] = "<sequence ordre=\"variable\">\n";
// The #end keyword that lets a variable sequence end.
const char kEnd[] = "<keyword action=\"#end\">that is all</keyword>\n";

std::string keyword(const std::string &action, const std::string &words) {
  return "<keyword action=\"" + action + "\">" + words + "</keyword>\n";
}

class Check : public testing::Test {
 protected:
  // The text report of the grammar, written "g.xml" in it.
  std::string report(const std::string &grammar, bool phrases = false, bool all_overlaps = false) {
    // The grammar is always written as g.xml in the fixture's scratch folder and checked with no
    // drawing folder.
    const std::string path = dir_ / "g.xml";
    write_file(path, grammar);
    slu::internal::CheckReport result;
    slu::internal::Failure failure;
    // EXPECT rather than ASSERT: the report is still built when the check fails, and the failure's
    // message shows beside the mismatch.
    EXPECT_TRUE(slu::internal::check_grammar({path, "", all_overlaps, ""}, &result, &failure))
        << failure.message << " " << failure.detail;
    // check_grammar keeps the full path, which the JSON test reads back, so it is replaced here to
    // start every report line with "g.xml" whatever the scratch folder is.
    result.grammar = "g.xml";
    return slu::internal::text_report(result, phrases);
  }

  // The findings of the report, one line each, without the section lines
  // and the count line.
  std::vector<std::string> findings(const std::string &grammar) {
    std::vector<std::string> out;
    for (const std::string &line : test_support::lines_of(report(grammar))) {
      // The count line starts "g.xml: ", with a space after the colon, while findings start
      // "g.xml:<line>:", so this keeps the findings and drops the section and count lines.
      if (line.find(": section ") == std::string::npos && line.rfind("g.xml: ", 0) != 0)
        out.push_back(line);
    }
    return out;
  }

  ScratchDir dir_;
};

struct FindingCase {
  const char *name;
  std::string grammar;
  std::string report;
};

// Each grammar shows one finding; the report holds every line it gives.
TEST_F(Check, EachGrammarGivesItsFindingOnItsLine) {
  const std::vector<FindingCase> cases = {
      {"clean", kSection + std::string(kVariable) + keyword("pizza", "a margherita") + kEnd,
       "g.xml: 0 errors, 0 warnings in 1 section, 4 actions\n"},
      {"unreachable keyword without words",
       kSection + std::string(kVariable) + keyword("pizza", "a margherita") +
           keyword("nothing", "") + kEnd,
       "g.xml:1: section 1\n"
       "g.xml:4: error: unreachable: no phrase of section 1 ends with "
       "action(1,1,1,\"nothing\",\"\")\n"
       "g.xml: 1 error, 0 warnings in 1 section, 5 actions\n"},
      {"unreachable action of a variable sequence",
       kSection + std::string("<sequence ordre=\"variable\" action=\"order\">\n") +
           keyword("pizza", "a margherita") + kEnd,
       "g.xml:1: section 1\n"
       "g.xml:2: error: unreachable: \"order\" is the action of a variable sequence, whose "
       "keywords start before it: it is never produced\n"
       "g.xml: 1 error, 0 warnings in 1 section, 5 actions\n"},
      {"not understood back: a keyword that is start words",
       kSection + std::string(kVariable) + keyword("greet", "hello") + kEnd,
       "g.xml:1: section 1\n"
       "g.xml:1: warning: overlap: start words \"hello\" are the words of the keyword of line 3 "
       "(greet)\n"
       "g.xml:3: error: not understood back: \"hello\" gives [change_section(1,\"hi\",\"hello\")] "
       "instead of action(1,1,0,\"greet\",\"hello\")\n"
       "g.xml: 1 error, 1 warning in 1 section, 4 actions\n"},
      {"ambiguous: the same words in two sections",
       kSection + std::string(kVariable) + keyword("yes", "yes please") + kEnd +
           "<section id=\"2\" action_start=\"pay\" start=\"the bill\" action_end=\"paid\" "
           "end=\"thanks\">\n" +
           kVariable + keyword("agree", "yes please") + keyword("#end", "nothing more"),
       "g.xml:1: section 1\n"
       "g.xml:3: warning: ambiguous: \"yes please\" gives [action(1,1,0,\"yes\",\"yes_please\")] "
       "and [action(2,1,2,\"agree\",\"yes_please\")] at the same cost 101\n"
       "g.xml:5: section 2\n"
       "g.xml:7: error: not understood back: \"yes please\" gives "
       "[action(1,1,0,\"yes\",\"yes_please\")] instead of action(2,1,2,\"agree\",\"yes_please\")\n"
       "g.xml:7: warning: ambiguous: \"yes please\" gives [action(1,1,0,\"yes\",\"yes_please\")] "
       "and [action(2,1,2,\"agree\",\"yes_please\")] at the same cost 101\n"
       "g.xml: 1 error, 2 warnings in 2 sections, 8 actions\n"},
      {"overlap: the same words",
       kSection + std::string(kVariable) + keyword("pizza", "a margherita") +
           keyword("drink", "a margherita") + kEnd,
       "g.xml:1: section 1\n"
       "g.xml:3: warning: ambiguous: \"a margherita\" gives "
       "[action(1,1,0,\"pizza\",\"a_margherita\")] and [action(1,1,1,\"drink\",\"a_margherita\")] "
       "at the same cost 101\n"
       "g.xml:4: error: not understood back: \"a margherita\" gives "
       "[action(1,1,0,\"pizza\",\"a_margherita\")] instead of "
       "action(1,1,1,\"drink\",\"a_margherita\")\n"
       "g.xml:4: warning: overlap: \"a margherita\" (drink) has the same words as the keyword of "
       "line 3 (pizza)\n"
       "g.xml: 1 error, 2 warnings in 1 section, 5 actions\n"},
      {"overlap: a part of another keyword",
       kSection + std::string(kVariable) + keyword("switch", "on") +
           keyword("lights", "turn on the lights") + kEnd,
       "g.xml:1: section 1\n"
       "g.xml:4: warning: overlap: \"turn on the lights\" (lights) holds \"on\" of line 3 "
       "(switch)\n"
       "g.xml: 0 errors, 1 warning in 1 section, 5 actions\n"},
      {"overlap: read with inner words left out",
       kSection + std::string(kVariable) + keyword("bedroom", "the bedroom lights") +
           keyword("lights", "the lights") + kEnd,
       "g.xml:1: section 1\n"
       "g.xml:4: warning: overlap: \"the lights\" (lights) is read, with inner words left out, "
       "by \"the bedroom lights\" of line 3 (bedroom)\n"
       "g.xml: 0 errors, 1 warning in 1 section, 5 actions\n"},
      {"overlap: the end of one keyword begins another",
       kSection + std::string(kVariable) + keyword("up", "increase the") +
           keyword("temperature", "the temperature") + kEnd,
       "g.xml:1: section 1\n"
       "g.xml:4: warning: overlap: \"the temperature\" (temperature) begins with \"the\", the end "
       "of \"increase the\" of line 3 (up)\n"
       "g.xml: 0 errors, 1 warning in 1 section, 5 actions\n"},
      {"overlap of keywords with the same action: left out, counted",
       kSection + std::string(kVariable) + keyword("pizza", "a margherita") +
           keyword("pizza", "a margherita pizza") + kEnd,
       "g.xml: 0 errors, 0 warnings in 1 section, 5 actions; 1 overlap of keywords with the "
       "same action left out\n"},
      {"overlap: two sections with the same start words and the same end words",
       kSection + std::string(kVariable) + keyword("pizza", "a margherita") + kEnd +
           "<section id=\"2\" action_start=\"again\" start=\"hello\" action_end=\"out\" "
           "end=\"goodbye\">\n" +
           kVariable + keyword("card", "by card") + keyword("#end", "nothing more"),
       "g.xml:5: section 2\n"
       "g.xml:5: warning: overlap: start words \"hello\" of section 2 are those of section 1 "
       "(line 1): the two sections tie on them\n"
       "g.xml:5: warning: overlap: end words \"goodbye\" of section 2 are those of section 1 "
       "(line 1): the two sections tie on them\n"
       "g.xml: 0 errors, 2 warnings in 2 sections, 8 actions\n"},
      {"overlap: end words that are a keyword",
       kSection + std::string(kVariable) + keyword("pizza", "a margherita") +
           keyword("#end", "goodbye"),
       "g.xml:1: section 1\n"
       "g.xml:1: error: not understood back: \"goodbye\" gives [change_section(0,\"bye\","
       "\"goodbye\")] instead of action(1,1,3,\"#ENDSECTION(1)\",\"\")\n"
       "g.xml:1: warning: overlap: end words \"goodbye\" are the words of the keyword of line 4 "
       "(#end)\n"
       "g.xml:2: error: not understood back: \"goodbye\" gives [change_section(0,\"bye\","
       "\"goodbye\")] instead of action(1,1,2,\"#ENDSEQUENCE(1)\",\"\")\n"
       "g.xml:4: error: not understood back: \"goodbye\" gives [change_section(0,\"bye\","
       "\"goodbye\")] instead of action(1,1,1,\"#end\",\"goodbye\")\n"
       "g.xml: 3 errors, 1 warning in 1 section, 4 actions\n"},
  };
  for (const FindingCase &c : cases) {
    EXPECT_EQ(report(c.grammar), c.report) << c.name;
  }
}

// With all overlaps, those of keywords with the same action are notes,
// which neither count as warnings nor make --strict fail.
TEST_F(Check, AllOverlapsKeepsThoseOfTheSameActionAsNotes) {
  const std::string grammar = kSection + std::string(kVariable) + keyword("pizza", "a margherita") +
                              keyword("pizza", "a margherita pizza") +
                              keyword("drink", "a margherita") + kEnd;
  EXPECT_EQ(report(grammar, false, true),
            "g.xml:1: section 1\n"
            "g.xml:3: warning: ambiguous: \"a margherita\" gives "
            "[action(1,1,0,\"pizza\",\"a_margherita\")] and "
            "[action(1,1,2,\"drink\",\"a_margherita\")] at the same cost 101\n"
            "g.xml:4: note: overlap: \"a margherita pizza\" (pizza) holds \"a margherita\" of "
            "line 3 (pizza)\n"
            "g.xml:5: error: not understood back: \"a margherita\" gives "
            "[action(1,1,0,\"pizza\",\"a_margherita\")] instead of "
            "action(1,1,2,\"drink\",\"a_margherita\")\n"
            "g.xml:5: warning: overlap: \"a margherita\" (drink) has the same words as the "
            "keyword of line 3 (pizza)\n"
            "g.xml:5: warning: overlap: \"a margherita\" (drink) is a part of \"a margherita "
            "pizza\" of line 4 (pizza)\n"
            "g.xml: 1 error, 3 warnings in 1 section, 6 actions; 1 note\n");
}

struct MarkupCase {
  const char *name;
  std::string lines;  // after the section line and a sequence line
  std::vector<std::string> findings;
};

// Each slip of the markup gives its warning on its line, beside what the
// compiler says of it, if anything; well-formed lines give none.
TEST_F(Check, MarkupSlipsGiveTheirWarningOnTheirLine) {
  // Used only by the last case, to open a sequence after </section>.
  const std::string kStrict = "<sequence ordre=\"strict\">\n";
  const std::vector<MarkupCase> cases = {
      {"well-formed lines around the elements",
       keyword("pizza", "a margherita") + kEnd + "</sequence><sequence ordre=\"strict\"> <!--\n" +
           "-->\n" + keyword("size", "a large one") + "</sequence>\n</section>\n</grammar>\n",
       {}},
      {"a comment before a keyword on its line: its content is read after \"-->\"",
       "<!-- a note --> " + keyword("pizza", "a margherita") + kEnd,
       {"g.xml:3: error: unreachable: no phrase of section 1 ends with action(1,1,0,\"pizza\",\"\")",
        "g.xml:3: warning: markup: text before <keyword> on its line holds \">\": the compiler reads "
        "the content after the line's first \">\" (write the keyword on a line of its own)"}},
      {"blanks around \"=\": the keyword is left out",
       "<keyword action = \"on\">turn on</keyword>\n<keyword action= \"off\">turn off</keyword>\n" +
           std::string(kEnd),
       {"g.xml:3: warning: markup: blanks around \"=\" in action = \"on\": the compiler finds no "
        "attribute action there (write action=\"on\")",
        "g.xml:4: warning: markup: blanks around \"=\" in action= \"off\": the compiler finds no "
        "attribute action there (write action=\"off\")"}},
      {"a tab before an attribute",
       "<keyword\taction=\"on\">turn on</keyword>\n" + std::string(kEnd),
       {"g.xml:3: warning: markup: a tab before action: the compiler finds an attribute after a "
        "space only"}},
      {"single quotes, no quotes",
       "<keyword action='on'>turn on</keyword>\n",
       {"g.xml:3: error: bad format1: <keyword action='on'>turn on</keyword>",
        "g.xml:3: warning: markup: action='on' is in single quotes: the compiler reads a value "
        "between double quotes only (write action=\"on\")"}},
      {"no quotes",
       "<keyword action=on>turn on</keyword>\n",
       {"g.xml:3: error: bad format1: <keyword action=on>turn on</keyword>",
        "g.xml:3: warning: markup: action=on has no quotes: the compiler reads a value between "
        "double quotes only (write action=\"on\")"}},
      {"an element inside a comment, on its line and in a block",
       "<!-- <keyword action=\"old\">old words</keyword> -->\n<!--\n" +
           keyword("older", "older words") + "-->\n" + kEnd,
       {"g.xml:3: warning: markup: <keyword> inside a comment is compiled all the same: the "
        "compiler reads every line that holds \"<keyword\"; delete the line to leave it out",
        "g.xml:5: warning: markup: <keyword> inside a comment is compiled all the same: the "
        "compiler reads every line that holds \"<keyword\"; delete the line to leave it out"}},
      {"entities",
       keyword("rock", "rock &amp; roll &#233;t&#xE9; &amp;") + "<keyword action=\"a&b\">a b</keyword>\n" +
           kEnd,
       {"g.xml:3: warning: markup: &amp; &#233; &#xE9; are read as written, not as the character "
        "meant: it goes into a word or an action (write the character itself)"}},
      {"repetition other than oui or non",
       kEnd + std::string("</sequence>\n<sequence ordre=\"strict\" repetition=\"yes\">\n") +
           keyword("size", "a large one") +
           "</sequence>\n<sequence ordre=\"strict\" repetition=\"non\">\n" +
           keyword("#end", "nothing more"),
       {"g.xml:5: warning: markup: repetition=\"yes\" means no repetition: the markup turns it on "
        "with \"oui\" only"}},
      {"ordre in another case",
       kEnd + std::string("</sequence>\n<sequence ordre=\"Strict\">\n") + kEnd,
       {"g.xml:5: error: wrong value for attribut ordre: <sequence ordre=\"Strict\">",
        "g.xml:5: warning: markup: ordre=\"Strict\" is not strict: the markup knows \"strict\" "
        "and \"variable\", in lower case"}},
      {"#end in another case: no end, the error on the sequence's line",
       keyword("pizza", "a margherita") + keyword("#END", "that is all"),
       {"g.xml:2: error: no exit action on a variable section, in section 1 and sequence 1",
        "g.xml:4: warning: markup: action=\"#END\" is an action of its own, not the end of the "
        "sequence: the markup's end is \"#end\", in lower case"}},
      {"an attribute name in another case, a keyword without an action, an empty action",
       "<keyword Action=\"on\">turn on</keyword>\n<keyword>turn off</keyword>\n" +
           keyword("", "switch") + kEnd,
       {"g.xml:3: warning: markup: Action is not action: the compiler reads attribute names as "
        "written, in lower case",
        "g.xml:4: warning: markup: a keyword without an action: the compiler leaves it out",
        "g.xml:5: warning: markup: a keyword with an empty action: the compiler leaves it out"}},
      {"a keyword tag over two lines: left out",
       "<keyword\n action=\"on\">turn on</keyword>\n" + std::string(kEnd),
       {"g.xml:3: warning: markup: the <keyword> tag goes on past its line: the compiler reads an "
        "element on its line only (write each element on one line)"}},
      {"a keyword's content over two lines",
       "<keyword action=\"on\">turn\non</keyword>\n" + std::string(kEnd),
       {"g.xml:3: error: bad format3: <keyword action=\"on\">turn",
        "g.xml:3: warning: markup: the content of <keyword> goes on past its line: the compiler "
        "reads an element on its line only (write it and </keyword> on one line)"}},
      {"a section tag over two lines",
       kEnd + std::string("<section id=\"2\" action_start=\"pay\" start=\"the bill\"\n") +
           "  action_end=\"paid\" end=\"thanks\">\n",
       {"g.xml:4: error: no action_end field in section: 2",
        "g.xml:4: warning: markup: the <section> tag goes on past its line: the compiler reads an "
        "element on its line only (write each element on one line)"}},
      {"elements after their closing tags",
       keyword("pizza", "a margherita") + kEnd + "</sequence>\n" + keyword("drink", "a lemonade") +
           "</section>\n" + kStrict + keyword("card", "by card"),
       {"g.xml:6: warning: markup: <keyword> after </sequence> of line 5: the compiler ignores "
        "closing tags and adds it to the sequence of line 2",
        "g.xml:8: warning: markup: <sequence> after </section> of line 7: the compiler ignores "
        "closing tags and adds it to the section of line 1",
        "g.xml:9: warning: markup: <keyword> after </section> of line 7: the compiler ignores "
        "closing tags and adds it to the section of line 1"}},
  };
  for (const MarkupCase &c : cases) {
    EXPECT_EQ(findings(kSection + std::string(kVariable) + c.lines), c.findings) << c.name;
  }
}

// Markup scanned from random pieces of markup: every finding on a line of
// the text, with a rule and a message (and, under the sanitizers, no read
// past a line).
TEST(Markup, RandomTextGivesFindingsOnItsLines) {
  // The pieces are chosen so that random joins reach every markup rule: element starts and closing
  // tags, comment delimiters, attributes after a space or a tab, names and values in the wrong
  // case, both kinds of quotes, entity starts, and newlines that split a tag.
  const char *const pieces[] = {"<section", "<sequence", "<keyword", "</section>", "</sequence>",
                                "<!--", "-->", " action", "\taction", "Action", " ordre",
                                " repetition", "=", " = ", "\"", "'", "#end", "#END", "oui",
                                "&amp;", "&#", "&#x4", ";", ">", "/>", "<", "\n", " ", "a"};
  // A fixed seed makes std::rand give the same texts on every run with a given standard library,
  // so a failing round comes back.
  std::srand(19);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // From 0 to 39 pieces a round, so an empty text is among them.
    const int count = std::rand() % 40;
    for (int i = 0; i < count; ++i) text += pieces[std::rand() % std::size(pieces)];
    // The text's line count is the upper bound for every finding's line.
    const int lines = static_cast<int>(test_support::lines_of(text).size());
    for (const slu::internal::Finding &finding : slu::internal::markup_findings(text)) {
      EXPECT_GE(finding.line, 1) << text;
      EXPECT_LE(finding.line, lines) << text;
      EXPECT_FALSE(finding.rule.empty()) << text;
      EXPECT_FALSE(finding.message.empty()) << text;
    }
  }
}

// The compiler's error stands on the line it was found on: the element's,
// a line read in two parts counted once, the end of the input's last line.
TEST_F(Check, CompilerErrorsStandOnTheirLines) {
  std::string many_words = kSection + std::string(kVariable);
  // Two words a keyword after "hello" and "goodbye", at indices 2 and 3:
  // the 498th keyword's second word would take index 999.
  for (int i = 0; i < 500; ++i)
    many_words += keyword("k", "w" + std::to_string(2 * i) + " w" + std::to_string(2 * i + 1));
  const struct {
    const char *name;
    std::string grammar;
    std::vector<std::string> findings;
  } cases[] = {
      {"a section id met before",
       kSection + std::string(kVariable) + kEnd + kSection,
       {"g.xml:4: error: bad value: 1"}},
      {"after a line read in two parts",
       "<!--" + std::string(10000, '-') + "-->\n" + kSection + "<sequence ordre=\"random\">\n",
       {"g.xml:3: error: wrong value for attribut ordre: <sequence ordre=\"random\">"}},
      {"a variable sequence without an end, closed by the next one",
       kSection + std::string(kVariable) + keyword("pizza", "a margherita") + kVariable + kEnd,
       {"g.xml:2: error: no exit action on a variable section, in section 1 and sequence 1"}},
      {"the dictionary full on a keyword's line",
       many_words + "</sequence>\n",
       {"g.xml:500: error: cste MAX_SIZE_DICO too small"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(findings(c.grammar), c.findings) << c.name;
  }
}

// The phrases, and the line of each action: its keyword's, its sequence's
// for an end of sequence, its section's for an end of section. A line read
// in two parts is one line.
TEST_F(Check, PhrasesStandOnTheLinesOfTheirElements) {
  const std::string long_line = "<!--" + std::string(10000, '-') + "-->\n";
  EXPECT_EQ(report("<grammar>\n" + long_line + kSection + "<sequence ordre=\"strict\">\n" +
                       keyword("size", "a large one") + keyword("#end", "thanks"),
                   true),
            "g.xml:3: section 1\n"
            "g.xml:5: phrase: action(1,1,0,\"size\",\"a_large_one\")\ta large one\n"
            "g.xml:6: phrase: action(1,1,1,\"#end\",\"thanks\")\ta large one thanks\n"
            "g.xml:4: phrase: action(1,1,2,\"#ENDSEQUENCE(1)\",\"\")\ta large one thanks\n"
            "g.xml:3: phrase: action(1,1,3,\"#ENDSECTION(1)\",\"\")\ta large one thanks\n"
            "g.xml: 0 errors, 0 warnings in 1 section, 4 actions\n");
}

// The forms of an overlap of two keywords of a section (or none), the
// later one's words second.
TEST(Overlaps, FormsOfTwoKeywords) {
  using Words = std::vector<std::string>;
  // In every kSkipReads case the two keywords share their first and last words, and the shorter
  // one's words come in order, with gaps, in the longer; a different last word or a changed order
  // gives kNone. kPartOf needs a contiguous run, with either keyword inside the other. kEndStart
  // works both ways: the earlier's end starts the later, or the later's end "a" starts the
  // earlier.
  const struct {
    Words earlier, later;
    slu::internal::OverlapForm form;
  } cases[] = {
      {{"a", "b"}, {"a", "b"}, slu::internal::OverlapForm::kSameWords},
      {{"a", "b", "c"}, {"b", "c"}, slu::internal::OverlapForm::kPartOf},
      {{"b"}, {"a", "b", "c"}, slu::internal::OverlapForm::kPartOf},
      {{"a", "c"}, {"a", "b", "c"}, slu::internal::OverlapForm::kSkipReads},  // not contiguous
      {{"a", "b", "c", "d"}, {"a", "d"}, slu::internal::OverlapForm::kSkipReads},
      {{"a", "c", "d"}, {"a", "b", "c", "d"}, slu::internal::OverlapForm::kSkipReads},
      {{"a", "b", "c", "d"}, {"a", "c", "b", "d"}, slu::internal::OverlapForm::kNone},  // order
      {{"a", "b", "c"}, {"a", "c", "d"}, slu::internal::OverlapForm::kNone},  // last word differs
      {{"x", "a", "b"}, {"a", "b", "y"}, slu::internal::OverlapForm::kEndStart},
      {{"a", "y"}, {"x", "a"}, slu::internal::OverlapForm::kEndStart},
      {{"a", "b"}, {"c", "d"}, slu::internal::OverlapForm::kNone},
  };
  for (const auto &c : cases) {
    slu::internal::GrammarSources sources;
    sources.keywords.push_back({3, 1, 1, "first", c.earlier, 4});
    sources.keywords.push_back({4, 1, 1, "second", c.later, 5});
    slu::internal::SectionSource section;
    section.number = 1;
    section.start = {"start"};
    const std::vector<slu::internal::Finding> findings =
        slu::internal::overlap_findings(sources, section);
    const std::string words = testing::PrintToString(c.earlier) + testing::PrintToString(c.later);
    if (c.form == slu::internal::OverlapForm::kNone) {
      // gtest evaluates the streamed message only when the expectation fails, that is when
      // findings is not empty, so front() is never reached on an empty vector.
      EXPECT_TRUE(findings.empty()) << words << findings.front().message;
      continue;
    }
    // On a wrong count ASSERT returns from the test before findings[0] is read.
    ASSERT_EQ(findings.size(), 1u) << words;
    EXPECT_EQ(findings[0].form, c.form) << words << findings[0].message;
    EXPECT_EQ(findings[0].line, 4) << words;
    EXPECT_EQ(findings[0].other_line, 3) << words;
  }
}

// The grammar of the "overlap: the same words" case, read through json_report.
TEST_F(Check, JsonReportHasItsFields) {
  const std::string path = dir_ / "g.xml";
  write_file(path, kSection + std::string(kVariable) + keyword("pizza", "a margherita") +
                       keyword("drink", "a margherita") + kEnd);
  slu::internal::CheckReport result;
  slu::internal::Failure failure;
  ASSERT_TRUE(slu::internal::check_grammar({path, "", false, ""}, &result, &failure));
  // With the phrases flag set the JSON carries each section's phrases; the later call with both
  // flags false leaves the phrases key out.
  const nlohmann::json json = nlohmann::json::parse(slu::internal::json_report(result, true, true));
  EXPECT_EQ(json["grammar"], path);
  // 5 actions: pizza, drink and #end, plus the end of sequence and the end of section.
  EXPECT_EQ(json["actions"], 5);
  EXPECT_EQ(json["errors"], 1);
  EXPECT_EQ(json["warnings"], 2);
  EXPECT_EQ(json["status"], 1);
  ASSERT_EQ(json["sections"].size(), 1u);
  const nlohmann::json &section = json["sections"][0];
  EXPECT_EQ(section["section"], 1);
  EXPECT_EQ(section["id"], "1");
  EXPECT_EQ(section["line"], 1);
  EXPECT_EQ(section["phrases"][1],
            (nlohmann::json{{"line", 4},
                            {"action", "action(1,1,1,\"drink\",\"a_margherita\")"},
                            {"phrase", "a margherita"}}));

  const nlohmann::json &findings = section["findings"];
  ASSERT_EQ(findings.size(), 3u);
  const nlohmann::json &ambiguous = findings[0];
  EXPECT_EQ(ambiguous["line"], 3);
  EXPECT_EQ(ambiguous["severity"], "warning");
  EXPECT_EQ(ambiguous["kind"], "ambiguous");
  EXPECT_EQ(ambiguous["phrase"], "a margherita");
  EXPECT_EQ(ambiguous["action"], "action(1,1,0,\"pizza\",\"a_margherita\")");
  EXPECT_EQ(ambiguous["got"], nlohmann::json::array({"action(1,1,0,\"pizza\",\"a_margherita\")"}));
  EXPECT_EQ(ambiguous["rival"], nlohmann::json::array({"action(1,1,1,\"drink\",\"a_margherita\")"}));
  EXPECT_EQ(ambiguous["cost"], 101);
  EXPECT_TRUE(ambiguous["message"].is_string());

  const nlohmann::json &not_understood = findings[1];
  EXPECT_EQ(not_understood["severity"], "error");
  EXPECT_EQ(not_understood["kind"], "not_understood");
  EXPECT_EQ(not_understood["action"], "action(1,1,1,\"drink\",\"a_margherita\")");
  EXPECT_EQ(not_understood["got"], ambiguous["got"]);

  const nlohmann::json &overlap = findings[2];
  EXPECT_EQ(overlap["kind"], "overlap");
  EXPECT_EQ(overlap["form"], "same_words");
  EXPECT_EQ(overlap["line"], 4);
  EXPECT_EQ(overlap["words"], nlohmann::json::array({"a", "margherita"}));
  EXPECT_EQ(overlap["other_line"], 3);
  EXPECT_EQ(overlap["other_words"], overlap["words"]);

  EXPECT_FALSE(
      nlohmann::json::parse(slu::internal::json_report(result, false, false))["sections"][0]
          .contains("phrases"));
  // The top-level findings array is empty here, and both note counters are 0 because all_overlaps
  // is off and no keywords share an action.
  EXPECT_EQ(json["findings"], nlohmann::json::array());
  EXPECT_EQ(json["notes"], 0);
  EXPECT_EQ(json["same_action_overlaps"], 0);

  // A markup finding names its rule; overlaps of the same action are
  // counted, and with all overlaps are notes.
  write_file(path, kSection + std::string(kVariable) + "<keyword action = \"x\">x</keyword>\n" +
                       keyword("pizza", "a margherita") + keyword("pizza", "a margherita pizza") +
                       kEnd);
  ASSERT_TRUE(slu::internal::check_grammar({path, "", true, ""}, &result, &failure));
  const nlohmann::json markup =
      nlohmann::json::parse(slu::internal::json_report(result, false, false));
  EXPECT_EQ(markup["warnings"], 1);
  EXPECT_EQ(markup["notes"], 1);
  EXPECT_EQ(markup["same_action_overlaps"], 1);
  const nlohmann::json &found = markup["sections"][0]["findings"];
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]["kind"], "markup");
  EXPECT_EQ(found[0]["rule"], "attribute_blanks");
  EXPECT_EQ(found[0]["line"], 3);
  EXPECT_EQ(found[1]["severity"], "note");
  EXPECT_EQ(found[1]["form"], "part_of");
}

// The compiler's files go to a folder of their own under TMPDIR, gone after
// the check whatever happened: a check, a drawing, a compiler error (a
// check with an error), a grammar that can't be read.
TEST_F(Check, NothingIsLeftInTheTemporaryFolder) {
  // TMPDIR points at an empty folder of the test's own, so any file a check leaves behind makes
  // is_empty fail. The old value is kept to put back at the end, because setenv changes the whole
  // process.
  const fs::path tmp = dir_.path() / "tmp";
  fs::create_directories(tmp);
  const char *old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.c_str(), 1);

  const std::string good = dir_ / "good.xml";
  const std::string bad = dir_ / "bad.xml";
  write_file(good, kSection + std::string(kVariable) + keyword("pizza", "a margherita") + kEnd);
  write_file(bad, kSection + std::string(kVariable) + keyword("pizza", "a margherita"));
  // checks is what check_grammar returns: a compiler error (no #end) still gives true, the error
  // being a finding, while a folder given as the grammar gives false. Each run, with or without a
  // drawing folder, must leave TMPDIR's folder empty.
  const struct {
    std::string grammar, draw;
    bool checks;
  } cases[] = {{good, "", true},
               {good, dir_ / "drawings", true},
               {bad, "", true},
               {dir_.path().string(), "", false}};
  for (const auto &c : cases) {
    slu::internal::CheckReport result;
    slu::internal::Failure failure;
    EXPECT_EQ(slu::internal::check_grammar({c.grammar, c.draw, false, ""}, &result, &failure),
              c.checks)
        << c.grammar;
    EXPECT_TRUE(fs::is_empty(tmp)) << c.grammar << " " << c.draw;
  }
  // The folder is made under TMPDIR: a TMPDIR that is a file stops the check.
  setenv("TMPDIR", good.c_str(), 1);
  slu::internal::CheckReport result;
  slu::internal::Failure failure;
  EXPECT_FALSE(slu::internal::check_grammar({good, "", false, ""}, &result, &failure));
  EXPECT_EQ(failure.message, "can't write in:");
  EXPECT_EQ(failure.detail, good + "/slu_check_XXXXXX");
  // No ASSERT comes before this point, so the restore runs even when a check above fails, and
  // later tests see TMPDIR as it was.
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
