// slu_listen: its WAV reader, word errors and --expect files in process;
// then the program on speech synthesised by flite (joined by sox for the
// continuous mode), skipped where flite or sox is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "listen.h"
#include "test_support.h"
#include "wav.h"
#include "word_errors.h"

namespace {

namespace fs = std::filesystem;
using test_support::lines_of;
using test_support::run_program;
using test_support::ScratchDir;
using test_support::write_file;

// ---- WAV files ---------------------------------------------------------------

std::string le(std::uint32_t value, int bytes) {
  // Writes the value's low byte first, as many bytes as asked, the byte order WAV uses. For
  // example, le(16, 4) gives 0x10 0 0 0.
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

// A WAV file of these samples (written as 16-bit), with an optional chunk
// before "fmt ".
std::string wav_bytes(std::uint32_t rate, int channels, int bits, int format,
                      const std::vector<std::int16_t> &samples, const std::string &extra = "") {
  // Samples are always written as 16-bit, whatever bits says, so a header claiming 8 bits still
  // carries 16-bit data.
  std::string data;
  for (std::int16_t s : samples) data += le(static_cast<std::uint16_t>(s), 2);
  // The fmt chunk body is 16 bytes: format tag, channels, rate, byte rate, block align and bits.
  // Byte rate is rate × channels × bits/8, so 32000 for 16 kHz mono 16-bit.
  const std::string fmt = "fmt " + le(16, 4) + le(static_cast<std::uint32_t>(format), 2) +
                          le(static_cast<std::uint32_t>(channels), 2) + le(rate, 4) +
                          le(rate * static_cast<std::uint32_t>(channels * bits / 8), 4) +
                          le(static_cast<std::uint32_t>(channels * bits / 8), 2) +
                          le(static_cast<std::uint32_t>(bits), 2);
  // extra goes between "WAVE" and "fmt ", so the reader must skip chunks it does not know. data's
  // size counts sample bytes, 2 per sample.
  const std::string body = "WAVE" + extra + fmt + "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
  // The RIFF size counts everything after the size field itself, starting at "WAVE".
  return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(Wav, ReadsPcmSamplesAndNamesWhatElseItFound) {
  // The samples include both 16-bit extremes and a negative one, so a sign or byte-order slip
  // shows in the comparison.
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  struct Case {
    const char *what;
    std::string bytes;
    const char *message;  // null: read
    const char *found;    // what the detail says after the name
  };
  // A 3-byte chunk is followed by one pad byte, since RIFF pads chunks to even length. The reader
  // must skip 4 bytes of content to find "fmt ".
  const std::string list_chunk = "LIST" + le(3, 4) + "abc" + std::string(1, '\0');
  // Format tag 3 is refused with ", not PCM" in the detail. Cutting the file at 36 bytes keeps
  // RIFF, WAVE and the 24-byte fmt chunk but drops everything from "data" on.
  const Case cases[] = {
      {"16 kHz mono 16-bit", wav_bytes(16000, 1, 16, 1, samples), nullptr, ""},
      {"a chunk of odd size before fmt", wav_bytes(16000, 1, 16, 1, samples, list_chunk), nullptr, ""},
      {"44.1 kHz stereo", wav_bytes(44100, 2, 16, 1, samples),
       "unsupported audio, 16 kHz mono 16-bit PCM needed:", " (44100 Hz, 2 channels, 16 bits)"},
      {"8 kHz", wav_bytes(8000, 1, 16, 1, samples),
       "unsupported audio, 16 kHz mono 16-bit PCM needed:", " (8000 Hz, 1 channel, 16 bits)"},
      {"8-bit", wav_bytes(16000, 1, 8, 1, samples),
       "unsupported audio, 16 kHz mono 16-bit PCM needed:", " (16000 Hz, 1 channel, 8 bits)"},
      {"floats", wav_bytes(16000, 1, 16, 3, samples),
       "unsupported audio, 16 kHz mono 16-bit PCM needed:",
       " (16000 Hz, 1 channel, 16 bits, not PCM)"},
      {"text", "hello, not audio at all", "not a WAV file:", ""},
      {"no data chunk", wav_bytes(16000, 1, 16, 1, samples).substr(0, 36), "not a WAV file:", ""},
  };
  for (const Case &c : cases) {
    std::vector<std::int16_t> read;
    slu::internal::Failure failure;
    // The name used in messages is passed apart from the bytes. On failure, message holds the
    // reason and detail holds that name plus what was found.
    const bool ok = slu::internal::parse_wav(c.bytes, "in.wav", &read, &failure);
    EXPECT_EQ(ok, c.message == nullptr) << c.what;
    if (ok) {
      EXPECT_EQ(read, samples) << c.what;
    } else {
      EXPECT_EQ(failure.message, c.message) << c.what;
      EXPECT_EQ(failure.detail, std::string("in.wav") + c.found) << c.what;
    }
  }
  // A data size beyond the file's end (a header written before the
  // samples were known) reads the samples there.
  std::string stream = wav_bytes(16000, 1, 16, 1, samples);
  // Byte 40 is data's size field: 12 bytes of RIFF header and "WAVE", then 24 of fmt chunk, then 4
  // of "data".
  stream.replace(40, 4, le(0xFFFFFFFF, 4));
  std::vector<std::int16_t> read;
  slu::internal::Failure failure;
  ASSERT_TRUE(slu::internal::parse_wav(stream, "s.wav", &read, &failure));
  EXPECT_EQ(read, samples);
  // read_wav opens the path itself and reports a missing file with "can't open:".
  EXPECT_FALSE(slu::internal::read_wav("/nonexistent/x.wav", &read, &failure));
  EXPECT_EQ(failure.message, "can't open:");
}

// ---- Word errors and --expect files ------------------------------------------

TEST(WordErrors, CountSubstitutionsInsertionsAndDeletions) {
  struct Case {
    const char *said, *heard;
    long errors;
  };
  // Errors are a word-level edit distance. "c b a" against "a b c" is two substitutions with b
  // matching, and an empty heard text costs one deletion per said word.
  const Case cases[] = {
      {"turn on the lights", "turn on the lights", 0},
      {"turn on the lights", "turn off the lights", 1},
      {"turn on the lights", "turn on lights", 1},
      {"turn on the lights", "turn on the the lights please", 2},
      {"turn on the lights", "", 4},
      {"", "noise", 1},
      {"a b c", "c b a", 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(slu::internal::word_errors(c.said, c.heard), c.errors) << c.heard;
  // word_count splits on spaces and tabs and ignores leading and trailing ones.
  EXPECT_EQ(slu::internal::word_count("  turn on\tthe lights "), 4);
}

TEST(SpokenExpectations, ReadPathsFromTheFilesFolderAndTheTranscriptField) {
  ScratchDir dir;
  write_file(dir / "list.tsv",
             "# a comment\n"
             "a.wav\tlights_on room=kitchen\ttranscript: turn on the kitchen lights\n"
             "/abs/b.wav\t(nothing)\n"
             "\n"
             "sub/c.wav\ttranscript:warmer\twarmer\n");
  std::vector<slu::internal::SpokenExpectation> read;
  slu::internal::Failure failure;
  ASSERT_TRUE(slu::internal::read_spoken_expectations(dir / "list.tsv", &read, &failure))
      << failure.message;
  ASSERT_EQ(read.size(), 3u);
  // A relative path is joined to the list file's folder, while /abs/b.wav stays as written.
  EXPECT_EQ(read[0].wav, dir / "a.wav");
  EXPECT_EQ(read[0].line, 2);
  EXPECT_EQ(read[0].expected.actions, std::vector<std::string>{"lights_on room=kitchen"});
  EXPECT_EQ(read[0].transcript, "turn on the kitchen lights");
  EXPECT_EQ(read[1].wav, "/abs/b.wav");
  EXPECT_TRUE(read[1].expected.nothing);
  // The transcript is absent when no field gives one.
  EXPECT_FALSE(read[1].transcript);
  EXPECT_EQ(read[2].wav, dir / "sub/c.wav");
  EXPECT_EQ(read[2].transcript, "warmer");
  EXPECT_EQ(read[2].expected.actions, std::vector<std::string>{"warmer"});

  write_file(dir / "bad.tsv", "a.wav\tlights_on\nb.wav transcript: no tab\n");
  read.clear();
  EXPECT_FALSE(slu::internal::read_spoken_expectations(dir / "bad.tsv", &read, &failure));
  EXPECT_EQ(failure.message, dir / "bad.tsv" + ":2:");
}

// ---- The program on speech -----------------------------------------------------

bool have(const char *program) {
  // command -v succeeds only for a program the shell can find. Its output goes to /dev/null, and
  // only the exit status matters.
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Speaks text with a flite voice into a 16 kHz mono 16-bit WAV file.
void speak(const std::string &text, const std::string &voice, const std::string &wav) {
  // flite writes its own WAV first. sox then converts it to 16 kHz, one channel and 16 bits, the
  // only audio slu_listen accepts, and the intermediate file is removed.
  const std::string raw = wav + ".flite.wav";
  ASSERT_EQ(run_program("flite", {"-voice", voice, "-t", text, "-o", raw}, ".").status, 0);
  ASSERT_EQ(run_program("sox", {raw, "-r", "16000", "-c", "1", "-b", "16", wav}, ".").status, 0);
  fs::remove(raw);
}

// The test model of the smart home grammar, copied with its speech
// resources made by slu_speech_resources into dir.
std::string model_with_resources(const ScratchDir &dir) {
  // The four copied files form the model under the new prefix. slu_speech_resources then writes
  // the speech resources beside them, among them prefix_speech.dic, which a later test copies.
  const std::string prefix = dir / "smart_home";
  for (const char *suffix : {"_dico_word.txt", "_dico_action.txt", "_model.fst", "_clean.fst"})
    fs::copy_file(std::string(MODELS_DIR) + "/smart_home" + suffix, prefix + suffix);
  const auto made = run_program(SLU_SPEECH_RESOURCES,
                                {"--prefix", prefix, "--grammar", EXAMPLES_DIR "/smart_home.xml"},
                                dir.path().string());
  // A function returning a value cannot use ASSERT, so a failed run is only reported and the
  // prefix is still returned.
  EXPECT_EQ(made.status, 0) << made.err;
  return prefix;
}

class Spoken : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp happens before any test body runs, so machines lacking either tool report
    // these tests as skipped, not failed.
    if (!have("flite") || !have("sox")) GTEST_SKIP() << "flite and sox speak the phrases";
  }
};

// About twenty commands in three voices, understood with the grammar's
// resources: at least 90% give all their expected actions.
TEST_F(Spoken, TwentyPhrasesAreUnderstood) {
  ScratchDir dir;
  const std::string prefix = model_with_resources(dir);
  // Each pair is a phrase and its expected actions. A tab separates actions expected together,
  // such as "lights" and "lights_off room=living_room".
  const std::pair<const char *, const char *> phrases[] = {
      {"turn on the kitchen lights", "lights_on room=kitchen"},
      {"switch off the bedroom lights", "lights_off room=bedroom"},
      {"dim the office lights to forty percent", "dim room=office number=40"},
      {"hey house turn off the lounge lights", "lights\tlights_off room=living_room"},
      {"switch on the bathroom lights", "lights_on room=bathroom"},
      {"turn off the study lights", "lights_off room=office"},
      {"dim the kitchen lights to twenty percent", "dim room=kitchen number=20"},
      {"set the thermostat to twenty degrees", "set_temp number=20"},
      {"put the thermostat to eighteen degrees", "set_temp number=18"},
      {"heating please a bit warmer", "heating\twarmer"},
      {"a bit cooler please", "cooler"},
      {"set a timer for ten minutes", "timer\tminutes number=10"},
      {"set a timer for five minutes called eggs", "timer\tminutes number=5\tlabel"},
      {"set a timer for twenty minutes named bread", "timer\tminutes number=20\tlabel"},
      {"play music in the kitchen", "music\tin_room room=kitchen"},
      {"play music volume five", "music\tvolume number=5"},
      {"play music in the bedroom", "music\tin_room room=bedroom"},
      {"volume to seven", "volume number=7"},
      {"turn on the living room lights", "lights_on room=living_room"},
      {"heating please set the thermostat to nineteen degrees", "heating\tset_temp number=19"},
  };
  const char *voices[] = {"slt", "awb", "rms"};
  std::string list;
  int i = 0;
  for (const auto &[text, actions] : phrases) {
    const std::string wav = "p" + std::to_string(i) + ".wav";
    // Voices rotate through slt, awb and rms by i % 3. Each list line carries the wav, the actions
    // and the spoken text as transcript, from which the word error rate is computed.
    speak(text, voices[i++ % 3], dir / wav);
    list += wav + "\t" + actions + "\ttranscript: " + text + "\n";
  }
  write_file(dir / "spoken.tsv", list);
  const auto run = run_program(SLU_LISTEN, {"--model", prefix, "--expect", dir / "spoken.tsv"},
                               dir.path().string());
  int passed = 0, failed = 0;
  // The summary "N passed, M failed" is found by its text. Stepping back two characters reaches
  // the start of a count of up to two digits, enough for 20 phrases.
  ASSERT_EQ(std::sscanf(run.out.substr(run.out.find(" passed, ") - 2).c_str(), "%d passed, %d failed",
                        &passed, &failed), 2)
      << run.out << run.err;
  EXPECT_EQ(passed + failed, 20);
  // 18 of 20 is the 90% the test asks for.
  EXPECT_GE(passed, 18) << run.out;
  // The program exits 1 when any expectation fails and 0 otherwise.
  EXPECT_EQ(run.status, failed > 0 ? 1 : 0);
  EXPECT_NE(run.out.find("word error rate: "), std::string::npos);
}

// Three phrases joined by a second of silence, as raw samples on stdin:
// three JSON lines in order, each with its start and end.
TEST_F(Spoken, ContinuousModeCutsUtterancesAtSilences) {
  ScratchDir dir;
  const std::string prefix = model_with_resources(dir);
  speak("turn on the kitchen lights", "slt", dir / "a.wav");
  speak("set the thermostat to twenty degrees", "awb", dir / "b.wav");
  speak("play music in the bedroom", "rms", dir / "c.wav");
  // A second of a microphone's quiet: a faint noise, from a fixed seed.
  ASSERT_EQ(run_program("sox", {"-R", "-n", "-r", "16000", "-c", "1", "-b", "16", "silence.wav",
                                "synth", "1", "whitenoise", "vol", "0.002"},
                        dir.path().string()).status, 0);
  // The -R above gives sox a repeatable seed, so every run feeds the same noise. Silence goes
  // before, between and after the phrases, and "-t raw" drops the header, leaving only samples.
  ASSERT_EQ(run_program("sox", {"silence.wav", "a.wav", "silence.wav", "b.wav", "silence.wav",
                                "c.wav", "silence.wav", "-t", "raw", "joined.raw"},
                        dir.path().string()).status, 0);
  // With no file argument the program reads samples from stdin, here the joined file's content.
  const auto run = run_program(SLU_LISTEN, {"--model", prefix}, dir.path().string(),
                               test_support::read_file(dir / "joined.raw"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  const char *expected[] = {"lights_on", "set_temp", "in_room"};
  double last_end = 0;
  // Each utterance must start no earlier than the previous one ended and end after it starts, so
  // the three come out in order without overlap.
  for (std::size_t i = 0; i < 3; ++i) {
    const nlohmann::json answer = nlohmann::json::parse(lines[i]);
    EXPECT_GE(answer["start"].get<double>(), last_end) << lines[i];
    EXPECT_GT(answer["end"].get<double>(), answer["start"].get<double>()) << lines[i];
    last_end = answer["end"].get<double>();
    bool found = false;
    // Only the first analysis is checked, and the expected name may be any one of its actions.
    for (const auto &action : answer["analyses"][0]["actions"]) found |= action["name"] == expected[i];
    EXPECT_TRUE(found) << lines[i];
    EXPECT_TRUE(answer.contains("transcript") && answer.contains("hypotheses")) << lines[i];
  }
}

// --expect: status 0 when all pass, 1 with the failure's report when one
// fails; the files given; and errors that name what is wrong, with
// nothing on stdout.
TEST_F(Spoken, ExpectStatusAndErrors) {
  ScratchDir dir;
  const std::string prefix = model_with_resources(dir);
  speak("switch off the bedroom lights", "slt", dir / "off.wav");
  write_file(dir / "good.tsv", "off.wav\tlights_off room=bedroom\n");
  write_file(dir / "bad.tsv", "off.wav\tlights_on\ttranscript: switch off the bedroom lights\n");
  auto run = run_program(SLU_LISTEN, {"--model", prefix, "--expect", "good.tsv", "--nbest", "5"},
                         dir.path().string());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // rfind with position 0 can match only at the start, so the output must begin with the summary
  // line.
  EXPECT_EQ(run.out.rfind("1 passed, 0 failed\n", 0), 0u) << run.out;
  run = run_program(SLU_LISTEN, {"--model", prefix, "--expect", "bad.tsv"}, dir.path().string());
  EXPECT_EQ(run.status, 1);
  // A failing entry's report starts with the list file and line, then the wav, then the expected
  // actions indented by two spaces.
  EXPECT_EQ(run.out.rfind("bad.tsv:1: off.wav\n  expected: lights_on\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("0 passed, 1 failed\nword error rate: "), std::string::npos) << run.out;

  // Given a wav path instead of --expect, the program prints one JSON answer that names the file.
  run = run_program(SLU_LISTEN, {"--model", prefix, "off.wav"}, dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json answer = nlohmann::json::parse(run.out);
  EXPECT_EQ(answer["file"], "off.wav");
  EXPECT_EQ(answer["analyses"][0]["actions"][0]["name"], "lights_off");

  // low.wav is off.wav resampled to 8 kHz, audio the program must refuse.
  ASSERT_EQ(run_program("sox", {"off.wav", "-r", "8000", "low.wav"}, dir.path().string()).status, 0);
  // The language model holds one real word, margherita, which the dictionary copied from the smart
  // home resources lacks. Together with the other copied files it forms the model "other".
  write_file(dir / "other_speech.lm",
             "\\data\\\nngram 1=3\n\n\\1-grams:\n-1 <s>\n-1 </s>\n-1 margherita\n\n\\end\\\n");
  fs::copy_file(prefix + "_speech.dic", dir / "other_speech.dic");
  for (const char *suffix : {"_dico_word.txt", "_dico_action.txt", "_model.fst", "_clean.fst"})
    fs::copy_file(prefix + suffix, dir / (std::string("other") + suffix));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Two cases put the good off.wav before the bad file, so stdout must stay empty even then. A
  // missing model is reported through its _dico_word.txt file.
  const Case cases[] = {
      {{"--model", prefix, "off.wav", "low.wav"},
       "ERREUR : unsupported audio, 16 kHz mono 16-bit PCM needed: low.wav (8000 Hz, 1 channel, "
       "16 bits)\n"},
      {{"--model", prefix, "off.wav", "none.wav"}, "ERREUR : can't open: none.wav\n"},
      {{"--model", dir / "nothing", "off.wav"},
       "ERREUR : can't open: " + dir / "nothing_dico_word.txt" + "\n"},
      {{"--model", dir / "other", "off.wav"},
       "ERREUR : a word of the language model has no pronunciation in " + dir / "other_speech.dic" +
           ": margherita\n"},
      // Numbers are decimal: not "0x10" for 16.
      {{"--model", prefix, "--nbest", "0x10", "off.wav"},
       "ERREUR : --nbest: Value 0x10 is not a decimal number (see --help)\n"},
  };
  for (const Case &c : cases) {
    run = run_program(SLU_LISTEN, c.args, dir.path().string());
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    // Each error ends the run with status 1, one "ERREUR : " line on stderr and nothing on stdout.
    EXPECT_EQ(run.out, "") << c.err;
  }
}

// --lm default: the recogniser's own model, given the grammar's
// pronunciations of the words it lacks ("margherita", proposed by flite's
// letter-to-sound rules), hears a phrase and answers.
TEST_F(Spoken, DefaultModelTakesTheGrammarsWordsItLacks) {
  ScratchDir dir;
  const std::string prefix = dir / "pizzeria";
  // With --propose-pronunciations, the grammar's words the recogniser lacks get a pronunciation in
  // prefix_speech.dic, which the next check looks for.
  const auto made = run_program(SLU_SPEECH_RESOURCES,
                                {"--prefix", prefix, "--grammar", EXAMPLES_DIR "/pizzeria.xml",
                                 "--propose-pronunciations"},
                                dir.path().string());
  ASSERT_EQ(made.status, 0) << made.err;
  // The trailing space matches margherita as a whole dictionary word followed by its
  // pronunciation.
  ASSERT_NE(test_support::read_file(prefix + "_speech.dic").find("margherita "), std::string::npos);
  speak("hello a margherita please", "slt", dir / "order.wav");
  const auto run = run_program(SLU_LISTEN, {"--model", prefix, "--lm", "default", "--nbest", "3",
                                            "order.wav"},
                               dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json answer = nlohmann::json::parse(run.out);
  EXPECT_EQ(answer["file"], "order.wav");
  EXPECT_NE(answer["transcript"].get<std::string>().find("margherita"), std::string::npos)
      << run.out;
  EXPECT_GE(answer["hypotheses"].size(), 1u);
  // With --nbest 3 the answer holds between one and three hypotheses.
  EXPECT_LE(answer["hypotheses"].size(), 3u);
}

}  // namespace
