// Transducers for tests, written in OpenFst's text format with numbers on
// both sides ("source dest ilabel olabel [weight]" lines, then "state
// [weight]" lines for final states). A program that includes this header
// links OpenFst.
#ifndef TESTS_COMMON_FST_TEXT_H
#define TESTS_COMMON_FST_TEXT_H

#include <sstream>
#include <string>

#include <fst/script/compile-impl.h>
#include <fst/vector-fst.h>
#include <gtest/gtest.h>

namespace test_support {

inline fst::StdVectorFst text_fst(const std::string &text) {
  std::istringstream in(text);
  const fst::FstCompiler<fst::StdArc> compiler(in, "test", nullptr, nullptr, nullptr, false, false,
                                               false, false, false);
  EXPECT_FALSE(compiler.Fst().Properties(fst::kError, false)) << text;
  return compiler.Fst();
}

}  // namespace test_support

#endif  // TESTS_COMMON_FST_TEXT_H
