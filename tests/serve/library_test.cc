// slu_serve's library in process: the served models swapped by a reload,
// and the playground's models kept by grammar text.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "serve.h"

namespace slu::internal {
namespace {

namespace fs = std::filesystem;

const char *const kSuffixes[] = {"_dico_word.txt", "_dico_action.txt", "_model.fst", "_clean.fst"};

// A model's four files copied under <folder>/<name>.
std::string copy_model(const std::string &from, const fs::path &folder, const std::string &name) {
  // Every file is copied with overwrite_existing, so copying another model under a name already
  // used replaces all four files of that prefix in place. The returned prefix is what
  // ServedModels::load takes and what reload reads again.
  const std::string prefix = (folder / name).string();
  for (const char *suffix : kSuffixes)
    fs::copy_file(from + suffix, prefix + suffix, fs::copy_options::overwrite_existing);
  return prefix;
}

class ServeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id and test name, so two tests or two test processes never
    // share files.
    folder_ = fs::temp_directory_path() /
              ("serve_library_test_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Whatever an interrupted earlier run left under the same name is removed first, so every test
    // starts from an empty folder.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// The first action's name of the best analysis, or "".
std::string first_action(const Understander &understander, const std::string &text) {
  // The first analysis is taken as the best one. An empty result or an analysis without actions
  // gives "", so a missing answer compares unequal to "greet" instead of indexing past the end.
  const Understanding u = understander.understand_line(text);
  if (u.analyses.empty() || u.analyses[0].actions.empty()) return "";
  return u.analyses[0].actions[0].name;
}

TEST_F(ServeLibrary, AReloadSwapsEachModelAndAFailedOneKeepsItsPreviousLoad) {
  const std::string prefix = copy_model(MODELS_DIR "/pizzeria", folder_, "shop");
  ServedModels models;
  Failure failure;
  ASSERT_TRUE(models.load({{"shop", prefix}}, LoadOptions(), &failure)) << failure.message;
  EXPECT_EQ(models.find("nope"), nullptr);
  // With one model loaded, the empty name finds the same shared model as its own name, so the two
  // pointers compare equal.
  const std::shared_ptr<const ServedModel> first = models.find("");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, models.find("shop"));
  // loads counts the loads of this entry: 1 after load, 2 after the first reload, 21 after twenty
  // reloads in the next test.
  EXPECT_EQ(first->loads, 1);

  // Another grammar under the same prefix: the new load answers, and a
  // request that holds the old one still gets the old answers.
  copy_model(MODELS_DIR "/coffee_shop", folder_, "shop");
  std::vector<std::string> log = models.reload();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("slu_serve: model shop reloaded from " + prefix + " in ", 0), 0u)
      << log[0];
  const std::shared_ptr<const ServedModel> second = models.find("");
  EXPECT_NE(second, first);
  EXPECT_EQ(second->loads, 2);
  // first still holds the pizzeria load after the swap, so its understander keeps answering the
  // pizzeria phrases while second answers only the coffee shop's.
  EXPECT_EQ(first_action(*first->understander, "hello a margherita"), "greet");
  EXPECT_EQ(first_action(*second->understander, "hello a margherita"), "");
  EXPECT_EQ(first_action(*second->understander, "good morning an espresso"), "greet");

  // A broken model: the previous load stays, and the log says why.
  std::ofstream(prefix + "_model.fst") << "not a model";
  log = models.reload();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0],
            "slu_serve: model shop not reloaded, the previous load still serves: "
            "ERREUR : not an OpenFst model: " +
                prefix + "_model.fst");
  EXPECT_EQ(models.find("shop"), second);
}

TEST_F(ServeLibrary, RequestsDuringReloadsEachGetAWholeModel) {
  const std::string prefix = copy_model(MODELS_DIR "/pizzeria", folder_, "pizzeria");
  ServedModels models;
  Failure failure;
  ASSERT_TRUE(models.load({{"pizzeria", prefix}}, LoadOptions(), &failure));
  // reloading keeps the readers asking, and wrong counts every answer other than "greet". A model
  // seen half loaded or missing would show up there.
  std::atomic<bool> reloading{true};
  std::atomic<long> wrong{0};
  std::atomic<long> answered{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      // At least 200 requests each, and on while the reloads go on.
      for (int i = 0; i < 200 || reloading; ++i) {
        const std::shared_ptr<const ServedModel> model = models.find("pizzeria");
        if (first_action(*model->understander, "hello a margherita") != "greet") ++wrong;
        ++answered;
      }
    });
  }
  // The first load plus these 20 reloads gives the 21 loads expected at the end.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(models.reload().size(), 1u);
  reloading = false;
  for (std::thread &reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(answered, 800);
  EXPECT_EQ(models.find("")->loads, 21);
}

