// The extension module slu._slu: the embedding library (slu/understand.h),
// the model builder (make_model.h) and the grammar checker (slu_check.h)
// as Python classes and functions. The package slu (slu/__init__.py)
// re-exports them and defines slu.Error, which every failure here raises.
//
// Texts that the library hands back (words, action texts, grammar paths)
// become str with each byte that is not UTF-8 read as U+FFFD, as the
// programs' JSON writes them.
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "failure.h"
#include "lint.h"
#include "make_model.h"
#include "slu/understand.h"
#include "slu_check.h"
#include "slu_compile.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

// ---- Errors ------------------------------------------------------------------

// A failure on its way to Python, where it becomes slu.Error.
struct ModuleError {
  // message and detail become the first two arguments of slu.Error; line becomes its third, as
  // None when it is not above 0 (see the translator in PYBIND11_MODULE).
  std::string message;
  std::string detail;
  int line = 0;  // the grammar line, 0: none
};

// Never returns: throws a ModuleError, which the exception translator registered in
// PYBIND11_MODULE turns into slu.Error.
[[noreturn]] void raise(const slu::internal::Failure &failure) {
  // A whole line, as the compiler writes it, without its "ERREUR: " frame
  // and line end, as slu_check reports it.
  if (failure.whole_line)
    throw ModuleError{slu::internal::compile_finding(failure).message, "", failure.line};
  // The compiler's detail may be the grammar line with its line end.
  std::string detail = failure.detail;
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
  // Only the detail is trimmed, e.g. "keyword foo\r\n" becomes "keyword foo"; the message and the
  // line go through as given.
  throw ModuleError{failure.message, std::move(detail), failure.line};
}

// ---- Texts and representations ---------------------------------------------------

py::str text(const std::string &bytes) {
  // The "replace" error handler puts U+FFFD in place of each byte sequence that is not UTF-8
  // instead of failing, so a null result comes only from another Python error, which
  // error_already_set raises as it stands.
  PyObject *decoded =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
  if (decoded == nullptr) throw py::error_already_set();
  // The new reference is taken over, so it is released exactly once, when the py::str goes.
  return py::reinterpret_steal<py::str>(decoded);
}

py::list texts(const std::vector<std::string> &list) {
  py::list out;
  for (const std::string &item : list) out.append(text(item));
  return out;
}

// A negative number stands for none and becomes None; 0 and above become int, e.g. a section of -1
// is None and a section of 0 is 0.
py::object number_or_none(int value) {
  if (value < 0) return py::none();
  return py::int_(value);
}

// "Name(field=repr, ...)", for the __repr__ of every class.
std::string representation(const char *name,
                           std::initializer_list<std::pair<const char *, py::object>> fields) {
  // Each value goes through Python's repr, so texts come out quoted: ("Slot", {{"name", "x"}})
  // gives "Slot(name='x')".
  std::string out = std::string(name) + "(";
  bool first = true;
  for (const auto &[key, value] : fields) {
    if (!first) out += ", ";
    first = false;
    out += std::string(key) + "=" + py::repr(value).cast<std::string>();
  }
  return out + ")";
}

// ---- Understanding ----------------------------------------------------------------

const char *kind_name(slu::ActionKind kind) {
  // These are the kind keys of the dicts and of Action.kind; kUnknown, and any value outside the
  // listed cases, reaches the "unknown" below.
  switch (kind) {
    case slu::ActionKind::kSectionStart: return "section_start";
    case slu::ActionKind::kSectionEnd: return "section_end";
    case slu::ActionKind::kSequence: return "sequence";
    case slu::ActionKind::kKeyword: return "keyword";
    case slu::ActionKind::kEndOfSequence: return "end_of_sequence";
    case slu::ActionKind::kEndOfSection: return "end_of_section";
    case slu::ActionKind::kClose: return "close";
    case slu::ActionKind::kUnknown: break;
  }
  return "unknown";
}

// The kinds whose "content" key action_dict writes; for every other kind the key is left out.
bool has_content(slu::ActionKind kind) {
  return kind == slu::ActionKind::kKeyword || kind == slu::ActionKind::kSectionStart ||
         kind == slu::ActionKind::kSectionEnd;
}

