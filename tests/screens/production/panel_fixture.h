// Fixture of the production screen's panel and page tests: a kit session,
// a zeroed parameter table with axis words 0..4, three axes, language texts
// "T<n>", the fake softkey bar on menu 0 with no key lit, and the screen
// window made fresh.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/KitTest.h"
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/support/kit_session.h"

class PanelFixture : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    for (auto& p : gParamTable) p.value = 0.0;
    for (int a = 0; a < 5; ++a) Param_Set(440 + a, a);
    gAxisCount = 3;
    gInputCount = 20;
    gSpindleAxis = 0;
    gFakeSoftkeyMenu = 0;
    gFakeSoftkeySelected = -1;
    for (int n = 0; n < LANG_TEXT_COUNT; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    MainScr_ResetState();
  }
  void TearDown() override {
    for (auto& t : gLangTexts) t.text = nullptr;
    MainScr_ResetState();
    KitSession::TearDown();
  }
  static WM_HWIN Handle(int id) { return WM_GetDialogItem(MainScr_Window(), id); }
  static KitWinInfo Info(int id) { return KitTest_Window(Handle(id)); }
  static bool Visible(int id) { return Info(id).visible; }
  static void ExpectRect(int id, int x, int y, int w, int h) {
    const KitWinInfo i = Info(id);
    ASSERT_TRUE(i.valid) << id;
    EXPECT_EQ(i.rect.x0, x) << id;
    EXPECT_EQ(i.rect.y0, y) << id;
    EXPECT_EQ(i.rect.x1 - i.rect.x0 + 1, w) << id;
    EXPECT_EQ(i.rect.y1 - i.rect.y0 + 1, h) << id;
  }
  // The screen window, repainted, compared with its reviewed picture.
  static void ExpectGolden(const std::string& name) {
    WM_InvalidateWindow(MainScr_Window());
    RunKit();
    const std::string fonts =
        KitTest_FontFingerprint({&FontGb18, &FontGb24, &FontCoord45, &FontDro48, &GUI_Font18_ASCII,
                                 &GUI_Font24_ASCII, &GUI_Font24B_ASCII, &GUI_Font32B_ASCII, &GUI_FontAA20});
    const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 509), name, fonts);
    if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
    EXPECT_EQ(r, "") << name;
  }
  static void RunKit() {
    while (GUI_Exec() > 0) {
    }
  }
  std::array<std::string, LANG_TEXT_COUNT> texts_;
};
