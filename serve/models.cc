// The served models and the grammar texts that clients send.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include "make_model.h"
#include "serve.h"

namespace slu::internal {

namespace {

using Clock = std::chrono::steady_clock;

// Loads one model from the files under its prefix and stamps it with how long the load took, when
// it ended and its load count. On a loader error it returns null, with *failure copied from that
// error.
std::shared_ptr<const ServedModel> load_model(const ModelSource &source, const LoadOptions &options,
                                              int loads, Failure *failure) {
  // The duration comes from steady_clock, so a wall-clock change during the load can't skew
  // load_seconds. system_clock serves only for loaded_at.
  const Clock::time_point start = Clock::now();
  LoadError error;
  std::unique_ptr<Understander> understander =
      Understander::load(ModelFiles::from_prefix(source.prefix), options, &error);
  if (!understander) {
    *failure = Failure{error.message, error.detail};
    return nullptr;
  }
  auto model = std::make_shared<ServedModel>();
  model->name = source.name;
  model->prefix = source.prefix;
  model->understander = std::move(understander);
  model->load_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  model->loaded_at = std::chrono::system_clock::now();
  // ServedModels::load passes 1 here, and reload passes the previous count plus one.
  model->loads = loads;
  return model;
}

// A private folder under TMPDIR (else /tmp), removed with what it holds when
// the object goes.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
  // An empty path means make never succeeded, so there is nothing to remove. Removal errors are
  // dropped because a destructor has no failure to fill.
  ~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  bool make(Failure *failure) {
    const char *base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp rewrites the six X's in place, which is
    // why name must be a writable buffer.
    std::string name = std::string(base && *base ? base : "/tmp") + "/slu_serve_XXXXXX";
    if (mkdtemp(name.data()) == nullptr) return failed(failure, "can't write in:", name);
    // path_ is set only once mkdtemp succeeds, so a failed make leaves nothing for the destructor
    // to delete.
    path_ = name;
    return true;
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

bool write_text(const std::string &path, const std::string &text, Failure *failure) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // The check comes after close, so a failed open, write or flush all show up as the same stream
  // error.
  if (!out) return failed(failure, "can't write in:", path);
  return true;
}

// The folder's path left out of the failure's text: a client knows its
// grammar as grammar.xml.
void hide_folder(const std::string &folder, Failure *failure) {
  for (std::string *text : {&failure->message, &failure->detail}) {
    const std::string prefix = folder + "/";
    for (std::size_t at; (at = text->find(prefix)) != std::string::npos;)
      text->erase(at, prefix.size());
  }
}

}  // namespace

// ---- ServedModels ------------------------------------------------------------------

bool ServedModels::load(const std::vector<ModelSource> &sources, const LoadOptions &options,
                        Failure *failure) {
  // options_ is kept so that reload rebuilds each model with the same options.
  options_ = options;
  models_.clear();
  for (const ModelSource &source : sources) {
    std::shared_ptr<const ServedModel> model = load_model(source, options, 1, failure);
    // The first failing source stops the load, and the detail names that model. Models loaded
    // before it stay in models_.
    if (!model) {
      failure->detail += " (model " + source.name + ")";
      return false;
    }
    models_.push_back(std::move(model));
  }
  return true;
}

std::vector<std::string> ServedModels::reload() {
  // The lock only keeps reloads from overlapping each other. find and all never take it; they read
  // slots through atomic_load, so requests keep being served by the old model while the new one
  // loads.
  std::lock_guard<std::mutex> lock(reloading_);
  std::vector<std::string> log;
  for (std::shared_ptr<const ServedModel> &slot : models_) {
    const std::shared_ptr<const ServedModel> old = std::atomic_load(&slot);
    Failure failure;
    std::shared_ptr<const ServedModel> model =
        load_model(ModelSource{old->name, old->prefix}, options_, old->loads + 1, &failure);
    // A failed reload leaves the slot untouched and is only logged. The loop goes on with the next
    // model.
    if (!model) {
      log.push_back("slu_serve: model " + old->name +
                    " not reloaded, the previous load still serves: " + failure_text(failure));
      continue;
    }
    char ms[32];
    // Seconds become milliseconds with one decimal, e.g. 0.01234 s gives "12.3".
    std::snprintf(ms, sizeof ms, "%.1f", model->load_seconds * 1000);
    log.push_back("slu_serve: model " + old->name + " reloaded from " + old->prefix + " in " + ms +
                  " ms");
    // The swap is atomic, and readers that still hold the old shared_ptr keep that model alive
    // until they drop it.
    std::atomic_store(&slot, std::move(model));
  }
  return log;
}

std::shared_ptr<const ServedModel> ServedModels::find(std::string_view name) const {
  if (models_.empty()) return nullptr;
  // An empty name selects the first model in source order.
  if (name.empty()) return std::atomic_load(&models_.front());
  for (const std::shared_ptr<const ServedModel> &slot : models_) {
    std::shared_ptr<const ServedModel> model = std::atomic_load(&slot);
    if (model->name == name) return model;
  }
  return nullptr;
}

std::vector<std::shared_ptr<const ServedModel>> ServedModels::all() const {
  std::vector<std::shared_ptr<const ServedModel>> out;
  for (const std::shared_ptr<const ServedModel> &slot : models_)
    out.push_back(std::atomic_load(&slot));
  return out;
}

// ---- Grammar texts -------------------------------------------------------------------

std::string failure_text(const Failure &failure) {
  // A whole_line failure is used as it stands; any other gets the "ERREUR : " prefix. The trim
  // below removes the trailing blank an empty detail would leave.
  std::string text =
      failure.whole_line ? failure.message : "ERREUR : " + failure.message + " " + failure.detail;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

bool GrammarScratch::check(const std::string &grammar, const CheckSettings &options,
                           CheckReport *report, std::vector<Drawing> *drawings, Failure *failure) {
  // Only one check runs at a time per GrammarScratch. Its folder is removed on every return path
  // when folder goes out of scope.
  std::lock_guard<std::mutex> lock(busy_);
  ScratchFolder folder;
  if (!folder.make(failure)) return false;
  CheckSettings settings = options;
  settings.grammar = folder.path() + "/grammar.xml";
  // An empty draw_folder is passed when no drawings are wanted.
  settings.draw_folder = drawings ? folder.path() + "/drawings" : std::string();
  if (!write_text(settings.grammar, grammar, failure)) return false;
  if (!check_grammar(settings, report, failure)) {
    hide_folder(folder.path(), failure);
    return false;
  }
  // The report names the grammar as the client knows it, not by its scratch path.
  report->grammar = "grammar.xml";
  if (!drawings) return true;
  drawings->clear();
  std::error_code error;
  // The error_code form means a missing drawings folder ends the loop without throwing and is
  // reported just after it.
  for (const auto &entry : std::filesystem::directory_iterator(settings.draw_folder, error)) {
    // Only .svg files are returned; any other file in the folder is skipped.
    if (entry.path().extension() != ".svg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream svg;
    svg << in.rdbuf();
    drawings->push_back(Drawing{entry.path().filename().string(), svg.str()});
  }
  if (error) return failed(failure, "can't read:", "drawings");
  // By section number: section0, section1, section1_exit, ..., section10.
  auto key = [](const std::string &name) {
    // For "g_section1_exit", rest is "1_exit" and atol gives 1, so its key (1, "1_exit") sorts
    // after (1, "1") and before (10, "10"). A name without "_section" keys on its whole text,
    // which atol usually reads as 0.
    const std::size_t at = name.rfind("_section");
    const std::string rest = at == std::string::npos ? name : name.substr(at + 8);
    return std::make_pair(std::atol(rest.c_str()), rest);
  };
  // The numeric part is compared first, so section10 follows section2 rather than landing between
  // section1 and section2 as plain text order would put it.
  std::sort(drawings->begin(), drawings->end(),
            [&](const Drawing &a, const Drawing &b) { return key(a.name) < key(b.name); });
  return true;
}

bool GrammarScratch::compile(const std::string &grammar, const LoadOptions &options,
                             std::shared_ptr<const Understander> *understander, Failure *failure) {
  // This shares busy_ with check, so compiles and checks never overlap on one GrammarScratch.
  std::lock_guard<std::mutex> lock(busy_);
  ScratchFolder folder;
  if (!folder.make(failure)) return false;
  const std::string path = folder.path() + "/grammar.xml";
  const std::string prefix = folder.path() + "/grammar";
  if (!write_text(path, grammar, failure)) return false;
  WrittenModels written;
  if (!make_models_from_grammar(path, prefix, &written, failure)) {
    hide_folder(folder.path(), failure);
    return false;
  }
  // The models are read whole into memory: the folder may go.
  LoadError error;
  std::unique_ptr<Understander> loaded =
      Understander::load(ModelFiles::from_prefix(prefix), options, &error);
  if (!loaded) {
    *failure = Failure{error.message, error.detail};
    // The load error gets the same folder hiding as a compile error.
    hide_folder(folder.path(), failure);
    return false;
  }
  *understander = std::move(loaded);
  return true;
}

// ---- PlaygroundModels -------------------------------------------------------------------

bool PlaygroundModels::get(const std::string &grammar,
                           std::shared_ptr<const Understander> *understander, Failure *failure) {
  // The hash is only a quick first test. The full text is compared too, so two grammars with equal
  // hashes never share a model.
  const std::size_t hash = std::hash<std::string>()(grammar);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->hash != hash || it->grammar != grammar) continue;
      // Each hit moves to the front, keeping the list ordered from most to least recently used.
      entries_.splice(entries_.begin(), entries_, it);
      *understander = entries_.front().understander;
      return true;
    }
  }
  // Compiled outside the lock: the kept models serve meanwhile.
  std::shared_ptr<const Understander> compiled;
  // A failed compile is not cached, so the same grammar is compiled again on its next request.
  if (!scratch_->compile(grammar, options_, &compiled, failure)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Another request may have compiled the same grammar meanwhile.
  entries_.remove_if(
      [&](const Entry &entry) { return entry.hash == hash && entry.grammar == grammar; });
  // With capacity 3 and entries A, B, C, compiling D gives D, A, B, C, and then C is dropped.
  entries_.push_front(Entry{hash, grammar, compiled});
  while (entries_.size() > capacity_) entries_.pop_back();
  *understander = std::move(compiled);
  return true;
}

std::size_t PlaygroundModels::size() const {
  // The lock is needed because get may be changing the list on another thread.
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

}  // namespace slu::internal
