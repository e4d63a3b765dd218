// slu_speech_resources run as a program: the files it writes, PocketSphinx
// decoding flite's speech with them, the language model's ARPA form, its
// errors (status 1, the whole message, no file written) and the proposed
// pronunciations.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"
#include "text_scan.h"

namespace {

namespace fs = std::filesystem;
using test_support::lines_of;
using test_support::read_file;
using test_support::run_program;
using test_support::RunResult;
using test_support::ScratchDir;

const std::string kProgram = SLU_SPEECH_RESOURCES;
// No test passes --dictionary except the error cases, so the missing-word messages name this
// default path.
const std::string kDictionary = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";
const std::string kExamples = EXAMPLES_DIR;
const std::string kFixedOrder = FIXTURE_DIR "/fixed_order.xml";

// The speech files under a folder.
std::set<std::string> speech_files(const ScratchDir &dir) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // Names beginning with a dot are kept as well, so any hidden file left in the folder breaks
    // the exact set comparisons.
    if (name.find("_speech") != std::string::npos || name.front() == '.') names.insert(name);
  }
  return names;
}

// What PocketSphinx's decoder hears in the phrase that flite says, with the
// recogniser resources given as its options.
std::string decoded(const ScratchDir &dir, const std::string &phrase,
                    const std::vector<std::string> &resources) {
  const RunResult said =
      run_program("flite", {"-voice", "slt", "-t", phrase, "-o", "said.wav"}, dir.path().string());
  EXPECT_EQ(said.status, 0) << said.err;
  // flite's output is converted to 16 kHz, one channel, 16-bit samples before the decoder reads
  // it.
  const RunResult resampled = run_program(
      "sox", {"said.wav", "-r", "16000", "-c", "1", "-b", "16", "heard.wav"}, dir.path().string());
  EXPECT_EQ(resampled.status, 0) << resampled.err;
  std::vector<std::string> args = resources;
  args.insert(args.end(), {"-infile", "heard.wav"});
  const RunResult heard = run_program("pocketsphinx_continuous", args, dir.path().string());
  EXPECT_EQ(heard.status, 0) << heard.err;
  // The decoder's output is split at blanks and joined with single spaces, so line ends and extra
  // spaces do not affect the comparison with the phrase.
  return slu::internal::join_words(
      slu::internal::split_words(heard.out, slu::internal::kBlankSeparators), " ");
}

