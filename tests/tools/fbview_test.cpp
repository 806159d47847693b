// The viewer without X: the keysym table, held keys and their input events,
// panel labels, driver indices, selector words, the minimum press, the
// layout, and --snapshot against the kit's test-pattern golden.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fb_port.h"
#include "platform/kit/KitTest.h"
#include "platform/sim_panel_channel.h"
#include "tests/support/sandbox.h"
#include "tools/fbview/frame.h"
#include "tools/fbview/keys.h"
#include "tools/fbview/panel.h"

namespace {

// Checks the viewer's parts through their plain functions and small state classes, so no display
// or window is needed. Key tests go from a keysym to a Linux code, then to the press, repeat and
// release values, then to the event pair. Panel tests cover the bytes of a record, the selector
// word put into it, and the geometry of the controls for a given scale and room. The snapshot
// tests work on files in a sandbox: they write a framebuffer under its root, call Frame_Snapshot
// and load the picture back.
TEST(FbviewKeys, KeysymsGiveThePhysicalKeysCode) {
  struct Case {
    unsigned long sym;
    int code;
  };
  // Keysyms that share a physical key must give one code whatever the Shift or Num Lock state:
  // XK_a and XK_A are both 30, XK_KP_7 and XK_KP_Home both 71. Code 0 means the viewer has no code
  // for that keysym.
  const Case cases[] = {
      {XK_Down, 108},      {XK_Return, 28},      {XK_Shift_L, 42},    {XK_a, 30},      {XK_A, 30},
      {XK_Print, 99},      {XK_Scroll_Lock, 70}, {XK_KP_Subtract, 74}, {XK_KP_5, 76},  {XK_KP_Begin, 76},
      {XK_KP_7, 71},       {XK_KP_Home, 71},     {XK_KP_Next, 81},    {XK_Escape, 1},  {XK_BackSpace, 14},
      {XK_Control_L, 29},  {XK_KP_Enter, 96},    {XK_KP_Divide, 98},  {XK_Prior, 104}, {XK_F10, 68},
      {XK_F12, 0},         {XK_Menu, 0},         {XK_Multi_key, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FbvKeys_LinuxCode(c.sym), c.code) << std::hex << c.sym;
}

TEST(FbviewKeys, EveryKeyboardCodeOfTheControllersMapIsReachable) {
  // The check runs one way: codes that FbvKeys_AllCodes offers beyond this list do not fail it.
  // Numbers left out here, such as 26, 27 or 41, are simply not asked for.
  std::vector<int> wanted;
  for (int c = 1; c <= 25; ++c) wanted.push_back(c);
  for (int c : {28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53,
                54, 55, 57, 58, 59, 60, 61, 62, 63, 64, 67, 68, 70, 71, 72, 73, 74, 75, 76, 77, 79, 80, 81, 82, 96,
                98, 99, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}) {
    wanted.push_back(c);
  }
  const std::vector<int> all = FbvKeys_AllCodes();
  // binary_search needs ascending codes, so this also relies on FbvKeys_AllCodes returning a
  // sorted list.
  for (int c : wanted) EXPECT_TRUE(std::binary_search(all.begin(), all.end(), c)) << "code " << c;
}

TEST(FbviewKeys, HeldKeyRepeatsAndFocusLossReleasesEveryHeldKey) {
  KeyTracker t;
  EXPECT_EQ(t.Press(30), 1);
  // Press returns the value for the input event: 1 for a first press, 2 for the autorepeat of a
  // key already held.
  EXPECT_EQ(t.Press(30), 2);
  EXPECT_EQ(t.Press(30), 2);
  EXPECT_TRUE(t.Release(30));
  EXPECT_FALSE(t.Release(30)) << "a release of a key not held sends nothing";
  EXPECT_EQ(t.Press(30), 1);

  EXPECT_EQ(t.Press(42), 1);
  EXPECT_EQ(t.Press(108), 1);
  // Key 30 is in the list because it was pressed again after its release. The vectors are compared
  // in order, so the codes must come out as 30, 42, 108.
  EXPECT_EQ(t.ReleaseAll(), (std::vector<int>{30, 42, 108}));
  EXPECT_FALSE(t.AnyHeld());
  EXPECT_EQ(t.Press(42), 1) << "a press after the focus came back is a new press";
}

TEST(FbviewKeys, EventPairIsKeyThenSyncInTheNativeRecord) {
  const KeyEventPair p = FbvKeys_EventPair(108, 2);
  // The pair must have no padding, so that its bytes are exactly two input_event records back to
  // back.
  static_assert(sizeof(KeyEventPair) == 2 * sizeof(input_event));
  EXPECT_EQ(p[0].type, EV_KEY);
  EXPECT_EQ(p[0].code, 108);
  EXPECT_EQ(p[0].value, 2);
  EXPECT_EQ(p[1].type, EV_SYN);
  EXPECT_EQ(p[1].code, SYN_REPORT);
  EXPECT_EQ(p[1].value, 0);
}

TEST(FbviewPanel, RecordsOfTheControls) {
  EXPECT_EQ(PanelRecord_Encode({PANEL_KIND_MATRIX_KEY, 7, 1, 0}), (PanelBytes{1, 7, 1, 0, 0, 0, 0, 0}));
  // The value is 16 bits with the low byte first: -10 is 0xFFF6, stored as F6 FF at bytes 2 and 3.
  EXPECT_EQ(PanelRecord_Encode({PANEL_KIND_HANDWHEEL, 0, -10, 0}), (PanelBytes{4, 0, 0xF6, 0xFF, 0, 0, 0, 0}));
  // The word is unsigned but the record's value is signed, so the cast keeps the bits: 0xFFEF
  // becomes -17 and is encoded again as EF FF.
  const auto y = static_cast<int16_t>(FbvPanel_SelectorWord(2, 0));
  EXPECT_EQ(PanelRecord_Encode({PANEL_KIND_SELECTOR, 0, y, 0}), (PanelBytes{5, 0, 0xEF, 0xFF, 0, 0, 0, 0}));
}

// The word is active low: everything is 1 except the selected lines. Axis n from 1 up clears bit n
// + 2, and step 1 or 2 clears bit 1 or 2; zero clears nothing. Axis 3 with step 2 clears bits 5
// and 2: 0xFFFF - 0x20 - 0x04 = 0xFFDB.
TEST(FbviewPanel, SelectorWords) {
  EXPECT_EQ(FbvPanel_SelectorWord(0, 0), 0xFFFF);
  EXPECT_EQ(FbvPanel_SelectorWord(1, 0), 0xFFF7);  // X: bit 3
  EXPECT_EQ(FbvPanel_SelectorWord(5, 0), 0xFF7F);  // B: bit 7
  EXPECT_EQ(FbvPanel_SelectorWord(1, 1), 0xFFF5);
  EXPECT_EQ(FbvPanel_SelectorWord(3, 2), 0xFFDB);
  EXPECT_EQ(FbvPanel_SelectorWord(0, 2), 0xFFFB);
}

TEST(FbviewPanel, LabelsAndDriverIndices) {
  EXPECT_EQ(FbvPanel_Label(7), "7 START");
  EXPECT_EQ(FbvPanel_Label(23), "23 PAUSE");
  EXPECT_EQ(FbvPanel_Label(73), "73 STOP");
  EXPECT_EQ(FbvPanel_Label(8), "8 F1");
  EXPECT_EQ(FbvPanel_Label(43), "43 X+");
  EXPECT_EQ(FbvPanel_Label(80), "80 SPINDLE");
  EXPECT_EQ(FbvPanel_Label(48), "48") << "no key at this matrix place";
  EXPECT_EQ(FbvPanel_DriverIndex(7), 14);
  EXPECT_EQ(FbvPanel_DriverIndex(80), 23);
  EXPECT_EQ(FbvPanel_DriverIndex(75), 5) << "the first of two indices";
  EXPECT_EQ(FbvPanel_DriverIndex(0), 18);
  // Index 0 stands for no driver key, so matrix key 0 needs a non-zero index of its own, 18.
  EXPECT_EQ(FbvPanel_DriverIndex(1), 0) << "greyed on a driver panel";
}

TEST(FbviewPanel, ReleaseWaitsForTheMinimumPress) {
  MinPress m;
  m.Press(1000);
  // Release comes at once, but only marks the button as let go; Down stays true until ReleaseDue
  // has reported the release.
  m.Release();
  EXPECT_FALSE(m.ReleaseDue(1100));
  EXPECT_FALSE(m.ReleaseDue(1200));
  EXPECT_TRUE(m.Down());
  // The press must have lasted more than 200 ms: at 1200 it is exactly 200 and not yet due. The
  // call that returns true also ends the press, which is why the next one returns false.
  EXPECT_TRUE(m.ReleaseDue(1201));
  EXPECT_FALSE(m.ReleaseDue(1300)) << "once";
  EXPECT_FALSE(m.Down());
  m.Press(2000);
  EXPECT_FALSE(m.ReleaseDue(5000)) << "no release while the button is held";
}

TEST(FbviewPanel, LayoutFitsTheRoomWithEveryControlApartAndTheScreenPixelExact) {
  struct Case {
    int scale, fitW, fitH;
    bool fits;  // the window within the room
    const char* where;  // "beside" or "below" the screen
  };
  const Case cases[] = {
      {1, 0, 0, true, "beside"},        // no limit: 8 columns of full-size controls
      {2, 0, 0, true, "beside"},
      {1, 1912, 1048, true, "beside"},  // 1920 x 1080 less a frame
      {1, 1358, 736, true, "beside"},   // 1366 x 768 less a frame
      {1, 1366, 768, true, "beside"},
      {1, 1272, 992, true, "beside"},   // 1280 x 1024: beside, taller than the screen
      {1, 1024, 1000, true, "below"},
      {1, 1024, 768, false, "beside"},  // no room anywhere: the smallest controls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.fitW << "x" << c.fitH);
    const Layout l = FbvPanel_Layout(c.scale, c.fitW, c.fitH);
    // With a room of 0 x 0 there is no limit to compare with. Otherwise the result must match the
    // table both ways: the 1024 x 768 case has to overflow, not just be allowed to.
    if (c.fitW > 0) {
      EXPECT_EQ(l.width <= c.fitW && l.height <= c.fitH, c.fits) << l.width << "x" << l.height;
    }
    std::set<std::string> names;
    std::map<ControlKind, int> kinds;
    for (size_t i = 0; i < l.controls.size(); ++i) {
      const Control& a = l.controls[i];
      ++kinds[a.kind];
      EXPECT_TRUE(names.insert(a.name).second) << a.name;
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= l.width && a.y + a.h <= l.height) << a.name;
      EXPECT_GE(a.w, 62) << a.name;  // room for the longest label
      EXPECT_GE(a.h, 20) << a.name;
      // Starting at i + 1 tests each pair once. The screen is a control too, so this also proves
      // that nothing covers it.
      for (size_t j = i + 1; j < l.controls.size(); ++j) {
        const Control& b = l.controls[j];
        // Two rectangles are apart if one ends at or before the start of the other on either axis;
        // touching edges are allowed.
        const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
        EXPECT_TRUE(apart) << a.name << " / " << b.name;
      }
    }
    // A kind that is absent reads as 0 from the map, so it shows up as a wrong count.
    EXPECT_EQ(kinds[ControlKind::Key], FBV_PANEL_KEYS);
    EXPECT_EQ(kinds[ControlKind::ExtInput], 8);
    EXPECT_EQ(kinds[ControlKind::Handwheel], 1);
    EXPECT_EQ(kinds[ControlKind::SelAxis], 6);
    EXPECT_EQ(kinds[ControlKind::SelStep], 3);
    EXPECT_EQ(kinds[ControlKind::StatusLine], 1);
    // A hit at the origin must find the screen, which ties it to the window's top left corner.
    const Control* lcd = FbvPanel_Hit(l, 0, 0);
    ASSERT_NE(lcd, nullptr);
    EXPECT_EQ(lcd->name, "lcd");
    EXPECT_EQ(lcd->w, 1024 * c.scale);
    EXPECT_EQ(lcd->h, 600 * c.scale);
    // The order of the controls matters here: the screen is at index 0 and the first matrix key
    // follows it. That key's position then tells on which side the panel was laid out.
    const Control& key0 = l.controls[1];
    ASSERT_EQ(key0.name, "0 ESC");
    EXPECT_EQ(std::string(key0.x >= lcd->w ? "beside" : key0.y >= lcd->h ? "below" : "over"), c.where);
  }
  // 1604 less the 1024 of the screen leaves 580 pixels for the strip.
  EXPECT_EQ(FbvPanel_Layout(1).width, 1604) << "the full-size strip where there is room";
  EXPECT_LE(FbvPanel_Layout(1, 1358, 736).height, 620) << "no taller than the screen and its status line";
}

class FbviewSnapshotTest : public SandboxTest {};

TEST_F(FbviewSnapshotTest, PatternFramebufferGivesTheGoldenPicture) {
  KitImage golden;
  ASSERT_TRUE(KitTest_LoadPng(std::string(CNC_SOURCE_DIR) + "/tests/golden/kit_pattern.png", &golden));
  // The picture must fill the framebuffer exactly at 2 bytes a pixel; otherwise the snapshot would
  // fail on size or show other pixels.
  ASSERT_EQ(golden.w * golden.h * 2, static_cast<int>(FB_HOST_FILE_BYTES));
  std::vector<uint8_t> fb;
  // Each pixel goes out low byte first; the comma keeps both pushes in the one loop body.
  for (LCD_PIXELINDEX p : golden.px) fb.push_back(static_cast<uint8_t>(p & 0xFF)), fb.push_back(static_cast<uint8_t>(p >> 8));
  WriteBytes("/dev/fb0", fb);
  const std::string out = root_ + "/shot.png";
  ASSERT_EQ(Frame_Snapshot(root_, out), 0);
  KitImage shot;
  ASSERT_TRUE(KitTest_LoadPng(out, &shot));
  EXPECT_EQ(shot.w, golden.w);
  EXPECT_EQ(shot.h, golden.h);
  EXPECT_TRUE(shot.px == golden.px);
}

TEST_F(FbviewSnapshotTest, ShortOrMissingFramebufferFails) {
  struct Case {
    bool write;
    const char* message;
  };
  for (const Case& c : {Case{true, "framebuffer too short"}, Case{false, "no framebuffer"}}) {
    // Removes what the previous case wrote, so that the second case really has no framebuffer. On
    // the first pass there may be nothing to remove, and the result is ignored.
    std::remove(Host("/dev/fb0").c_str());
    // Two bytes short is one pixel missing, the smallest shortfall in whole pixels.
    if (c.write) WriteBytes("/dev/fb0", std::vector<uint8_t>(FB_HOST_FILE_BYTES - 2, 0));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Frame_Snapshot(root_, root_ + "/shot.png"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos) << c.message;
    // A failed snapshot must not leave a picture behind that could pass for a result.
    EXPECT_FALSE(Exists("/shot.png"));
  }
}

}  // namespace
