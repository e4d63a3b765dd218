// Every program these tests start finds the OpenFst tools of FST_BIN_DIR
// first on its PATH.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

class FstToolsFirst : public ::testing::Environment {
 public:
  void SetUp() override {
    const char *old_path = std::getenv("PATH");
    const std::string path = std::string(FST_BIN_DIR) + ":" +
                             (old_path ? old_path : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
  }
};

::testing::Environment *const kFstToolsFirst =
    ::testing::AddGlobalTestEnvironment(new FstToolsFirst);

}  // namespace
