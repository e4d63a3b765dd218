// slu_understand's JSON lines: fields in order, the budget, errors, and
// bytes that are not UTF-8.
#include <string>

#include <gtest/gtest.h>

#include "json_output.h"

namespace {

TEST(Json, FieldsInOrderBudgetErrorsAndBytesThatAreNotUtf8) {
  slu::Understanding u;
  u.analyses.push_back({2.5, {{"action(1,\"a\tb\")", 2, {"w1", "w2"}}, {"x", 3, {}}}});
  u.analyses.push_back({1e7, {}});
  std::string out;
  slu::append_json_line(3, "w1 w2", u, &out);
  EXPECT_EQ(out,
            "{\"line\":3,\"text\":\"w1 w2\",\"analyses\":[{\"cost\":2.5,\"actions\":["
            "{\"action\":\"action(1,\\\"a\\tb\\\")\",\"words\":[\"w1\",\"w2\"]},"
            "{\"action\":\"x\",\"words\":[]}]},{\"cost\":10000000.0,\"actions\":[]}]}\n");
  u = slu::Understanding();
  u.budget_reached = true;
  u.asked = 1000;
  u.error = "e";
  out.clear();
  slu::append_json_line(4, "\xFF", u, &out);
  EXPECT_EQ(out,
            "{\"line\":4,\"text\":\"\xEF\xBF\xBD\",\"analyses\":[],\"budget_reached\":true,"
            "\"asked\":1000,\"error\":\"e\"}\n");
  out.clear();
  slu::append_json_error(5, "line longer than 1048576 bytes", &out);
  EXPECT_EQ(out, "{\"line\":5,\"analyses\":[],\"error\":\"line longer than 1048576 bytes\"}\n");
}

}  // namespace