// A text slot always gives a str, even an empty one; a number slot gives an int, or None when it
// holds no number.
py::object slot_value(const slu::Slot &slot) {
  if (!slot.is_number) return text(slot.value);
  if (slot.number) return py::int_(*slot.number);
  return py::none();
}

py::dict slot_dict(const slu::Slot &slot) {
  return py::dict("name"_a = text(slot.name), "value"_a = slot_value(slot),
                  "words"_a = texts(slot.words));
}

// The fields of slu_understand's JSON object for an action: a number it has
// none of is left out, content only for the kinds that have one, slots only
// when there are some.
py::dict action_dict(const slu::Action &action) {
  // These four keys are written for every action; the keys below depend on the action's numbers,
  // kind and slots.
  py::dict out("action"_a = text(action.text), "words"_a = texts(action.words),
               "code"_a = action.code, "kind"_a = kind_name(action.kind));
  // Negative numbers mean the action has none, e.g. a keyword of -1 leaves "keyword" out.
  if (action.section >= 0) out["section"] = action.section;
  if (action.sequence >= 0) out["sequence"] = action.sequence;
  if (action.keyword >= 0) out["keyword"] = action.keyword;
  out["name"] = text(action.name);
  if (has_content(action.kind)) out["content"] = text(action.content);
  if (!action.slots.empty()) {
    py::list slots;
    for (const slu::Slot &slot : action.slots) slots.append(slot_dict(slot));
    out["slots"] = slots;
  }
  return out;
}

py::dict analysis_dict(const slu::Analysis &analysis) {
  py::list actions;
  for (const slu::Action &action : analysis.actions) actions.append(action_dict(action));
  return py::dict("cost"_a = analysis.cost, "actions"_a = actions);
}

py::dict understanding_dict(const slu::Understanding &understanding) {
  py::list analyses;
  for (const slu::Analysis &analysis : understanding.analyses) {
    analyses.append(analysis_dict(analysis));
  }
  py::dict out("analyses"_a = analyses);
  // "asked" is written only together with "budget_reached", and only when the budget was reached;
  // "error" only when it is not empty.
  if (understanding.budget_reached) {
    out["budget_reached"] = true;
    out["asked"] = understanding.asked;
  }
  if (!understanding.error.empty()) out["error"] = text(understanding.error);
  return out;
}

// A loaded understander, and what it was loaded from (for its repr).
struct Model {
  // Owns the loaded model; origin (a prefix, a model path or "<grammar text>") and normalize are
  // kept only for __repr__.
  std::unique_ptr<slu::Understander> understander;
  std::string origin;
  bool normalize = false;
};

std::shared_ptr<Model> load_model(const slu::ModelFiles &files, bool normalize,
                                  std::string origin) {
  slu::LoadOptions options;
  options.normalize = normalize;
  slu::LoadError error;
  std::unique_ptr<slu::Understander> understander;
  {
    // The GIL is released while loading, so other Python threads run meanwhile; nothing inside the
    // block touches a Python object.
    py::gil_scoped_release release;
    understander = slu::Understander::load(files, options, &error);
  }
  if (!understander) {
    slu::internal::Failure failure;
    failure.message = error.message;
    failure.detail = error.detail;
    raise(failure);
  }
  // A shared_ptr, because Understander is bound with std::shared_ptr<Model> as its holder.
  return std::make_shared<Model>(Model{std::move(understander), std::move(origin), normalize});
}

slu::Understanding understand(const Model &model, const py::object &input, int nbest,
                              const std::string &context) {
  // An nbest outside 1 to kMaxAnalyses raises ValueError before any work, e.g. nbest 0 gives
  // "nbest: 0 not in range 1 to ..." with the bound.
  if (nbest < 1 || nbest > slu::kMaxAnalyses) {
    throw py::value_error("nbest: " + std::to_string(nbest) + " not in range 1 to " +
                          std::to_string(slu::kMaxAnalyses));
  }
  slu::Request request;
  request.nbest = nbest;
  request.context = context;
  if (py::isinstance<py::str>(input)) {
    // The cast to std::string needs the GIL, so it is done before the release below.
    const std::string line = input.cast<std::string>();
    py::gil_scoped_release release;
    return model.understander->understand_line(line, request);
  }
  if (py::isinstance<py::bytes>(input)) {
    // bytes are refused with TypeError instead of being cast as a list of words.
    throw py::type_error("understand() takes a str or a list of str, not bytes");
  }
  // Any other object must cast to a list of str; the cast happens while the GIL is still held, and
  // when it fails it throws before any understanding is done.
  const auto words = input.cast<std::vector<std::string>>();
  py::gil_scoped_release release;
  return model.understander->understand(words, request);
}

