// The ring of sent records: merging of repeats, wrap-around, the cursor and
// both retrace directions.
#include <gtest/gtest.h>

#include "core/motion/seg_batch.h"
#include "core/motion/seg_generate.h"
#include "core/motion/seg_history.h"
#include "planner/geometry.h"

namespace {

// Sends records through gSegBatch into the ring, checks entries, repeat counts and the cursor,
// then lets Stream_Retrace write stored records back into that same batch. All of it is global
// state, so each test starts from a cleared history, a zeroed cursor and an empty batch. The tests
// place readIndex and readRepeat by hand before they step or retrace, and readRepeat counts from 1
// there.
class SegHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Stream_ResetHistory();
    gSegHistory.readIndex = gSegHistory.readRepeat = 0;
    gSegBatch = SegBatch{};
  }
  // Sends records through the batch, 64 at most at a time, as the senders do.
  static void Send(const std::vector<CardSegment>& records, const std::vector<ArcEnd>& ends = {}) {
    // Runs across batches: 100 records are logged as 64 and then 36, so a run of repeats has to
    // merge over a batch boundary too. Records beyond the end of ends get a default ArcEnd.
    size_t i = 0;
    while (i < records.size()) {
      int32_t n = 0;
      for (; n < SEG_BATCH_SIZE && i < records.size(); ++n, ++i) {
        gSegBatch.records[static_cast<size_t>(n)] = records[i];
        gSegBatch.arcEnd[static_cast<size_t>(n)] = i < ends.size() ? ends[i] : ArcEnd{};
      }
      Stream_LogSent(n);
    }
  }
  static CardSegment LineRec(uint32_t total) {
    CardSegment r;
    r.kind = CSEG_KIND_LINE | CSEG_KIND_FEED;
    r.flags = 0x0A;
    r.total = r.counts[0] = total;
    r.slotMap = 0x4688;
    return r;
  }
};

TEST_F(SegHistoryTest, RepeatsMergeIntoOneEntryReservedBytesIgnored) {
  std::vector<CardSegment> same(100, LineRec(7));
  // If reserved were compared, this record would split the run into three entries of 50, 1 and 49.
  same[50].reserved = 0xBEEF;
  Send(same);
  EXPECT_EQ(gSegHistory.entryCount, 1);
  EXPECT_EQ(gSegHistory.entries[0].repeat, 100u);
  Send({LineRec(8)});
  EXPECT_EQ(gSegHistory.entryCount, 2);
  Stream_LogIdle(3);
  EXPECT_EQ(gSegHistory.entryCount, 3);
  EXPECT_EQ(gSegHistory.entries[2].repeat, 3u);
  EXPECT_EQ(gSegHistory.entries[2].record.flags, CSEG_FLAG_NO_MOTION);
}

TEST_F(SegHistoryTest, TheOldestEntryIsOverwrittenPast2048) {
  std::vector<CardSegment> alternating;
  // Neighbours differ, so nothing merges and each record takes its own slot. The 2049 records fill
  // slots 0 to 2048, which brings nextFree back to 0 while only 2048 entries count: one slot stays
  // free between newest and oldest.
  for (int i = 0; i < 2049; ++i) alternating.push_back(LineRec(i % 2 == 0 ? 1 : 2));
  Send(alternating);
  EXPECT_EQ(gSegHistory.entryCount, 2048);
  EXPECT_EQ(gSegHistory.nextFree, 0);  // wrapped once
  EXPECT_EQ(gSegHistory.oldest, 1) << "successor of nextFree";
  // Starting with a 2 avoids a merge with the stored 1. Two more slots are used, so nextFree moves
  // to 2 and oldest to 3.
  Send({LineRec(2), LineRec(1)});  // the last was a 1
  EXPECT_EQ(gSegHistory.entryCount, 2048);
  EXPECT_EQ(gSegHistory.oldest, 3);
}

TEST_F(SegHistoryTest, CursorStepsThroughRepeats) {
  Send(std::vector<CardSegment>(3, LineRec(1)));
  Send({LineRec(2)});
  gSegHistory.readIndex = 0;
  gSegHistory.readRepeat = 1;
  // The first argument is the number of single records to step, the second is 1 for forward. Two
  // steps from repeat 1 reach repeat 3, still inside entry 0.
  Stream_HistoryCursor(2, 1);
  EXPECT_EQ(gSegHistory.readIndex, 0);
  EXPECT_EQ(gSegHistory.readRepeat, 3);
  Stream_HistoryCursor(1, 1);
  EXPECT_EQ(gSegHistory.readIndex, 1);
  EXPECT_EQ(gSegHistory.readRepeat, 1);
  // Stepping back into an entry lands on its last repeat, not its first.
  Stream_HistoryCursor(1, 0);
  EXPECT_EQ(gSegHistory.readIndex, 0);
  EXPECT_EQ(gSegHistory.readRepeat, 3);
}

