// The editor's block store: files of any size cut into 19-line blocks and
// written back byte for byte.
#include "screens/management/editor_store.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/sandbox.h"

namespace {

std::string Lines(int n, const char* end = "\n") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "N" + std::to_string(i) + end;
  return s;
}

std::vector<int> BlockLines() {
  std::vector<int> v;
  for (const EditorBlock* b = Editor_FirstBlock(); b; b = b->next.get()) v.push_back(b->lines);
  return v;
}

class EditorStoreTest : public SandboxTest {
 protected:
  void TearDown() override {
    Editor_FreeBlocks();
    SandboxTest::TearDown();
  }
};

TEST_F(EditorStoreTest, RoundTrips) {
  struct Case {
    std::string in;
    std::vector<int> blocks;
    std::string saved;
  } cases[] = {
      {Lines(40), {19, 19, 2}, Lines(40)},
      {Lines(19), {19, 0}, Lines(19) + "\n"},
      {Lines(3) + "last", {4}, Lines(3) + "last\n"},
      {"", {0}, "\n"},
      {Lines(40, "\r\n"), {19, 19, 2}, Lines(40, "\r\n")},
      {std::string(300, 'x') + "\n", {1}, std::string(300, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    WriteFile("/local/p.nc", c.in);
    ASSERT_TRUE(Editor_LoadBlocks("/local/p.nc"));
    EXPECT_EQ(BlockLines(), c.blocks) << c.in.size();
    EXPECT_EQ(Editor_BlockCount(), static_cast<int>(c.blocks.size()));
    ASSERT_TRUE(Editor_SaveBlocks("/local/p.nc"));
    EXPECT_EQ(ReadText("/local/p.nc"), c.saved);
  }
}

TEST_F(EditorStoreTest, FindsTheBlockOfALineAndItsOffset) {
  WriteFile("/local/p.nc", Lines(40));
  ASSERT_TRUE(Editor_LoadBlocks("/local/p.nc"));
  int inFile = -1;
  const EditorBlock* b = Editor_FindBlockOfLine(20, &inFile);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Editor_BlockIndex(), 1);
  EXPECT_EQ(Editor_LinesBefore(), 19);
  EXPECT_EQ(inFile, 1);
  // Line 20 is the block's first line: the cursor lands on its line end.
  EXPECT_EQ(Editor_LineOffset(b->text, 20 - Editor_LinesBefore()), 3);
  EXPECT_EQ(Editor_LineOffset(b->text, 0), 0);
  EXPECT_EQ(Editor_LineOffset(b->text, 99), static_cast<int>(b->text.size()));
  Editor_FindBlockOfLine(41, &inFile);
  EXPECT_EQ(Editor_BlockIndex(), 2);
  EXPECT_EQ(inFile, 0);
  ASSERT_NE(Editor_GetBlock(2), nullptr);
  EXPECT_EQ(Editor_LinesBefore(), 38);
  EXPECT_EQ(Editor_GetBlock(3), nullptr);
}

TEST_F(EditorStoreTest, EditedAndEmptiedBlocksAreSaved) {
  WriteFile("/local/p.nc", Lines(40));
  ASSERT_TRUE(Editor_LoadBlocks("/local/p.nc"));
  Editor_SetBlockText(1, "", 0);         // whole block emptied in the widget
  Editor_SetBlockText(2, nullptr, 0);    // no text at all: nothing written
  ASSERT_TRUE(Editor_SaveBlocks("/local/p.nc"));
  EXPECT_EQ(ReadText("/local/p.nc"), Lines(19) + "\n");
}

TEST_F(EditorStoreTest, FailuresLeaveTheFileAlone) {
  EXPECT_FALSE(Editor_LoadBlocks("/local/missing.nc"));
  EXPECT_EQ(Editor_FirstBlock(), nullptr);
  WriteFile("/local/p.nc", Lines(5));
  EXPECT_FALSE(Editor_SaveBlocks("/local/p.nc"));  // an empty store never overwrites
  EXPECT_EQ(ReadText("/local/p.nc"), Lines(5));
  ASSERT_TRUE(Editor_LoadBlocks("/local/p.nc"));
  Editor_SetBlockText(0, "changed", 1);
  // A full disk: the save fails and the file keeps its lines (root too).
  {
    FileSizeLimit full(4);
    ASSERT_TRUE(full.Set());
    EXPECT_FALSE(Editor_SaveBlocks("/local/p.nc"));
  }
  EXPECT_EQ(ReadText("/local/p.nc"), Lines(5));
}

}  // namespace
