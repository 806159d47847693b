// A run's end line, its pieces and the idle run state come only once the
// card has made the run's motion. The road of the machine scenario whose end
// line once seemed to come first: a run over the +X soft limit stops on it
// with alarm 203, the operator's reset, then "G91 G1 X-5" back from the
// limit, fifty times over, in virtual time on the lockstep rig. The card
// is looked at the very moment the end line is appended (the message ring's
// clock hook runs on the appending thread) and at every control tick for the
// pieces and the run state.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/card_segment.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/sim_card.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_rig.h"

namespace {

constexpr const char* kOver = "/mnt/nand1-1/over.nc";
constexpr const char* kBack = "/mnt/nand1-1/back.nc";
constexpr const char* kOverText =
    "G91 G1 X99999 F6000\n"
    "G90\n"
    "M30\n";
constexpr const char* kBackText =
    "G91 G1 X-5 F3000\n"
    "G90\n"
    "M30\n";
constexpr int32_t kPulsesPerMm = 1000;          // params.txt: X, Y and Z
constexpr int32_t kLimitXPlus = 300 * kPulsesPerMm;  // params.txt 166
constexpr int kRounds = 50;

// What the card holds at one moment: X, and whether a motion record waits
// in its FIFO.
struct CardLook {
  int32_t x = 0;
  bool motionQueued = false;
};

CardLook LookAtCard() {
  CardLook look;
  SimCard_Update([&](SimCardState& s) {
    look.x = Sim_Position(s, 0);
    for (int i = 0; i < s.fifoCount; ++i) {
      CardSegment r;
      static_assert(sizeof r == MOTION_RECORD_SIZE);
      std::memcpy(&r, s.fifo[static_cast<size_t>((s.fifoHead + i) % SIM_FIFO_CAPACITY)].data(), sizeof r);
      look.motionQueued = look.motionQueued || CardSeg_IsMotion(r);
    }
  });
  return look;
}

// Looks taken when a timed line is appended, by the ring count the line is
// given (the hook runs just before it is stored).
std::mutex gLooksMutex;
std::vector<std::pair<int, CardLook>> gLineLooks;

void LookAtLine(char (&out)[CLOCK_TEXT_SIZE]) {
  Fmt_CopyTo(out, sizeof out, "00:00:00");
  const CardLook look = LookAtCard();
  std::lock_guard lock(gLooksMutex);
  gLineLooks.emplace_back(gMsgCount.load(), look);
}

// The first control tick that shows the back run's pieces counted and the
// one that shows it idle, with the card as it stood then.
struct TickWatch {
  std::mutex mutex;
  bool armed = false;
  double piecesBefore = 0;
  bool piecesSeen = false, idleSeen = false;
  CardLook atPieces, atIdle;
  void Tick() {
    std::lock_guard lock(mutex);
    if (!armed) return;
    if (!piecesSeen && Param_Get(PARAM_PIECES) != piecesBefore) {
      piecesSeen = true;
      atPieces = LookAtCard();
    }
    if (!idleSeen && Run_StateIs(RunState::Idle)) {
      idleSeen = true;
      atIdle = LookAtCard();
    }
  }
  void Arm() {
    std::lock_guard lock(mutex);
    armed = true;
    piecesBefore = Param_Get(PARAM_PIECES);
    piecesSeen = idleSeen = false;
  }
};
TickWatch gWatch;

class RunEndTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    WriteFile(kOver, kOverText);
    WriteFile(kBack, kBackText);
    RigOptions options;
    options.tickObserver = [] { gWatch.Tick(); };
    ASSERT_EQ(rig_.Start(options), "");
    Msg_SetClockHook(LookAtLine);
  }
  void TearDown() override {
    rig_.Stop();
    Msg_SetClockHook(nullptr);
    SandboxTest::TearDown();
  }

  // The look taken when the ring line starting with `start` was appended.
  static bool LookOfLine(const std::string& start, int from, CardLook& out) {
    const std::vector<std::string> lines = VirtualRig::MessagesFrom(from);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(start, 0) != 0) continue;
      const int count = from + static_cast<int>(i);
      std::lock_guard lock(gLooksMutex);
      for (const auto& [at, look] : gLineLooks) {
        if (at == count) return (out = look), true;
      }
    }
    return false;
  }

  VirtualRig rig_;
};

TEST_F(RunEndTest, BackFromTheSoftLimitTheEndLinePiecesAndIdleComeAfterTheMove) {
  const std::string endLine = std::string("back.nc ") + Lang_Text(TEXT_TIME);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const RigRun over = rig_.Run(kOver);
    ASSERT_TRUE(over.ended);
    ASSERT_EQ(VirtualRig::MachinePosition()[0], 300.0) << "X stands on its limit";

    rig_.BeginRun(kBack);
    gWatch.Arm();  // the request has made the run state running
    const RigRun back = rig_.WaitRunEnd();
    ASSERT_TRUE(back.ended);
    EXPECT_EQ(VirtualRig::MachinePosition()[0], 295.0);
    CardLook atLine;
    ASSERT_TRUE(LookOfLine(endLine, back.firstMessage, atLine)) << "no end line of back.nc";
    EXPECT_EQ(atLine.x, kLimitXPlus - 5 * kPulsesPerMm) << "the end line came before the move";
    EXPECT_FALSE(atLine.motionQueued) << "the end line came with motion records still in the card";
    std::lock_guard lock(gWatch.mutex);
    ASSERT_TRUE(gWatch.piecesSeen && gWatch.idleSeen);
    EXPECT_EQ(gWatch.atPieces.x, kLimitXPlus - 5 * kPulsesPerMm) << "the piece was counted before the move";
    EXPECT_EQ(gWatch.atIdle.x, kLimitXPlus - 5 * kPulsesPerMm) << "the run went idle before the move";
    gWatch.armed = false;
  }
}

}  // namespace
