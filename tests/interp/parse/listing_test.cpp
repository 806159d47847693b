// Program listing: the five rows around the current line at the start, in
// the middle and at the end of a file, long lines, stale offsets, and whole
// copies while another thread rebuilds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "interp/parse/listing.h"
#include "tests/support/sandbox.h"

namespace {

using Rows = std::vector<std::string>;

class ListingTest : public SandboxTest {
 protected:
  void TearDown() override {
    if (file_ != nullptr) std::fclose(file_);
    SandboxTest::TearDown();
  }
  // Ten lines of 9 characters ("N5 G1 X50"), or of about 24 when long, so
  // that the 80 bytes read back hold eight whole lines, or three and a piece.
  void TenLines(bool finalLineEnd, bool longLines = false) {
    long_ = longLines;
    std::string text;
    for (int k = 0; k < 10; ++k) {
      offsets_.push_back(static_cast<int32_t>(text.size()));
      text += Line(k);
      if (k < 9 || finalLineEnd) text += "\n";
    }
    Open(text);
  }
  void Open(const std::string& text) {
    WriteFile("/prog.nc", text);
    file_ = std::fopen(Host("/prog.nc").c_str(), "r");
    ASSERT_NE(file_, nullptr);
  }
  std::string Line(int k) const {
    const std::string s = "N" + std::to_string(k) + " G1 X" + std::to_string(k) + "0";
    return long_ ? s + " Y5 (pass " + std::to_string(k) + ")" : s;
  }
  std::string R(int n, int k) const { return std::to_string(n) + ":" + Line(k); }

  Rows Build(int32_t offset, int32_t line, int32_t* row = nullptr) {
    GcProg_BuildListing(file_, offset, line);
    ListingLines lines;
    int32_t r = -1;
    GcProg_CopyListing(lines, r);
    if (row) *row = r;
    Rows out;
    for (const auto& l : lines) out.emplace_back(l.data());
    return out;
  }

  std::FILE* file_ = nullptr;
  std::vector<int32_t> offsets_;
  bool long_ = false;
};

TEST_F(ListingTest, RowsAroundTheCurrentLine) {
  TenLines(false);
  ASSERT_GT(offsets_[9], 80);
  struct Case {
    int index;     // current line of the file
    int32_t line;  // number shown for it
    Rows rows;
    int32_t row;
  };
  for (const Case& c : {
           Case{0, 0, {R(0, 0), R(1, 1), R(2, 2), R(3, 3), R(4, 4)}, 1},
           Case{1, 1, {R(0, 0), R(1, 1), R(2, 2), R(3, 3), R(4, 4)}, 2},
           // Two lines read before: the first read counts only while alone.
           Case{2, 2, {"0:", R(1, 1), R(2, 2), R(3, 3), R(4, 4)}, 3},
           Case{5, 5, {R(3, 3), R(4, 4), R(5, 5), R(6, 6), R(7, 7)}, 3},
           Case{8, 8, {R(6, 6), R(7, 7), R(8, 8), R(9, 9), ""}, 3},
           // The last line without a line end goes to the bottom.
           Case{9, 9, {R(5, 5), R(6, 6), R(7, 7), R(8, 8), R(9, 9)}, 5},
           Case{5, 105, {R(103, 3), R(104, 4), R(105, 5), R(106, 6), R(107, 7)}, 3},
       }) {
    SCOPED_TRACE(c.index);
    int32_t row = 0;
    EXPECT_EQ(Build(offsets_[static_cast<size_t>(c.index)], c.line, &row), c.rows);
    EXPECT_EQ(row, c.row);
  }
}

TEST_F(ListingTest, ThePieceReadFirstNeverShows) {
  TenLines(false, true);
  ASSERT_GT(offsets_[5], 80);
  int32_t row = 0;
  EXPECT_EQ(Build(offsets_[5], 5, &row), (Rows{R(3, 3), R(4, 4), R(5, 5), R(6, 6), R(7, 7)}));
  EXPECT_EQ(row, 3);
  // 80 bytes hold three whole lines and a piece above the last one.
  EXPECT_EQ(Build(offsets_[9], 9, &row), (Rows{"5:", R(6, 6), R(7, 7), R(8, 8), R(9, 9)}));
  EXPECT_EQ(row, 5);
}

TEST_F(ListingTest, LastLineWithLineEndStaysInTheMiddle) {
  TenLines(true);
  int32_t row = 0;
  EXPECT_EQ(Build(offsets_[9], 9, &row), (Rows{R(7, 7), R(8, 8), R(9, 9), "", ""}));
  EXPECT_EQ(row, 3);
}

TEST_F(ListingTest, ShortFilesEndingWithoutLineEnd) {
  Open("A\nB\nC");
  int32_t row = 0;
  EXPECT_EQ(Build(4, 2, &row), (Rows{"0:", "1:B", "2:C", "", ""}));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(Build(2, 1, &row), (Rows{"0:A", "1:B", "2:C", "", ""}));
  EXPECT_EQ(row, 2);
  std::fclose(file_);
  Open("ONLY");
  EXPECT_EQ(Build(0, 0, &row), (Rows{"0:ONLY", "", "", "", ""}));
  EXPECT_EQ(row, 1);
}

TEST_F(ListingTest, LongLineIsCutAndGoesOnInTheNextRow) {
  const std::string longLine(100, 'a');
  Open("G0\r\n" + longLine + "\nG1\n");
  int32_t row = 0;
  const Rows rows = Build(0, 0, &row);
  EXPECT_EQ(rows[0], "0:G0") << "cut at the line end";
  EXPECT_EQ(rows[1], "1:" + std::string(77, 'a')) << "79 characters";
  EXPECT_EQ(rows[2], "2:" + std::string(21, 'a'));
  EXPECT_EQ(rows[3], "3:G1");
  EXPECT_EQ(rows[4], "");
}

TEST_F(ListingTest, OffsetPastTheEndLeavesTheListingEmpty) {
  TenLines(false);
  Build(offsets_[5], 5);
  int32_t row = -1;
  EXPECT_EQ(Build(100000, 7, &row), (Rows{"", "", "", "", ""}));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(Build(0, 0, nullptr)[0], R(0, 0)) << "the file is still usable";
  GcProg_BuildListing(nullptr, 0, 0);
  ListingLines lines;
  GcProg_CopyListing(lines, row);
  EXPECT_EQ(row, 0);
  Build(0, 0);
  GcProg_ClearListing();
  GcProg_CopyListing(lines, row);
  EXPECT_EQ(row, 0);
  EXPECT_STREQ(lines[0].data(), "");
}

// The control loop rebuilds while the GUI copies: every copy is one whole
// listing, never rows of two.
TEST_F(ListingTest, CopiesAreWhole) {
  TenLines(false);
  const Rows first = Build(offsets_[0], 0);
  const Rows middle = Build(offsets_[5], 5);
  std::atomic<bool> done{false};
  std::thread builder([&] {
    for (int i = 0; i < 2000; ++i) GcProg_BuildListing(file_, offsets_[i % 2 == 0 ? 0 : 5], i % 2 == 0 ? 0 : 5);
    done = true;
  });
  int torn = 0;
  while (!done) {
    ListingLines lines;
    int32_t row = 0;
    GcProg_CopyListing(lines, row);
    Rows got;
    for (const auto& l : lines) got.emplace_back(l.data());
    if (!((got == first && row == 1) || (got == middle && row == 3))) ++torn;
  }
  builder.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