// ---- From a grammar to a model ----------------------------------------------------

// The compiler, the model builder and the checker share files and signal
// handlers (the checker's private folder is one per process): one at a
// time.
std::mutex grammar_work;

// A private folder under TMPDIR (else /tmp), removed with its files when
// the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // An empty TMPDIR is treated like an unset one.
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/slu_python_XXXXXX";
    // mkdtemp() fills in the XXXXXX of pattern in place, so the string's own buffer is passed and
    // then holds the folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw ModuleError{"can't write in:", pattern, 0};
    }
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code error;
    // The error_code form of remove_all keeps the destructor from throwing; a folder that can't be
    // removed is left behind without a report.
    std::filesystem::remove_all(path_, error);
  }
  TemporaryFolder(const TemporaryFolder &) = delete;
  TemporaryFolder &operator=(const TemporaryFolder &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

std::shared_ptr<Model> build(const std::string &grammar, const std::string &prefix,
                             bool normalize) {
  slu::internal::Failure failure;
  bool built;
  {
    py::gil_scoped_release release;
    // The GIL is released before the mutex is taken, so a thread waiting for grammar_work doesn't
    // keep other Python threads from running.
    std::lock_guard<std::mutex> lock(grammar_work);
    slu::internal::WrittenModels written;
    // written is filled by the call but not used here: the models are loaded again from the prefix
    // below.
    built = slu::internal::make_models_from_grammar(grammar, prefix, &written, &failure);
  }
  // The failure is raised only once the block has closed and the GIL is held again.
  if (!built) raise(failure);
  return load_model(slu::ModelFiles::from_prefix(prefix), normalize, prefix);
}

std::shared_ptr<Model> compile(const std::string &grammar_text, bool normalize) {
  slu::internal::Failure failure;
  std::unique_ptr<slu::Understander> understander;
  slu::LoadError error;
  {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(grammar_work);
    // Declared after the lock, so the folder and its files are removed while grammar_work is still
    // held.
    TemporaryFolder folder;
    const std::string prefix = folder.path() + "/grammar";
    slu::internal::WrittenModels written;
    // The models are loaded before the folder goes.
    if (slu::internal::compiler::compile_grammar_text(grammar_text, prefix, &failure) &&
        slu::internal::make_models(prefix, &written, &failure)) {
      slu::LoadOptions options;
      options.normalize = normalize;
      understander = slu::Understander::load(slu::ModelFiles::from_prefix(prefix), options, &error);
      // A load failure is copied into failure, so that the single check after the block raises it
      // like the other failures.
      if (!understander) {
        failure.message = error.message;
        failure.detail = error.detail;
      }
    }
  }
  // understander is null whenever any of the three steps failed, and each of them has set failure
  // by then.
  if (!understander) raise(failure);
  // The prefix no longer exists once the folder has been removed, so the origin shown by __repr__
  // is a fixed label.
  return std::make_shared<Model>(Model{std::move(understander), "<grammar text>", normalize});
}

// ---- Checking -----------------------------------------------------------------------

py::object json_loads(const std::string &json) {
  // The JSON is first decoded with text(), so bytes that are not UTF-8 can't make json.loads fail;
  // the result is made of plain dicts, lists and numbers.
  return py::module_::import("json").attr("loads")(text(json));
}

// The GIL is released and grammar_work taken in the same order as in build() and compile(); the
// report is returned by value and handed to Python as a CheckReport.
slu::internal::CheckReport check(const std::string &grammar, bool all_overlaps) {
  slu::internal::CheckSettings settings;
  settings.grammar = grammar;
  settings.all_overlaps = all_overlaps;
  slu::internal::CheckReport report;
  slu::internal::Failure failure;
  bool checked;
  {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(grammar_work);
    checked = slu::internal::check_grammar(settings, &report, &failure);
  }
  if (!checked) raise(failure);
  return report;
}

// A read-only str property from a std::string member.
template <typename Class>
auto text_of(std::string Class::*member) {
  // A new str is decoded at every read of the property, with the same U+FFFD replacement as
  // text().
  return [member](const Class &object) { return text(object.*member); };
}

template <typename Class>
auto texts_of(std::vector<std::string> Class::*member) {
  return [member](const Class &object) { return texts(object.*member); };
}

void bind_understanding(py::module_ &m) {
  // The value property below is None for a number slot, whose value is read through number
  // instead.
  py::class_<slu::Slot>(m, "Slot",
                        "A list or number of a keyword, and what the utterance said for it.")
      .def_property_readonly("name", text_of(&slu::Slot::name))
      .def_readonly("is_number", &slu::Slot::is_number)
      .def_property_readonly("value",
                             [](const slu::Slot &slot) -> py::object {
                               return slot.is_number ? py::object(py::none())
                                                     : py::object(text(slot.value));
                             })
      .def_readonly("number", &slu::Slot::number)
      .def_property_readonly("words", texts_of(&slu::Slot::words))
      .def("to_dict", &slot_dict)
      .def("__repr__", [](const slu::Slot &slot) {
        // A number slot shows its number and a text slot its value, never both.
        if (slot.is_number) {
          return representation("Slot", {{"name", text(slot.name)},
                                         {"number", py::cast(slot.number)},
                                         {"words", texts(slot.words)}});
        }
        return representation(
            "Slot",
            {{"name", text(slot.name)}, {"value", text(slot.value)}, {"words", texts(slot.words)}});
      });

  py::class_<slu::Action>(m, "Action", "One action of an analysis and the words it stands for.")
      .def_property_readonly("text", text_of(&slu::Action::text))
      .def_readonly("code", &slu::Action::code)
      .def_property_readonly("words", texts_of(&slu::Action::words))
      .def_property_readonly("kind", [](const slu::Action &a) { return kind_name(a.kind); })
      .def_property_readonly("section",
                             [](const slu::Action &a) { return number_or_none(a.section); })
      .def_property_readonly("sequence",
                             [](const slu::Action &a) { return number_or_none(a.sequence); })
      .def_property_readonly("keyword",
                             [](const slu::Action &a) { return number_or_none(a.keyword); })
      .def_property_readonly("name", text_of(&slu::Action::name))
      .def_property_readonly("content", text_of(&slu::Action::content))
      .def_readonly("slots", &slu::Action::slots)
      .def("to_dict", &action_dict)
      .def("__repr__", [](const slu::Action &a) {
        // slots are shown only when the action has some, as in action_dict.
        if (a.slots.empty()) {
          return representation("Action", {{"kind", py::str(kind_name(a.kind))},
                                           {"name", text(a.name)},
                                           {"words", texts(a.words)}});
        }
        return representation("Action", {{"kind", py::str(kind_name(a.kind))},
                                         {"name", text(a.name)},
                                         {"words", texts(a.words)},
                                         {"slots", py::cast(a.slots)}});
      });

  py::class_<slu::Analysis>(m, "Analysis",
                            "One analysis: its cost (lower is better) and its actions.")
      .def_readonly("cost", &slu::Analysis::cost)
      .def_readonly("actions", &slu::Analysis::actions)
      .def("to_dict", &analysis_dict)
      .def("__repr__", [](const slu::Analysis &a) {
        return representation("Analysis",
                              {{"cost", py::float_(a.cost)}, {"actions", py::cast(a.actions)}});
      });

  py::class_<slu::Understanding>(m, "Understanding", "What one utterance was understood as.")
      .def_readonly("analyses", &slu::Understanding::analyses)
      .def_property_readonly("words", texts_of(&slu::Understanding::words))
      .def_readonly("asked", &slu::Understanding::asked)
      .def_readonly("budget_reached", &slu::Understanding::budget_reached)
      .def_property_readonly("error", text_of(&slu::Understanding::error))
      .def("to_dict", &understanding_dict)
      .def("__repr__", [](const slu::Understanding &u) {
        // An understanding with an error shows the error in place of budget_reached.
        if (!u.error.empty()) {
          return representation("Understanding", {{"analyses", py::cast(u.analyses)},
                                                  {"words", texts(u.words)},
                                                  {"error", text(u.error)}});
        }
        return representation("Understanding", {{"analyses", py::cast(u.analyses)},
                                                {"words", texts(u.words)},
                                                {"budget_reached", py::bool_(u.budget_reached)}});
      });

  // The holder matches the std::shared_ptr<Model> that load_model(), build() and compile() return.
  py::class_<Model, std::shared_ptr<Model>>(
      m, "Understander", "A loaded model; any number of threads may use it at once.")
      .def_static(
          "load",
          [](const std::string &prefix, bool normalize) {
            // The prefix stands for all the model files, and it is also kept as the origin.
            return load_model(slu::ModelFiles::from_prefix(prefix), normalize, prefix);
          },
          "prefix"_a, "normalize"_a = false)
      .def_static(
          "load_files",
          [](const std::string &word, const std::string &action, const std::string &model,
             const std::string &clean, bool normalize) {
            // The fields are given in ModelFiles' order (word, action, model, clean); the model
            // file's path becomes the origin.
            return load_model(slu::ModelFiles{word, action, model, clean}, normalize, model);
          },
          "word"_a, "action"_a, "model"_a, "clean"_a, "normalize"_a = false)
      .def("understand", &understand, "text"_a, "nbest"_a = 1, "context"_a = "")
      .def_property_readonly(
          "warnings", [](const Model &model) { return texts(model.understander->warnings()); })
      .def("__repr__", [](const Model &model) {
        return representation("Understander", {{"origin", text(model.origin)},
                                               {"normalize", py::bool_(model.normalize)}});
      });

  // build() writes the model files under prefix and then loads them; compile() does the same in a
  // private temporary folder that is removed before it returns.
  m.def("build", &build, "grammar"_a, "prefix"_a, "normalize"_a = false);
  m.def("compile", &compile, "grammar_text"_a, "normalize"_a = false);
}

void bind_check(py::module_ &m) {
  py::class_<slu::internal::Finding>(m, "Finding",
                                     "What the checker found on one line of the grammar.")
      .def_readonly("line", &slu::internal::Finding::line)
      .def_property_readonly(
          "severity",
          [](const slu::internal::Finding &f) { return slu::internal::severity_name(f.severity); })
      .def_property_readonly(
          "kind", [](const slu::internal::Finding &f) { return slu::internal::kind_key(f.kind); })
      .def_property_readonly("message", text_of(&slu::internal::Finding::message))
      .def_property_readonly("action", text_of(&slu::internal::Finding::action))
      .def_property_readonly("phrase", text_of(&slu::internal::Finding::phrase))
      .def_property_readonly("got", texts_of(&slu::internal::Finding::got))
      .def_property_readonly("rival", texts_of(&slu::internal::Finding::rival))
      .def_readonly("cost", &slu::internal::Finding::cost)
      .def_property_readonly(
          "form", [](const slu::internal::Finding &f) { return slu::internal::form_key(f.form); })
      .def_property_readonly("words", texts_of(&slu::internal::Finding::words))
      .def_property_readonly("other_words", texts_of(&slu::internal::Finding::other_words))
      .def_readonly("other_line", &slu::internal::Finding::other_line)
      .def_readonly("same_action", &slu::internal::Finding::same_action)
      .def_property_readonly("rule", text_of(&slu::internal::Finding::rule))
      .def("to_dict",
           [](const slu::internal::Finding &f) {
             // The dict is the checker's own JSON for the finding read back, so its keys and
             // values match what that JSON holds.
             return json_loads(slu::internal::json_finding(f));
           })
      .def("__repr__", [](const slu::internal::Finding &f) {
        return representation("Finding",
                              {{"line", py::int_(f.line)},
                               {"severity", py::str(slu::internal::severity_name(f.severity))},
                               {"kind", py::str(slu::internal::kind_key(f.kind))},
                               {"message", text(f.message)}});
      });

  py::class_<slu::internal::ActionPhrase>(m, "ActionPhrase",
                                          "An action of a section and its example phrase.")
      .def_readonly("line", &slu::internal::ActionPhrase::line)
      .def_property_readonly("action", text_of(&slu::internal::ActionPhrase::action))
      .def_property_readonly("phrase", text_of(&slu::internal::ActionPhrase::phrase))
      .def("__repr__", [](const slu::internal::ActionPhrase &p) {
        return representation(
            "ActionPhrase",
            {{"line", py::int_(p.line)}, {"action", text(p.action)}, {"phrase", text(p.phrase)}});
      });

  py::class_<slu::internal::SectionReport>(m, "SectionReport",
                                           "The findings and example phrases of a section.")
      .def_readonly("number", &slu::internal::SectionReport::number)
      .def_property_readonly("id", text_of(&slu::internal::SectionReport::id))
      .def_readonly("line", &slu::internal::SectionReport::line)
      .def_readonly("phrases", &slu::internal::SectionReport::phrases)
      .def_readonly("findings", &slu::internal::SectionReport::findings)
      .def("__repr__", [](const slu::internal::SectionReport &s) {
        return representation(
            "SectionReport",
            {{"id", text(s.id)}, {"line", py::int_(s.line)}, {"findings", py::cast(s.findings)}});
      });

  py::class_<slu::internal::CheckReport>(m, "CheckReport", "What slu_check reports of a grammar.")
      .def_property_readonly("grammar", text_of(&slu::internal::CheckReport::grammar))
      .def_readonly("findings", &slu::internal::CheckReport::findings)
      .def_readonly("sections", &slu::internal::CheckReport::sections)
      .def_readonly("actions", &slu::internal::CheckReport::actions)
      .def_readonly("errors", &slu::internal::CheckReport::errors)
      .def_readonly("warnings", &slu::internal::CheckReport::warnings)
      .def_readonly("notes", &slu::internal::CheckReport::notes)
      .def_readonly("same_action_overlaps", &slu::internal::CheckReport::same_action_overlaps)
      .def("status", &slu::internal::check_status, "strict"_a = false)
      .def(
          "to_json",
          [](const slu::internal::CheckReport &r, bool phrases, bool strict) {
            // Returns the report's JSON as a str; to_dict below reads the same JSON back into
            // dicts.
            return text(slu::internal::json_report(r, phrases, strict));
          },
          "phrases"_a = false, "strict"_a = false)
      .def(
          "to_dict",
          [](const slu::internal::CheckReport &r, bool phrases, bool strict) {
            return json_loads(slu::internal::json_report(r, phrases, strict));
          },
          "phrases"_a = false, "strict"_a = false)
      .def("__repr__", [](const slu::internal::CheckReport &r) {
        return representation("CheckReport", {{"grammar", text(r.grammar)},
                                              {"errors", py::int_(r.errors)},
                                              {"warnings", py::int_(r.warnings)},
                                              {"notes", py::int_(r.notes)},
                                              {"actions", py::int_(r.actions)}});
      });

  // The check is run under grammar_work, like build() and compile(), and its failures raise
  // slu.Error.
  m.def("check", &check, "grammar"_a, "all_overlaps"_a = false);
}

}  // namespace

PYBIND11_MODULE(_slu, m) {
  m.doc() = "Spoken language understanding with the SLU tool chain (see the package slu).";
  // The largest nbest that understand() accepts.
  m.attr("MAX_ANALYSES") = slu::kMaxAnalyses;
  // A failure becomes slu.Error(message, detail, line), defined by the
  // package, which has imported this module before any call can fail.
  py::register_exception_translator([](std::exception_ptr pointer) {
    // Only ModuleError is handled here; any other exception leaves this translator and goes on to
    // pybind11's other translators.
    try {
      if (pointer) std::rethrow_exception(pointer);
    } catch (const ModuleError &error) {
      // slu is looked up each time an error is raised, when the package has already been imported.
      const py::object type = py::module_::import("slu").attr("Error");
      const py::object line =
          error.line > 0 ? py::object(py::int_(error.line)) : py::object(py::none());
      const py::object exception = type(text(error.message), text(error.detail), line);
      // The exception instance, built with its message, detail and line, is set as the pending
      // Python error.
      PyErr_SetObject(type.ptr(), exception.ptr());
    }
  });
  // The classes of the understanding side are bound first, then those of the checker.
  bind_understanding(m);
  bind_check(m);
}
