// Helpers of the model builder's tests: the shared scratch folders, files
// and program runner, and transducers written in OpenFst's text format.
#ifndef TESTS_MODEL_MODEL_TEST_SUPPORT_H
#define TESTS_MODEL_MODEL_TEST_SUPPORT_H

#include <string>

#include <fst/vector-fst.h>
#include <gtest/gtest.h>

#include "fst_text.h"
#include "test_support.h"

namespace model_test {

using test_support::read_file;
using test_support::run_program;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::text_fst;
using test_support::write_file;

}  // namespace model_test

#endif  // TESTS_MODEL_MODEL_TEST_SUPPORT_H
