// Fixture of the production screen's set-up pages (values, probing, homing,
// scans): the kit on a fresh sandbox, the screen window, the real parameter
// table with zeroed setting and coordinate files, language texts "T<n>" and
// recording fakes of every other neighbour.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/KitTest.h"
#include "screens/production/main_screen.h"
#include "screens/production/param_pages.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"

class SetupFixture : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    for (auto& p : gParamTable) {
      p.value = 0.0;
      p.group = 0;
      p.axis = 0;
      p.kind = PARAM_KIND_INT;
      p.min = 0;
      p.max = 0;
      p.name = nullptr;
      p.unit = nullptr;
    }
    for (int a = 0; a < 5; ++a) Param_Set(440 + a, a);
    gAxisCount = 3;
    gFakeSoftkeyMenu = 0;
    gFakeMachineBusy = 0;
    gFakeMessageBoxes.clear();
    gFakeMessageBoxAnswer = 0;
    gFakeTitledTexts.clear();
    gCardStatus = 0;
    Test_SetRunState(RunState::Idle);
    Run_ClearRequest();
    gAuxRun = 0;
    gMachineMode = 0;
    MainScr_ResetState();
    ParamPages_ResetState();
    MainScr_SetFocus(0);
    for (int n = 0; n < LANG_TEXT_COUNT; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    WriteBytes("/mnt/nand1-1/setting", std::vector<uint8_t>(SETTING_FILE_SIZE, 0));
    WriteBytes("/mnt/nand1-1/coordinate", std::vector<uint8_t>(COORDINATE_FILE_SIZE, 0));
    ASSERT_NE(MainScr_Create(), 0);
    FakeCalls_Reset();
  }
  void TearDown() override {
    for (auto& t : gLangTexts) t.text = nullptr;
    MainScr_ResetState();
    KitSession::TearDown();
  }
  // The stored double at byte offset `at` of a target file.
  double StoredAt(const char* path, size_t at) const {
    const std::vector<uint8_t> b = ReadBytes(path);
    double v = -12345.0;
    if (b.size() >= at + 8) std::memcpy(&v, b.data() + at, 8);
    return v;
  }
  double Coord(int n) const { return StoredAt("/mnt/nand1-1/coordinate", static_cast<size_t>(8 * (n - 300))); }
  double Setting(int n) const { return StoredAt("/mnt/nand1-1/setting", static_cast<size_t>(8 * n)); }
  static std::vector<std::string> Texts(const std::string& name) {
    std::vector<std::string> out;
    for (const FakeCall& c : gFakeCalls) {
      if (c.name == name) out.push_back(c.text);
    }
    return out;
  }
  // The newest line of the message ring ("" when none since `since`).
  static std::string LastRingLine(int since = 0) {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int count = Msg_Snapshot(ring);
    if (count <= since) return "";
    return ring[static_cast<size_t>((count - 1) % MSG_RING_SIZE)].text;
  }
  static KitWinInfo Info(int id) { return KitTest_Window(WM_GetDialogItem(MainScr_Window(), id)); }
  std::array<std::string, LANG_TEXT_COUNT> texts_;
};
