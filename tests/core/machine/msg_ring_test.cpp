// Operator message ring: slot order, length limits, source column and kind.
#include <gtest/gtest.h>

#include <string>

#include "core/machine/msg_ring.h"
#include "interp/parse/lang_texts.h"
#include "ui/app_main.h"

namespace {

// Exercises the operator message ring through its global count and slots: a test starts from an
// empty ring, appends lines and reads them back directly or through a snapshot. SetUp supplies
// language text 61 and the clock hook, so that the source column of a line is predictable. The
// count keeps growing past the ring size, and a line's slot is the count before its append, modulo
// that size.
class MsgRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMsgCount = 0;
    gMsgRing = {};
    source61_ = std::string(70, 's');
    gLangTexts[61].text = source61_.data();
    App_SetClockText("2024/05/06 07:08:09");
    Msg_SetClockHook(App_CopyClockText);  // as start-up registers it
  }
  void TearDown() override { gLangTexts[61].text = nullptr; }

  // Needs at least one appended line: with a count of 0 there is no slot to name.
  static const MsgEntry& Newest() { return gMsgRing[static_cast<size_t>((gMsgCount - 1) % MSG_RING_SIZE)]; }

  // Owns the bytes gLangTexts[61].text points at, so TearDown clears that pointer before the
  // string goes.
  std::string source61_;
};

TEST_F(MsgRingTest, EightyFirstLineOverwritesSlotZero) {
  for (int i = 0; i < 81; ++i) Msg_Append(0, ("line " + std::to_string(i)).c_str());
  EXPECT_EQ(gMsgCount.load(), 81);
  EXPECT_STREQ(gMsgRing[0].text, "line 80");  // newest
  EXPECT_STREQ(gMsgRing[1].text, "line 1");   // oldest kept
  EXPECT_STREQ(gMsgRing[79].text, "line 79");
}

TEST_F(MsgRingTest, LengthLimits) {
  const std::string t117(117, 'a'), t118(118, 'b');
  Msg_Append(0, "");
  Msg_Append(0, nullptr);
  Msg_Append(0, t118.c_str());
  EXPECT_EQ(gMsgCount.load(), 0);
  Msg_Append(0, t117.c_str());
  EXPECT_EQ(gMsgCount.load(), 1);
  EXPECT_EQ(std::string(gMsgRing[0].text), t117);
}

TEST_F(MsgRingTest, SourceColumn) {
  Msg_Append(1, "timed");
  EXPECT_STREQ(Newest().source, "2024/05/06 07:08:09");
  Msg_Append(0, "untimed");
  EXPECT_EQ(std::string(Newest().source), std::string(59, 's'));  // 70 characters cut to 59
  gLangTexts[61].text = nullptr;
  Msg_Append(0, "no text 61");
  EXPECT_STREQ(Newest().source, "");
}

TEST_F(MsgRingTest, KindOfNewestLine) {
  Msg_SetLastKind(2);  // empty ring: nothing
  EXPECT_EQ(gMsgRing[0].kind, 0);
  Msg_Append(0, "first");
  Msg_SetLastKind(0x102);  // low byte
  EXPECT_EQ(gMsgRing[0].kind, 2);
  Msg_Append(0, std::string(118, 'x').c_str());  // dropped
  Msg_SetLastKind(1);
  EXPECT_EQ(gMsgRing[0].kind, 1);  // still the line before the dropped one
  Msg_Append(0, "second");
  EXPECT_EQ(gMsgRing[1].kind, 0);  // a new line starts ordinary
  Msg_AppendMarked(1, "alarm", 2);
  EXPECT_EQ(gMsgRing[2].kind, 2);

  std::array<MsgEntry, MSG_RING_SIZE> copy{};
  // The snapshot returns the total count, not the number of slots.
  EXPECT_EQ(Msg_Snapshot(copy), 3);
  EXPECT_STREQ(copy[1].text, "second");
}

}  // namespace