TEST_F(SegHistoryTest, BackwardRetraceRunsAnArcFromItsStoredEndTheOtherWay) {
  CardSegment arc;
  arc.kind = CSEG_KIND_FEED;  // counter-clockwise, start quadrant 0;
  arc.flags = 0x0A | CSEG_FLAG_NODE_START;  // companion slots 2 and 4 positive
  arc.counts[0] = 1000;
  arc.counts[4] = 0;
  arc.control = CSEG_CTRL_ON_AXIS | CSEG_CTRL_ARC_DOMINANT;
  arc.total = 1414;
  Send({LineRec(5), arc}, {ArcEnd{}, ArcEnd{-3, 1000, 17}});
  // One past the newest entry, so the first step back yields the arc.
  gSegHistory.readIndex = gSegHistory.nextFree;
  gSegHistory.readRepeat = 1;

  int32_t fillers = -1;
  ASSERT_EQ(Stream_Retrace(1, &fillers, 0, 0), 1);
  // Two records are replayed and the other 62 of the 64 places are filled.
  EXPECT_EQ(fillers, 62);
  const CardSegment& r = gSegBatch.records[0];
  EXPECT_EQ(CardSeg_ArcX(r), -3);
  EXPECT_EQ(CardSeg_ArcY(r), 1000);
  EXPECT_EQ(r.arcError, 17);
  EXPECT_EQ(r.kind & CSEG_KIND_FEED, 0) << "now clockwise";
  EXPECT_EQ((r.kind & CSEG_KIND_QUADRANT_MASK) >> CSEG_KIND_QUADRANT_SHIFT, Geo_Quadrant(-3, 1000, ARC_CW, 0));
  EXPECT_EQ(r.control & CSEG_CTRL_ON_AXIS, 0) << "(-3, 1000) lies on no axis";
  // Within mask 0x0E the sent value 0x0A becomes 0x04.
  EXPECT_EQ(r.flags & 0x0E, 0x04) << "companion directions inverted";
  EXPECT_EQ(r.flags & CSEG_FLAG_NODE_START, 0);
  // The line before it comes second, every direction bit inverted.
  const CardSegment& l = gSegBatch.records[1];
  EXPECT_EQ(l.total, 5u);
  // All four bits flip here: 0x0A becomes 0x05.
  EXPECT_EQ(l.flags & CSEG_FLAG_DIR_MASK, 0x05);
  // This direction bit is kept in kind, outside the flags mask. LineRec leaves it clear, so
  // inverting sets it.
  EXPECT_EQ(l.kind & CSEG_KIND_SLOT4_POSITIVE, CSEG_KIND_SLOT4_POSITIVE);
  EXPECT_EQ(Stream_Retrace(1, &fillers, 0, 0), 0) << "nothing before the oldest";
}

TEST_F(SegHistoryTest, ForwardRetraceFillsTheBatchAndKeepsNodeStartsFromTheStopPoint) {
  std::vector<CardSegment> recs;
  for (uint32_t i = 1; i <= 10; ++i) {
    CardSegment r = LineRec(i);
    r.flags |= CSEG_FLAG_NODE_START;
    if (i == 4) r.flags |= CSEG_FLAG_WINDOW_BREAK;
    // Replaces the whole line record, so the chain ends as a real run does, with an end record
    // that has no motion.
    if (i == 10) r = CardSegment{0, CSEG_FLAG_NO_MOTION | CSEG_FLAG_NODE_START, CSEG_CTRL_END};
    recs.push_back(r);
  }
  Send(recs);
  gSegHistory.readIndex = 0;
  gSegHistory.readRepeat = 1;
  int32_t fillers = -1;
  // With 5 as the stop point, records 0 to 4 lose their node start and records 5 to 9 keep it.
  ASSERT_EQ(Stream_Retrace(0, &fillers, 5, 1), 1);
  EXPECT_EQ(fillers, 54);
  EXPECT_EQ(gSegBatch.count, SEG_BATCH_SIZE);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((gSegBatch.records[i].flags & CSEG_FLAG_NODE_START) != 0, i >= 5);
  }
  // The window break of the fourth record is not replayed as such; the record turns into one
  // without motion.
  EXPECT_EQ(gSegBatch.records[3].flags & (CSEG_FLAG_WINDOW_BREAK | CSEG_FLAG_NO_MOTION), CSEG_FLAG_NO_MOTION);
  EXPECT_EQ(gSegBatch.records[9].control & CSEG_CTRL_END, 0) << "a retrace never ends the program";
  for (int i = 10; i < SEG_BATCH_SIZE; ++i) {
    EXPECT_EQ(gSegBatch.records[i].flags, CSEG_FLAG_NO_MOTION);
    EXPECT_EQ(gSegBatch.records[i].total, 0u);
  }
  EXPECT_EQ(Stream_Retrace(0, &fillers, 0, 0), 0) << "the cursor has reached nextFree";
}

}  // namespace
