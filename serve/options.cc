/*
 * Turns the slu_serve command line into ServeSettings and finds the default folder of the
 * playground's files. read_serve_command_line resets the settings and declares each option on a
 * CLI11 app, binding most of them straight to fields of the settings. It hands parsing to
 * parse_gnu_options and then splits each --model argument into a name and a prefix with
 * model_source. It rejects an empty name or prefix and any name given twice. A help request
 * returns success before any model argument is looked at. playground_folder looks two levels above
 * the running executable and falls back to a relative path.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <CLI/CLI.hpp>

#include "gnu_options.h"
#include "serve.h"

namespace slu::internal {

namespace {

constexpr char kExample[] =
    "Example (models made with slu_make_model --grammar examples/<name>.xml -prefix "
    "out/<name>):\n"
    "  slu_serve --model out/pizzeria --model cafe=out/coffee_shop --port 8080 --playground\n";

// Splits at the first '='. "cafe=out/coffee_shop" gives the name cafe and the prefix
// out/coffee_shop. Without '=', "out/pizzeria" keeps the whole argument as the prefix and takes
// its filename, pizzeria, as the name. "out/pizzeria/" gives an empty name, and "=x" or "x=" gives
// an empty part; the caller refuses these.
ModelSource model_source(const std::string &arg) {
  ModelSource source;
  const std::size_t equals = arg.find('=');
  source.prefix = equals == std::string::npos ? arg : arg.substr(equals + 1);
  source.name = equals == std::string::npos ? std::filesystem::path(arg).filename().string()
                                            : arg.substr(0, equals);
  return source;
}

}  // namespace

bool read_serve_command_line(int argc, const char *const *argv, ServeSettings *settings,
                             Failure *failure) {
  *settings = ServeSettings();
  CLI::App app(
      "Serves understanding models over HTTP on the loopback address: POST /understand, "
      "POST /check, GET /models, GET /health; with --playground, the grammar "
      "author's page at /.",
      argc > 0 ? argv[0] : "slu_serve");
  app.footer(kExample);
  // The --model arguments are collected here rather than in settings->models, because each one
  // must still be split and checked after parsing.
  std::vector<std::string> models;
  // TakeAll keeps every repetition of --model in the order given, so the first one stays the
  // default model.
  app.add_option("--model", models,
                 "a model by the prefix given to slu_make_model, named NAME (default: the "
                 "prefix's last component); repeat for more, the first is the default")
      ->type_name("[NAME=]PREFIX")
      ->required()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--host", settings->host, "address to listen on (default 127.0.0.1)")
      ->type_name("ADDRESS");
  app.add_option("--port", settings->port, "port, 0 for any free one (default 8080)")
      ->type_name("N")
      ->transform(decimal_in(0, 65535));
  app.add_flag("--playground", settings->playground,
               "also serve the playground page at / and its /playground/ endpoints");
  app.add_option("--playground-dir", settings->playground_dir,
                 "the playground's files (default: share/slu/playground beside bin/)")
      ->type_name("DIR");
  app.add_option("--max-body", settings->max_body,
                 "the largest request body in bytes, 413 beyond (default 1048576)")
      ->type_name("BYTES")
      ->transform(decimal_in(1, long{1} << 30));
  app.add_option("--timeout", settings->timeout,
                 "seconds to read a request or write an answer (default 10)")
      ->type_name("SECONDS")
      ->transform(decimal_in(1, 3600));
  app.add_option("--threads", settings->threads,
                 "threads serving requests, one per open connection (default 16)")
      ->type_name("N")
      ->transform(decimal_in(1, 1024));
  app.add_flag("--normalize", settings->normalize,
               "load the models normalising their input (as slu_understand --normalize)");
  // With --help the parser sets settings->help and its text, and the models are then left
  // unchecked.
  if (!parse_gnu_options(app, argc, argv, &settings->help, &settings->help_text, failure))
    return false;
  if (settings->help) return true;
  // Holds the names seen so far. insert's second is false for a repeat, so "--model a/x --model
  // b/x" fails as two models named x.
  std::set<std::string> names;
  for (const std::string &arg : models) {
    ModelSource source = model_source(arg);
    if (source.name.empty() || source.prefix.empty())
      return failed(failure, "bad model, NAME=PREFIX expected:", arg);
    if (!names.insert(source.name).second) return failed(failure, "two models named", source.name);
    settings->models.push_back(std::move(source));
  }
  return true;
}

std::string playground_folder() {
  std::error_code error;
  // /proc/self/exe is the Linux link to the running binary. For /opt/slu/bin/slu_serve this gives
  // /opt/slu/share/slu/playground. If the link can't be read, a path relative to the working
  // directory is returned instead.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "share/slu/playground";
  return (program.parent_path().parent_path() / "share" / "slu" / "playground").string();
}

}  // namespace slu::internal
