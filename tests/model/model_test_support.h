// Helpers of the model builder's tests: the shared scratch folders, files
// and program runner, and transducers written in OpenFst's text format.
#ifndef TESTS_MODEL_MODEL_TEST_SUPPORT_H
#define TESTS_MODEL_MODEL_TEST_SUPPORT_H

#include <string>

#include <fst/vector-fst.h>
#include <gtest/gtest.h>

#include "compiler_files.h"
#include "test_support.h"

namespace model_test {

using test_support::read_file;
using test_support::run_program;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::write_file;

// A transducer written in OpenFst's text format with numbers on both sides.
inline fst::StdVectorFst text_fst(const std::string &text) {
  fst::StdVectorFst result;
  slu::Failure failure;
  EXPECT_TRUE(slu::compile_text_fst(text, "test", nullptr, nullptr, &result, &failure))
      << failure.detail;
  return result;
}

}  // namespace model_test

#endif  // TESTS_MODEL_MODEL_TEST_SUPPORT_H
