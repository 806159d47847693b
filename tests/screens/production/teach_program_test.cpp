// Teach files: decoding into groups, refusing damaged files without reading
// past them, saving whole files and the round trip.
#include <gtest/gtest.h>

#include <cstring>

#include "screens/production/teach.h"
#include "tests/screens/production/teach_test_steps.h"
#include "tests/support/sandbox.h"

namespace {

// Checks how teach file bytes become groups of steps and go back to bytes. Tests build bytes with
// the step helpers, put them in the sandbox, and compare the opened groups or the saved file with
// what they expect. The opened program and its header are global, so SetUp resets the program
// before a test and TearDown empties it before the sandbox goes away. A return value of 0 means
// success and 1 a refusal.
class TeachProgramTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    Teach_ResetProgram();
  }
  void TearDown() override {
    List1_Clear(&Teach_Program());
    SandboxTest::TearDown();
  }
  static std::vector<int> GroupKeys() {
    std::vector<int> keys;
    for (List1Node* g = Teach_Program().head; g; g = g->next) keys.push_back(g->list.key);
    return keys;
  }
};

TEST_F(TeachProgramTest, EmptyFileOpensAsOneEmptyGroupAndKeepsTheHeader) {
  Teach_SetHeader({0x12345602, {}});
  // Zero bytes are a valid file: there is no header to take, so the word set above must survive,
  // and the program gets one group with key 1 and no steps.
  WriteFile("/local/A.fin", "");
  ASSERT_EQ(Teach_OpenFile("/local/A.fin"), 0);
  EXPECT_EQ(GroupKeys(), std::vector<int>{1});
  EXPECT_EQ(List1_CountAll(&Teach_Program()), 0);
  EXPECT_EQ(Teach_Header().word, 0x12345602u);
  EXPECT_EQ(Teach_OpenFile("/local/missing.fin"), 1);
  EXPECT_EQ(Teach_OpenFile(""), 1);
}

// Each damaged file is refused; under ASan an over-read would stop the test.
TEST_F(TeachProgramTest, DamagedFilesAreRefusedWithoutReadingPastThem) {
  const TeachStep one = MakeStep(1, 1, 0);
  std::vector<uint8_t> sectionThree = FileBytes({one});
  sectionThree[0] = 3;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // A file with one step has 140 bytes, 12 of header and 128 of record. An offset of 13 needs 13 +
  // 128 = 141 bytes, one too many; 0xFFFFFFF0 + 128 wraps to 112 in 32 bits, so a sum kept in 32
  // bits would look in range.
  const Case cases[] = {
      {"header only", FileBytes({})},
      {"short header", std::vector<uint8_t>{2, 17, 0, 0, 12}},
      {"section count 3", sectionThree},
      {"first key 255", FileBytes({MakeStep(255, 1, 0)})},
      {"len1 promises two records", FileBytes({one}, 12, 256)},
      {"len1 below one record", FileBytes({one}, 12, 127)},
      {"len0 near 2^32", FileBytes({one}, 0xFFFFFFF0u)},
      {"len0 past the end", FileBytes({one}, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Exact-size copy, so ASan sees any read past the data.
    const std::vector<uint8_t> exact(c.bytes);
    LIST1 program{};
    TeachFileHeader header{};
    EXPECT_EQ(Teach_DecodeBytes(exact.data(), exact.size(), &program, &header), 1);
    List1_Clear(&program);
    WriteBytes("/local/D.fin", c.bytes);
    EXPECT_EQ(Teach_OpenFile("/local/D.fin"), 1);
  }
}

TEST_F(TeachProgramTest, KeysInARowFormGroups) {
  // A change of key starts a group, even for a key seen before: 1, 1, 2, 1 gives three groups, and
  // the last holds only step 4.
  WriteBytes("/local/G.fin", FileBytes({MakeStep(1, 1, 0), MakeStep(1, 2, 1), MakeStep(2, 3, 6), MakeStep(1, 4, 5)}));
  ASSERT_EQ(Teach_OpenFile("/local/G.fin"), 0);
  EXPECT_EQ(GroupKeys(), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(List_Count(List1_AsList(Teach_Program().head)), 2);
  EXPECT_EQ(Teach_MaxStep(List1_AsList(Teach_Program().head)), 2);
  EXPECT_EQ(Teach_MaxStep(List1_AsList(Teach_Program().tail)), 4);
}

// Loading and saving gives the same header word and records, drops what
// followed the last record and clears the reserved bits 20..31.
TEST_F(TeachProgramTest, LoadThenSaveRoundTrips) {
  TeachStep a = MakeStep(1, 7, 2, {{1012, 1.5f}, {1027, 300.0f}});
  TeachStep b = MakeStep(1, 4095, 6, {{1045, 500.0f}});
  // Fills the reserved bits: 0xAB lands in byte 3 of the word and 0xC in the high half of byte 2,
  // the two places cleared in the expected bytes below.
  b.word0 |= 0xABC00000u;
  b.reserved[1] = 9;  // bytes 5..7 are kept as read
  std::vector<uint8_t> bytes = FileBytes({a, b});
  bytes[1] = 23;  // header bytes 1..3 kept as read
  bytes[3] = 5;
  std::vector<uint8_t> withTail = bytes;
  withTail.insert(withTail.end(), {0xEE, 0xEE, 0xEE});
  WriteBytes("/local/R.fin", withTail);
  ASSERT_EQ(Teach_OpenFile("/local/R.fin"), 0);
  const TeachStep read = TeachStep_FromPayload(List1_AsList(Teach_Program().head)->tail->data);
  EXPECT_EQ(TeachStep_Number(read), 4095);
  EXPECT_EQ(TeachStep_Key(read), 1);
  ASSERT_EQ(Teach_SaveFile("/local/R.fin"), 0);
  std::vector<uint8_t> expected = bytes;
  expected[12 + 128 + 2] &= 0x0F;  // bits 20..23
  expected[12 + 128 + 3] = 0;      // bits 24..31
  EXPECT_EQ(ReadBytes("/local/R.fin"), expected);
  EXPECT_EQ(expected.size(), 12u + 128u * 2u);
}

TEST_F(TeachProgramTest, AProgramWithoutStepsIsNeverWritten) {
  const std::vector<uint8_t> bytes = FileBytes({MakeStep(1, 1, 0)});
  WriteBytes("/local/K.fin", bytes);
  ASSERT_EQ(Teach_OpenFile("/local/K.fin"), 0);
  // Empties the group but leaves it in the list, so the program still has a group while it has no
  // step to save.
  List_Clear(List1_AsList(Teach_Program().head));
  EXPECT_EQ(Teach_SaveFile("/local/K.fin"), 1);
  EXPECT_EQ(ReadBytes("/local/K.fin"), bytes);
  Teach_ResetProgram();
  EXPECT_EQ(Teach_SaveFile("/local/K.fin"), 1);
  EXPECT_EQ(ReadBytes("/local/K.fin"), bytes);
}

TEST_F(TeachProgramTest, ANewProgramHasItsHeaderWord) {
  AppendStep(Teach_Program(), MakeStep(1, 1, 0, {{1000, 2.0f}}));
  ASSERT_EQ(Teach_SaveFile("/local/N.fin"), 0);
  const std::vector<uint8_t> b = ReadBytes("/local/N.fin");
  ASSERT_EQ(b.size(), 140u);
  // Three little-endian words: 2 + 17 * 256, the records' offset 12, and 128 for one record.
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 12),
            (std::vector<uint8_t>{2, 17, 0, 0, 12, 0, 0, 0, 128, 0, 0, 0}));
}

}  // namespace
