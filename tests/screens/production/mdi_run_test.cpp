// The MDI run request crosses to the program-run thread through plain words:
// a thread that acquires the request always finds the auxiliary path, the
// auxiliary flag and the extent-file word already written.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "core/machine/machine_state.h"
#include "interp/parse/lang_texts.h"
#include "platform/clock.h"
#include "screens/production/main_screen.h"
#include "screens/production/mdi_slots.h"
#include "tests/support/sandbox.h"

namespace {

class MdiRunTest : public SandboxTest {};

TEST_F(MdiRunTest, PollerThatSeesTheRequestFindsEveryWord) {
  static std::string text129 = "T129";
  gLangTexts[129].text = text129.data();
  Run_ClearRequest();
  gAuxRun = 0;
  gPosFileUpdate = 1;
  MainScr_SetMdiLine(2, "G0X1");
  std::atomic<bool> seen{false};
  std::string path;
  int aux = -1, posFileUpdate = -1;
  std::thread poller([&] {
    for (int i = 0; i < 5000 && gRunRequest.load(std::memory_order_acquire) == 0; ++i) Clock_SleepMs(1);
    if (gRunRequest.load(std::memory_order_acquire) == 0) return;
    path = gAuxProgramPath;
    aux = gAuxRun.load(std::memory_order_relaxed);
    posFileUpdate = gPosFileUpdate.load(std::memory_order_relaxed);
    seen = true;
  });
  MainScr_RunMdiLine(2);
  poller.join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(path, MDI_PROGRAM_FILE);
  EXPECT_EQ(aux, 1);
  EXPECT_EQ(posFileUpdate, 0);
  EXPECT_EQ(ReadText(MDI_PROGRAM_FILE), "G0X1\n");
  Run_ClearRequest();
  gAuxRun = 0;
  gLangTexts[129].text = nullptr;
}

}  // namespace
