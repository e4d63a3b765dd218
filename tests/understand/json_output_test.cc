// slu_understand's JSON lines: fields in order, the budget, errors, and
// texts written as nlohmann-json dumps them.
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json_output.h"

namespace {

using nlohmann::json;

// Builds one Understanding with a keyword action, a close action and an unknown action, then
// checks the exact line: the close action writes no sequence, keyword, content or slots, and the
// unknown one also drops section but keeps an empty name.
TEST(Json, FieldsInOrderBudgetErrorsAndBytesThatAreNotUtf8) {
  slu::Understanding u;
  slu::Action keyword;
  keyword.text = "action(1,\"a\tb\")";
  keyword.code = 2;
  keyword.words = {"w1", "w2", "vingt", "et", "un"};
  keyword.kind = slu::ActionKind::kKeyword;
  keyword.section = 1;
  keyword.sequence = 2;
  keyword.keyword = 0;
  keyword.name = "say";
  keyword.content = "w1 $room $number";
  slu::Slot room;
  room.name = "room";
  room.value = "k\"itchen";
  room.words = {"w2"};
  slu::Slot number;
  number.name = "number";
  number.is_number = true;
  number.number = 21;
  number.words = {"vingt", "et", "un"};
  // A copy of the number slot with its value reset stays a number slot, so its value is written as
  // null rather than left out.
  slu::Slot unread = number;
  unread.number.reset();
  keyword.slots = {room, number, unread};
  slu::Action close;
  close.text = "x";
  close.code = 3;
  close.kind = slu::ActionKind::kClose;
  close.section = 0;
  close.name = "close";
  slu::Action unknown;
  unknown.text = "42";
  unknown.code = 42;
  u.analyses.push_back({2.5, {keyword, close, unknown}});
  // A cost of 1e7 is expected as 10000000.0, so whole costs keep a decimal point; an analysis with
  // no actions writes an empty array.
  u.analyses.push_back({1e7, {}});
  std::string out;
  slu::internal::append_json_line(3, "w1 w2", u, &out);
  EXPECT_EQ(out,
            "{\"line\":3,\"text\":\"w1 w2\",\"analyses\":[{\"cost\":2.5,\"actions\":["
            "{\"action\":\"action(1,\\\"a\\tb\\\")\",\"words\":[\"w1\",\"w2\",\"vingt\",\"et\",\"un\"],"
            "\"code\":2,\"kind\":\"keyword\",\"section\":1,\"sequence\":2,\"keyword\":0,"
            "\"name\":\"say\",\"content\":\"w1 $room $number\",\"slots\":["
            "{\"name\":\"room\",\"value\":\"k\\\"itchen\",\"words\":[\"w2\"]},"
            "{\"name\":\"number\",\"value\":21,\"words\":[\"vingt\",\"et\",\"un\"]},"
            "{\"name\":\"number\",\"value\":null,\"words\":[\"vingt\",\"et\",\"un\"]}]},"
            "{\"action\":\"x\",\"words\":[],\"code\":3,\"kind\":\"close\",\"section\":0,"
            "\"name\":\"close\"},"
            "{\"action\":\"42\",\"words\":[],\"code\":42,\"kind\":\"unknown\",\"name\":\"\"}]},"
            "{\"cost\":10000000.0,\"actions\":[]}]}\n");
  // The default Understanding above wrote no budget_reached, asked or error fields; this fresh one
  // sets all three so each appears after analyses.
  u = slu::Understanding();
  u.budget_reached = true;
  u.asked = 1000;
  u.error = "e";
  out.clear();
  // The lone byte 0xFF is not UTF-8, so the text field holds the replacement character's three
  // bytes instead.
  slu::internal::append_json_line(4, "\xFF", u, &out);
  EXPECT_EQ(out,
            "{\"line\":4,\"text\":\"\xEF\xBF\xBD\",\"analyses\":[],\"budget_reached\":true,"
            "\"asked\":1000,\"error\":\"e\"}\n");
  out.clear();
  // An error line carries no text field, only the line number, empty analyses and the message.
  slu::internal::append_json_error(5, "line longer than 1048576 bytes", &out);
  EXPECT_EQ(out, "{\"line\":5,\"analyses\":[],\"error\":\"line longer than 1048576 bytes\"}\n");
}

// Every text as JSON: what nlohmann-json's dump writes (its replacement of
// what is not UTF-8 included), through each of the writer's paths.
TEST(Json, TextsAreWrittenAsNlohmannJsonDumpsThem) {
  // The NUL string's length of 13 keeps the NUL byte inside it.
  const std::string texts[] = {
      "",
      "plain words",
      "quote \" and backslash \\ and tab \t, newline \n, \b \f \r",
      "caf\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x8D\x95",
      "control \x01 \x1F del \x7F",
      "bad \xFF, cut \xE2\x82, overlong \xC0\xAF, surrogate \xED\xA0\x80, end \xF0\x9F",
      std::string("nul \0 inside", 13),
      std::string(100, 'a') + "\"" + std::string(100, 'b'),
  };
  for (const std::string &text : texts) {
    std::string out;
    slu::internal::append_json_error(1, text, &out);
    // ordered_json keeps the keys in insertion order; dump with -1 is compact, false keeps
    // non-ASCII bytes unescaped, and replace swaps invalid bytes.
    const std::string dumped = nlohmann::ordered_json{{"line", 1}, {"analyses", json::array()},
                                                      {"error", text}}
                                   .dump(-1, ' ', false, json::error_handler_t::replace);
    // Streaming the text names the failing case.
    EXPECT_EQ(out, dumped + "\n") << text;
  }
}

}  // namespace
