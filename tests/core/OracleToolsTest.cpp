// The oracle-tool check the tests skip on: quiet on a developer's machine, a failure in CI.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace {

// Sets VELLUMOR_REQUIRE_TOOLS for one scope and puts the old value back.
class RequireTools {
 public:
  explicit RequireTools(const char* value) {
    if (const char* old = std::getenv(kName)) old_ = old;
    if (value)
      setenv(kName, value, 1);
    else
      unsetenv(kName);
  }
  ~RequireTools() {
    if (old_)
      setenv(kName, old_->c_str(), 1);
    else
      unsetenv(kName);
  }

 private:
  static constexpr const char* kName = "VELLUMOR_REQUIRE_TOOLS";
  std::optional<std::string> old_;
};

const char* const kMissing = "vellumor-no-such-oracle-tool";

TEST(OracleTools, MissingToolFailsTheTestWhenRequired) {
  RequireTools require("1");
  bool found = true;
  EXPECT_NONFATAL_FAILURE(found = testsupport::HaveTool(kMissing), "vellumor-no-such-oracle-tool is not installed");
  EXPECT_FALSE(found);
  // A tool that is there passes without a word.
  EXPECT_TRUE(testsupport::HaveTool("sh"));
}

TEST(OracleTools, MissingToolOnlySkipsWhenNotRequired) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "0"}) {
    RequireTools require(value);
    EXPECT_FALSE(testsupport::HaveTool(kMissing)) << (value ? value : "(unset)");
  }
}

}  // namespace
