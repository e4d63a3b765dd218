// slu_serve: the understanding models and slu_check behind an HTTP service,
// and the grammar author's playground.
//
// The pieces:
//   - read_serve_command_line(): the options;
//   - ServedModels: the models loaded at start, each held by a shared
//     pointer that a reload swaps atomically, so that a request keeps the
//     model it started with and a model that fails to load again leaves the
//     old one serving;
//   - GrammarScratch: grammar texts sent by clients, checked or compiled
//     one at a time in private temporary folders;
//   - PlaygroundModels: the models compiled from the playground's grammar
//     texts, the last few kept (least recently used goes first);
//   - the replies: each endpoint as a function from the request's body to
//     a status and a JSON body, which the HTTP server (run_server()) calls
//     and tests may call directly.
// Every error comes back as a value; only main ends the process.
#ifndef SERVE_SERVE_H
#define SERVE_SERVE_H

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "slu/understand.h"
#include "slu_check.h"

namespace slu::internal {

// ---- Command line ----------------------------------------------------------------

struct ModelSource {
  std::string name;  // NAME of NAME=PREFIX, else the prefix's last component
  std::string prefix;
};

struct ServeSettings {
  std::vector<ModelSource> models;  // the first is the default
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  bool playground = false;
  std::string playground_dir;  // empty: beside the program (playground_folder())
  std::size_t max_body = std::size_t{1} << 20;
  int timeout = 10;  // seconds to read a request or write an answer
  int threads = 16;  // each keep-alive connection holds one while open
  bool normalize = false;
  bool help = false;  // print help_text and end with success
  std::string help_text;
};

// Reads the command line (CLI11). Returns false with the parser's complaint
// and "(see --help)", or "two models named" and the name.
bool read_serve_command_line(int argc, const char *const *argv, ServeSettings *settings,
                             Failure *failure);

// The playground's static files when --playground-dir is not given:
// share/slu/playground beside the program's bin folder (in the build tree
// and once installed).
std::string playground_folder();

// ---- The served models -----------------------------------------------------------

struct ServedModel {
  std::string name;
  std::string prefix;
  std::shared_ptr<const Understander> understander;
  double load_seconds = 0;
  std::chrono::system_clock::time_point loaded_at;
  int loads = 1;  // 1 after the start, one more per successful reload
};

class ServedModels {
 public:
  // Loads every model; false with the first failure (its name in the
  // detail). Called once, before any request.
  bool load(const std::vector<ModelSource> &sources, const LoadOptions &options, Failure *failure);

  // Loads every model again, each swapped in as soon as it is loaded; a
  // model that fails to load keeps its old load. Returns one log line per
  // model: "slu_serve: model <name> reloaded from <prefix> in <t> ms", or
  // "slu_serve: model <name> not reloaded, the previous load still serves:
  // ERREUR : <message> <detail>". One reload at a time.
  std::vector<std::string> reload();

  // The model of that name (empty: the default one); null when none has it.
  // The caller shares ownership: the model stays alive while it is held.
  std::shared_ptr<const ServedModel> find(std::string_view name) const;

  // Every model, in command line order.
  std::vector<std::shared_ptr<const ServedModel>> all() const;

 private:
  // Each element is read and written with std::atomic_load/atomic_store;
  // the vector itself does not change after load().
  std::vector<std::shared_ptr<const ServedModel>> models_;
  LoadOptions options_;
  std::mutex reloading_;
};

// ---- Grammar texts ---------------------------------------------------------------

struct Drawing {
  std::string name;  // the SVG file's name, e.g. grammar_section1.svg
  std::string svg;
};

// The compiler and slu_check keep process-wide state (check_grammar()'s
// private folder and its signal handlers): one grammar at a time goes
// through them, in a folder of its own under TMPDIR removed afterwards.
class GrammarScratch {
 public:
  // Checks the grammar text as the file grammar.xml. With drawings, also
  // draws its transducers into *drawings (by name). False with
  // check_grammar()'s failure, its temporary paths left out.
  bool check(const std::string &grammar, const CheckSettings &options, CheckReport *report,
             std::vector<Drawing> *drawings, Failure *failure);

  // Compiles the grammar text and loads its models. False with the
  // compiler's failure (its line in failure->line) or the load's.
  bool compile(const std::string &grammar, const LoadOptions &options,
               std::shared_ptr<const Understander> *understander, Failure *failure);

 private:
  std::mutex busy_;
};

// The one-line text of a failure, as the programs write it without its
// line end.
std::string failure_text(const Failure &failure);

// The models of the playground's grammars, by grammar text: the `capacity`
// most recently used.
class PlaygroundModels {
 public:
  PlaygroundModels(GrammarScratch *scratch, const LoadOptions &options, std::size_t capacity = 8)
      : scratch_(scratch), options_(options), capacity_(capacity) {}

  // The grammar's model, compiled now unless kept. False with the
  // compiler's failure.
  bool get(const std::string &grammar, std::shared_ptr<const Understander> *understander,
           Failure *failure);
  std::size_t size() const;

 private:
  struct Entry {
    std::size_t hash;
    std::string grammar;
    std::shared_ptr<const Understander> understander;
  };
  GrammarScratch *scratch_;
  LoadOptions options_;  // as the served models are loaded
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
};

// ---- Replies -------------------------------------------------------------------

struct Reply {
  int status = 200;
  std::string body;  // one JSON object and a line end
};

// {"error":<message>} with that status.
Reply error_reply(int status, const std::string &message);

// POST /understand: {"text":..., "nbest":n, "context":..., "model":...}; the
// object slu_understand writes for that text as line 1.
Reply understand_reply(const ServedModels &models, std::string_view body);
// GET /models.
Reply models_reply(const ServedModels &models);
// GET /health.
Reply health_reply(const ServedModels &models);
// POST /check: the grammar text itself, or (json) {"grammar":..., "phrases":b,
// "strict":b, "all_overlaps":b}; slu_check --json's object.
Reply check_reply(GrammarScratch *scratch, std::string_view body, bool json);

// The playground's endpoints, each a JSON object with "grammar":
// POST /playground/understand: and text, nbest, context, as /understand;
// POST /playground/check: the check's object, with "drawings":b its
//   drawings too, as "drawings":[{"name":..., "svg":...}];
// POST /playground/expect: and "expectations" (lines as slu_understand
//   --expect reads them), "exact":b; {"passed":n, "failed":m,
//   "failures":[{"line":n, "report":...}]}.
// A grammar that does not compile: 422 with {"error":..., "line":n}.
Reply playground_understand_reply(PlaygroundModels *models, std::string_view body);
Reply playground_check_reply(GrammarScratch *scratch, std::string_view body);
Reply playground_expect_reply(PlaygroundModels *models, std::string_view body);

// ---- The server -------------------------------------------------------------------

// Loads the models, listens, prints "http://<host>:<port>/" on stdout, and
// serves until SIGINT or SIGTERM; SIGHUP reloads the models (the log on
// stderr). Returns false with a load failure, "can't listen on:" and the
// address, or "can't read:" and the playground's folder.
bool run_server(const ServeSettings &settings, Failure *failure);

}  // namespace slu::internal

#endif  // SERVE_SERVE_H