TEST(Program, FixedOrderGrammarEveryFileAndPocketSphinxHearsWithEach) {
  ScratchDir dir;
  const RunResult run =
      run_program(kProgram, {"--prefix", "robot", "--grammar", kFixedOrder, "--phrases", "400"},
                  dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> names = {
      "robot_speech.dic",       "robot_speech.lm",         "robot_speech.fsg", "robot_speech.jsgf",
      "robot_speech_words.fst", "robot_speech_words.syms", "robot_speech.json"};
  // The program reports the files in this order on one line, and the folder must then hold exactly
  // these speech files.
  EXPECT_EQ(run.out, "wrote " + slu::internal::join_words(names, " ") + "\n");
  EXPECT_EQ(speech_files(dir), std::set<std::string>(names.begin(), names.end()));

  const nlohmann::json report = nlohmann::json::parse(read_file(dir / "robot_speech.json"));
  EXPECT_EQ(report["fixed_order"], true);
  EXPECT_EQ(report["phrases_asked"], 400);
  EXPECT_EQ(report["order"], 3);
  EXPECT_EQ(report["vocabulary_size"], 18);
  EXPECT_EQ(report["missing_words"], nlohmann::json::array());
  EXPECT_EQ(report["files"]["fsg"], "robot_speech.fsg");
  EXPECT_EQ(report["files"]["proposed"], nullptr);

  const std::string phrase = "hello robot move forward then turn left";
  const std::vector<std::string> dic = {"-dict", "robot_speech.dic"};
  // Each of the three grammar forms, used with the same written dictionary, must give back the
  // spoken phrase word for word.
  for (const std::vector<std::string> &resource :
       std::vector<std::vector<std::string>>{{"-lm", "robot_speech.lm"},
                                             {"-fsg", "robot_speech.fsg"},
                                             {"-jsgf", "robot_speech.jsgf"}}) {
    std::vector<std::string> args = resource;
    args.insert(args.end(), dic.begin(), dic.end());
    EXPECT_EQ(decoded(dir, phrase, args), phrase) << resource[0];
  }
}

TEST(Program, SmartHomeLanguageModelIsSaneArpaOverTheDictionarysWords) {
  ScratchDir dir;
  const std::string utterances = kExamples + "/smart_home.utterances";
  const RunResult run = run_program(kProgram,
                                    {"--prefix", "home", "--grammar", kExamples + "/smart_home.xml",
                                     "--utterances", utterances, "--order", "2"},
                                    dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  // A grammar with variable sequences: no FSG nor JSGF.
  EXPECT_FALSE(fs::exists(dir / "home_speech.fsg"));
  EXPECT_FALSE(fs::exists(dir / "home_speech.jsgf"));
  const nlohmann::json report = nlohmann::json::parse(read_file(dir / "home_speech.json"));
  EXPECT_EQ(report["fixed_order"], false);
  EXPECT_EQ(report["sections_with_loops"], nlohmann::json({1, 2, 4}));
  EXPECT_EQ(report["missing_words"], nlohmann::json::array());
  EXPECT_EQ(report["words_in_no_phrase"], nlohmann::json::array());
  // Utterance lines with digits or French numbers are left out, the others kept.
  int lines = 0;
  // Only non-empty lines not starting with '#' count. The kept and left-out utterances must add up
  // to that count, so every such line is either used or reported as left out.
  for (const std::string &line : lines_of(read_file(utterances)))
    lines += !line.empty() && line[0] != '#';
  EXPECT_GT(report["utterances"].get<int>(), 0);
  EXPECT_GT(report["utterances_left_out"].get<int>(), 0);
  EXPECT_EQ(report["utterances"].get<int>() + report["utterances_left_out"].get<int>(), lines);

  // The ARPA sections as the header counts them, and every word of the
  // model in the dictionary written beside it.
  std::set<std::string> dictionary_words;
  for (const std::string &line : lines_of(read_file(dir / "home_speech.dic"))) {
    // The word ends at the first space. A suffix from '(' on is dropped, so alternate
    // pronunciations of one word count once against vocabulary_size.
    const std::string word = line.substr(0, line.find(' '));
    dictionary_words.insert(word.substr(0, word.find('(')));
  }
  EXPECT_EQ(dictionary_words.size(), report["vocabulary_size"].get<std::size_t>());
  const std::vector<std::string> arpa = lines_of(read_file(dir / "home_speech.lm"));
  std::map<int, int> announced, found;
  int section = 0;
  bool ended = false;
  for (const std::string &line : arpa) {
    if (line.rfind("ngram ", 0) == 0) {
      const std::size_t equals = line.find('=');
      // A header line such as "ngram 2=40" reads as order 2 with 40 entries: the order lies
      // between the sixth character and '=', and the count after it.
      announced[std::stoi(line.substr(6, equals - 6))] = std::stoi(line.substr(equals + 1));
    } else if (line.size() > 8 && line[0] == '\\' && line.find("-grams:") != std::string::npos) {
      // A section line such as "\2-grams:" sets the current order to 2. Every non-empty line after
      // it counts toward that order until the next header or \end\.
      section = std::stoi(line.substr(1));
    } else if (line == "\\end\\") {
      ended = true;
    } else if (section > 0 && !line.empty()) {
      ++found[section];
      const std::vector<std::string> fields = slu::internal::split_words(line, "\t ");
      // In the unigram section the word is the second field, after the probability. Every word
      // except the sentence and unknown markers must be in the written dictionary.
      if (section == 1 && fields[1] != "<s>" && fields[1] != "</s>" && fields[1] != "<unk>") {
        EXPECT_EQ(dictionary_words.count(fields[1]), 1u) << fields[1];
      }
    }
  }
  EXPECT_EQ(arpa.at(1), "\\data\\");
  EXPECT_TRUE(ended);
  // Order 2 announces two n-gram orders, and each count found must match its header.
  EXPECT_EQ(announced.size(), 2u);
  EXPECT_EQ(found, announced);

  // The same seed gives the same model; another seed another one.
  const std::string model = read_file(dir / "home_speech.lm");
  for (const char *seed : {"1", "2"}) {
    // These runs omit --grammar and reuse the model under prefix home. Seed 1 must reproduce the
    // first run's model, made without --seed, and seed 2 must change it.
    ASSERT_EQ(run_program(
                  kProgram,
                  {"--prefix", "home", "--utterances", utterances, "--order", "2", "--seed", seed},
                  dir.path().string())
                  .status,
              0);
    EXPECT_EQ(read_file(dir / "home_speech.lm") == model, std::string(seed) == "1") << seed;
  }
}

TEST(Program, ErrorsWriteNothing) {
  ScratchDir dir;
  const std::string coffee = kExamples + "/coffee_shop.xml";
  // The coffee shop's model without speech files, for the runs without
  // --grammar.
  ASSERT_EQ(
      run_program(SLU_MAKE_MODEL, {"--grammar", coffee, "-prefix", "built"}, dir.path().string())
          .status,
      0);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--prefix", "shop", "--grammar", coffee},
       "ERREUR : not in the dictionary " + kDictionary + ": caffe (" + coffee + ":8)\n"},
      {{"--prefix", "built"}, "ERREUR : not in the dictionary " + kDictionary + ": caffe\n"},
      {{"--prefix", "built", "--dictionary", "none.dict"}, "ERREUR : can't open: none.dict\n"},
      {{"--prefix", "built", "--dictionary", "."}, "ERREUR : can't open: .\n"},
      {{"--prefix", "built", "--dictionary", "bad.dict"}, "ERREUR : bad format in: bad.dict\n"},
      {{"--prefix", "nothing"}, "ERREUR : can't open: nothing_dico_word.txt\n"},
      {{"--prefix", "robot", "--grammar", kFixedOrder, "--utterances", "none.txt"},
       "ERREUR : can't open: none.txt\n"},
      {{"--prefix", "empty", "--grammar", "empty.xml"},
       "ERREUR : no phrase in the grammar of: empty\n"},
      {{"--grammar", coffee}, "ERREUR : --prefix is required (see --help)\n"},
      {{"--prefix", "built", "--order", "7"},
       "ERREUR : --order: Value 7 not in range 1 to 6 (see --help)\n"},
      {{"--prefix", "built", "--phrases", "0x10"},
       "ERREUR : --phrases: Value 0x10 is not a decimal number (see --help)\n"},
  };
  // The second line of bad.dict has a word with no pronunciation, which the program rejects as a
  // bad format. empty.xml holds a grammar with no section, so it has no phrase.
  test_support::write_file(dir / "bad.dict", "caffe K AE F\nlatte\n");
  test_support::write_file(dir / "empty.xml", "<grammar>\n</grammar>\n");
  for (const auto &c : cases) {
    const RunResult run = run_program(kProgram, c.args, dir.path().string());
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    // After any failure no speech file may exist, not even one written before the error.
    EXPECT_EQ(speech_files(dir), std::set<std::string>()) << c.err;
  }
}

