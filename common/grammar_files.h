// The names of the files that slu_compile and slu_make_model write under a
// prefix: each is the prefix followed at once by a suffix. The compiler
// writes them and the model builder (and the tools after it) find them by
// these names, so they are built here only.
#ifndef COMMON_GRAMMAR_FILES_H
#define COMMON_GRAMMAR_FILES_H

#include <string>

namespace slu::internal {

// ---- Written by the compiler -------------------------------------------------

inline constexpr char kWordTableSuffix[] = "_dico_word.txt";
inline constexpr char kActionTableSuffix[] = "_dico_action.txt";
inline constexpr char kEntrySuffix[] = "_section0.txt";
inline constexpr char kCleanSuffix[] = "_clean_tail.txt";
inline constexpr char kJokerSuffix[] = "_glouton.txt";
// Between the prefix and a section's id text or number.
inline constexpr char kSectionInfix[] = "_section";
inline constexpr char kExitSuffix[] = "_exit";
inline constexpr char kTextSuffix[] = ".txt";

// "<prefix>_section<id text>.txt": a section's transducer, named with the id
// text as the grammar writes it ("0" for the entry transducer). Another
// extension names another form of it (a drawing's ".svg").
inline std::string section_file_name(const std::string &prefix, const std::string &id_text,
                                     const char *extension = kTextSuffix) {
  return prefix + kSectionInfix + id_text + extension;
}

// "<prefix>_section<number>_exit.txt": a section's exit transducer, named
// with the number read from its id; extension as above.
inline std::string exit_file_name(const std::string &prefix, int number,
                                  const char *extension = kTextSuffix) {
  return prefix + kSectionInfix + std::to_string(number) + kExitSuffix + extension;
}

// ---- Written by the model builder ---------------------------------------------

inline constexpr char kModelSuffix[] = "_model.fst";
inline constexpr char kCleanModelSuffix[] = "_clean.fst";
inline constexpr char kStringsSuffix[] = "_strings.fst";

// "<prefix>_section<id text>_strings.fst": a section's strings model.
inline std::string strings_file_name(const std::string &prefix, const std::string &id_text) {
  return prefix + kSectionInfix + id_text + kStringsSuffix;
}

}  // namespace slu::internal

#endif  // COMMON_GRAMMAR_FILES_H
