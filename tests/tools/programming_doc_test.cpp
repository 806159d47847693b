// docs/programming.md kept true: every coded message of the shipped message
// file (data/nand/msg1) has its row in the alarm table with its number, its
// text and its class, and every example program of the document runs
// through the built `parse_batch` on the shipped data with the result the
// line after it states ("Result: ends at X.. Y.. Z..." or "Result: alarm N
// on line L."). A stale document fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/batch_run.h"
#include "tests/support/sandbox.h"
#include "tools/run_report.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Doc() { return Test_ReadAll(CNC_SOURCE_DIR "/docs/programming.md"); }

struct Example {
  int line = 0;  // of the document, for messages
  std::string program;
  std::string result;  // the text after "Result: "
};

// Every ```gcode block and the first non-empty line after it.
std::vector<Example> Examples(const std::string& doc) {
  const std::vector<std::string> lines = Lines(doc);
  std::vector<Example> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "```gcode") continue;
    Example e;
    e.line = static_cast<int>(i + 1);
    size_t j = i + 1;
    for (; j < lines.size() && lines[j] != "```"; ++j) e.program += lines[j] + "\n";
    for (++j; j < lines.size() && lines[j].empty(); ++j) {
    }
    if (j < lines.size() && lines[j].rfind("Result: ", 0) == 0) e.result = lines[j].substr(8);
    found.push_back(e);
    i = j;
  }
  return found;
}

// What the report must say for a stated result; "" when the statement
// cannot be read.
struct Expectation {
  int exit = -1;
  std::string says;
};

Expectation Expect(const std::string& result) {
  std::smatch m;
  static const std::regex ends(R"(ends at X(-?[0-9.]+) Y(-?[0-9.]+) Z(-?[0-9.]+)\.)");
  static const std::regex alarm(R"(alarm ([0-9]+) on line ([0-9]+)\.)");
  if (std::regex_match(result, m, ends)) {
    char text[120];
    std::snprintf(text, sizeof text, "program position: X%.4f Y%.4f Z%.4f mm", std::stod(m[1]), std::stod(m[2]),
                  std::stod(m[3]));
    return {RUN_EXIT_END, text};
  }
  if (std::regex_match(result, m, alarm)) return {RUN_EXIT_ALARM, "alarm " + m[1].str() + ": "};
  return {};
}

TEST(ProgrammingDocTest, EveryMessageOfTheMessageFileHasItsAlarmRow) {
  const std::string doc = Doc();
  ASSERT_FALSE(doc.empty());
  static const std::regex row(R"re(^#1000 -t([0-9]) =([0-9]+) "(.*)"\s*$)re");
  int rows = 0;
  for (const std::string& line : Lines(Test_ReadAll(CNC_SOURCE_DIR "/data/nand/msg1"))) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    ++rows;
    const std::string cls = m[1] == "1" ? "stops" : m[1] == "0" ? "ignored" : "logged";
    const std::string wanted = "\n| " + m[2].str() + " | " + m[3].str() + " | " + cls + " | ";
    EXPECT_NE(doc.find(wanted), std::string::npos) << "no row" << wanted;
  }
  EXPECT_GT(rows, 50) << "the message file's coded rows were not found";
}

TEST(ProgrammingDocTest, EveryExampleRunsWithTheResultItStates) {
  const std::vector<Example> examples = Examples(Doc());
  ASSERT_GE(examples.size(), 5u);
  const std::string dir = Test_MakeTempDir();
  std::vector<std::pair<fs::path, std::string>> programs;
  for (size_t i = 0; i < examples.size(); ++i) programs.emplace_back(fs::path(dir) / std::to_string(i), examples[i].program);
  const std::vector<BatchRun> runs = Test_RunBatches(programs);
  for (size_t i = 0; i < examples.size(); ++i) {
    const Example& e = examples[i];
    SCOPED_TRACE("docs/programming.md line " + std::to_string(e.line));
    const BatchRun& o = runs[i];
    const Expectation want = Expect(e.result);
    ASSERT_NE(want.exit, -1) << "no readable \"Result:\" line after the example: \"" << e.result << "\"";
    ASSERT_TRUE(o.run.ended) << "parse_batch did not end";
    EXPECT_EQ(o.run.exit, want.exit) << o.report;
    EXPECT_NE(o.report.find(want.says), std::string::npos) << want.says << "\n" << o.report;
    if (want.exit == RUN_EXIT_ALARM) {
      // The report's alarm line: "alarm N: <text>, line L: <program line>".
      const size_t at = o.report.find(want.says);
      const std::string alarmLine = at == std::string::npos ? "" : o.report.substr(at, o.report.find('\n', at) - at);
      const std::string line = std::regex_replace(e.result, std::regex(R"(.* on line ([0-9]+)\.)"), "$1");
      EXPECT_NE(alarmLine.find(", line " + line + ": "), std::string::npos) << o.report;
    }
  }
  Test_RemoveTree(dir);
}

}  // namespace