TEST(Program, AFileThatCantBeWrittenLeavesTheOthersAsTheyWere) {
  ScratchDir dir;
  // An earlier build's dictionary, and a folder where the model goes.
  test_support::write_file(dir / "robot_speech.dic", "earlier\n");
  // A folder where the language model goes makes its write fail. The earlier dictionary must keep
  // its content, and no other speech file may appear.
  fs::create_directory(dir / "robot_speech.lm");
  const RunResult run =
      run_program(kProgram, {"--prefix", "robot", "--grammar", kFixedOrder, "--phrases", "50"},
                  dir.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ERREUR : can't write in: robot_speech.lm\n");
  EXPECT_EQ(read_file(dir / "robot_speech.dic"), "earlier\n");
  EXPECT_EQ(speech_files(dir), (std::set<std::string>{"robot_speech.dic", "robot_speech.lm"}));
}

TEST(Program, ProposedPronunciationsWrittenForReviewAndUsed) {
  ScratchDir dir;
  const std::string coffee = kExamples + "/coffee_shop.xml";
  // An FSG left by a fixed-order grammar under the same prefix goes: it
  // would not say the coffee shop's phrases.
  ASSERT_EQ(run_program(kProgram, {"--prefix", "shop", "--grammar", kFixedOrder, "--phrases", "50"},
                        dir.path().string())
                .status,
            0);
  // The fixed-order build leaves an FSG under the shop prefix. The coffee shop build that follows
  // must remove it, as checked below.
  ASSERT_TRUE(fs::exists(dir / "shop_speech.fsg"));
  const RunResult run = run_program(
      kProgram,
      {"--prefix", "shop", "--grammar", coffee, "--propose-pronunciations", "--phrases", "500"},
      dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.err,
      "slu_speech_resources: warning: not in the dictionary, pronunciation proposed: caffe (" +
          coffee + ":8) K AE F\n");
  // The proposed file holds only the proposed lines, while the written dictionary holds them
  // alongside the dictionary's own words.
  EXPECT_EQ(read_file(dir / "shop_speech_proposed.dic"), "caffe K AE F\n");
  const std::vector<std::string> dic = lines_of(read_file(dir / "shop_speech.dic"));
  EXPECT_NE(std::find(dic.begin(), dic.end(), "caffe K AE F"), dic.end());
  EXPECT_NE(std::find(dic.begin(), dic.end(), "latte L AA T EY"), dic.end());
  EXPECT_FALSE(fs::exists(dir / "shop_speech.fsg"));
  EXPECT_FALSE(fs::exists(dir / "shop_speech.jsgf"));
  const nlohmann::json report = nlohmann::json::parse(read_file(dir / "shop_speech.json"));
  EXPECT_EQ(report["missing_words"],
            nlohmann::json::parse(R"([{"word": "caffe", "line": 8, "proposed": "K AE F"}])"));
  EXPECT_EQ(report["files"]["proposed"], "shop_speech_proposed.dic");
  // The model hears the proposed word.
  const std::string phrase = "a caffe latte";
  EXPECT_EQ(decoded(dir, phrase, {"-lm", "shop_speech.lm", "-dict", "shop_speech.dic"}), phrase);

  // Built again without proposals, from a fixed-order grammar: the
  // proposals go, the FSG and JSGF come back.
  ASSERT_EQ(run_program(kProgram, {"--prefix", "shop", "--grammar", kFixedOrder, "--phrases", "50"},
                        dir.path().string())
                .status,
            0);
  // Rebuilding without --propose-pronunciations removes the earlier proposals file, and the
  // fixed-order grammar writes FSG and JSGF again.
  EXPECT_FALSE(fs::exists(dir / "shop_speech_proposed.dic"));
  EXPECT_TRUE(fs::exists(dir / "shop_speech.fsg"));
  EXPECT_TRUE(fs::exists(dir / "shop_speech.jsgf"));
}

TEST(Program, HelpOnStandardOutput) {
  ScratchDir dir;
  const RunResult run = run_program(kProgram, {"--help"}, dir.path().string());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("--propose-pronunciations"), std::string::npos);
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_FALSE(lines.empty());
  // The help ends with a usage line indented by two spaces.
  EXPECT_EQ(lines.back().rfind("  slu_speech_resources --prefix ", 0), 0u) << lines.back();
}

}  // namespace