TEST_F(ServeLibrary, StartingFailsWithTheModelsName) {
  ServedModels models;
  Failure failure;
  // No file exists under this prefix. The failure names the first file the loader opens, the word
  // dictionary, followed by the model's name.
  const std::string missing = (folder_ / "missing").string();
  EXPECT_FALSE(models.load({{"pizzeria", MODELS_DIR "/pizzeria"}, {"other", missing}},
                           LoadOptions(), &failure));
  EXPECT_EQ(failure_text(failure),
            "ERREUR : can't open: " + missing + "_dico_word.txt (model other)");
}

// The keyword alone differs between calls, so each keyword gives a distinct grammar text and its
// own compiled model.
std::string grammar_with(const std::string &keyword) {
  return "<grammar>\n"
         "<section id=\"1\" action_start=\"greet\" start=\"hello\" action_end=\"bye\" "
         "end=\"goodbye\">\n"
         "  <sequence ordre=\"strict\">\n"
         "    <keyword action=\"" +
         keyword + "\">a " + keyword +
         "</keyword>\n"
         "  </sequence>\n"
         "</section>\n"
         "</grammar>\n";
}

TEST_F(ServeLibrary, PlaygroundModelsKeepTheGrammarsUsedLast) {
  // The compilations' folders go here, which must be empty at the end.
  const fs::path temporary = folder_ / "tmp";
  fs::create_directories(temporary);
  // The compilations' temporary folders go under TMPDIR, which now points inside the test folder
  // so the emptiness check can see them. The process environment is changed until unsetenv below.
  setenv("TMPDIR", temporary.c_str(), 1);
  GrammarScratch scratch;
  PlaygroundModels models(&scratch, LoadOptions(), 2);
  Failure failure;
  std::shared_ptr<const Understander> tea, again, coffee, juice, tea_again;
  ASSERT_TRUE(models.get(grammar_with("tea"), &tea, &failure)) << failure_text(failure);
  ASSERT_TRUE(models.get(grammar_with("tea"), &again, &failure));
  EXPECT_EQ(again, tea);  // kept, not compiled again
  EXPECT_EQ(first_action(*tea, "hello a tea"), "greet");

  ASSERT_TRUE(models.get(grammar_with("coffee"), &coffee, &failure));
  ASSERT_TRUE(models.get(grammar_with("tea"), &again, &failure));
  // With room for 2, the order tea, coffee, tea leaves tea used last. Juice then pushes coffee
  // out, so size stays 2 and tea is the same pointer again.
  EXPECT_EQ(again, tea);  // used last: coffee goes first
  ASSERT_TRUE(models.get(grammar_with("juice"), &juice, &failure));
  EXPECT_EQ(models.size(), 2u);
  ASSERT_TRUE(models.get(grammar_with("tea"), &tea_again, &failure));
  EXPECT_EQ(tea_again, tea);
  std::shared_ptr<const Understander> coffee_again;
  ASSERT_TRUE(models.get(grammar_with("coffee"), &coffee_again, &failure));
  // coffee holds the old understander alive after it left the cache, so the new compilation is a
  // different pointer while the old one still answers.
  EXPECT_NE(coffee_again, coffee);                              // compiled again
  EXPECT_EQ(first_action(*coffee, "hello a coffee"), "greet");  // the old one still answers

  // A grammar the compiler refuses: its message and line, nothing kept.
  std::string refused = grammar_with("tea");
  refused.insert(refused.find("</grammar>"),
                 "<section id=\"1\" action_start=\"a\" start=\"b\" "
                 "action_end=\"c\" end=\"d\">\n</section>\n");
  std::shared_ptr<const Understander> none;
  EXPECT_FALSE(models.get(refused, &none, &failure));
  EXPECT_EQ(failure_text(failure), "ERREUR : bad value: 1");
  EXPECT_EQ(failure.line, 7);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(models.size(), 2u);
  // A refused compilation leaves no folder behind under TMPDIR.
  EXPECT_TRUE(fs::is_empty(temporary));
  unsetenv("TMPDIR");
}

}  // namespace
}  // namespace slu::internal
