// The widget gallery as a golden picture, and the colour each widget reports
// for its state against the pixels it painted.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/kit/BUTTON.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/HEADER.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/WM.h"
#include "tests/platform/kit/kit_wm_fixture.h"
#include "tools/kitdemo/gallery.h"

namespace {

using KitGalleryTest = KitWmTest;

TEST_F(KitGalleryTest, GalleryMatchesGoldenAndColoursAgreePerState) {
  KitDemo_BuildGallery(&KitTestFont8x16);
  GUI_Exec();
  const KitDemoGallery& g = KitDemo_GalleryHandles();
  // Frames: the bar is active only with the flag and the focus inside.
  const KitWinInfo active = KitTest_Window(g.frameActive);
  const KitWinInfo inactive = KitTest_Window(g.frameInactive);
  EXPECT_EQ(active.values.at("active"), 1);
  EXPECT_EQ(inactive.values.at("active"), 0);
  EXPECT_EQ(FrameIndex(active.rect.x1 - 2, active.rect.y0 + 2), LCD_Color2Index(active.colors.at("bar.active")));
  EXPECT_EQ(FrameIndex(inactive.rect.x1 - 2, inactive.rect.y0 + 2),
            LCD_Color2Index(inactive.colors.at("bar.inactive")));
  EXPECT_EQ(FrameIndex(inactive.client.x1 - 2, inactive.client.y1 - 2),
            LCD_Color2Index(inactive.colors.at("client")));
  // Buttons: the face shows the colour of the state the getter reports.
  for (int s = 0; s < 3; ++s) {
    const KitWinInfo b = KitTest_Window(g.buttons[s]);
    EXPECT_EQ(b.values.at("state"), s);
    EXPECT_EQ(FrameIndex(b.rect.x0 + 3, b.rect.y0 + 3), LCD_Color2Index(BUTTON_GetBkColor(g.buttons[s], s))) << s;
  }
  EXPECT_EQ(BUTTON_GetTextColor(g.buttons[2], BUTTON_CI_DISABLED), 0x808080u);
  EXPECT_EQ(BUTTON_GetBkColor(g.buttons[2], BUTTON_CI_DISABLED), 0xC0C0C0u);
  // Edits: enabled and disabled faces; the list view's selected row.
  EXPECT_EQ(FrameIndex(WM_GetWindowOrgX(g.edits[0]) + 140, WM_GetWindowOrgY(g.edits[0]) + 3),
            LCD_Color2Index(EDIT_GetBkColor(g.edits[0], EDIT_CI_ENABLED)));
  EXPECT_EQ(FrameIndex(WM_GetWindowOrgX(g.edits[1]) + 140, WM_GetWindowOrgY(g.edits[1]) + 3),
            LCD_Color2Index(EDIT_GetBkColor(g.edits[1], EDIT_CI_DISABLED)));
  const KitWinInfo lv = KitTest_Window(g.listview);
  EXPECT_EQ(lv.values.at("sel"), 1);
  // Row 1 lies under the header, one font height down; its middle column is
  // in the selected colour.
  const int headerH = HEADER_GetHeight(LISTVIEW_GetHeader(g.listview));
  EXPECT_EQ(FrameIndex(lv.client.x0 + 190, lv.client.y0 + headerH + KitTestFont8x16.ySize + 2),
            LCD_Color2Index(LISTVIEW_GetBkColor(g.listview, LISTVIEW_CI_SEL)));
  // Text alignments 12, 13, 14 put the text left, right and in the middle.
  for (int i = 0; i < 3; ++i) {
    const KitWinInfo t = KitTest_Window(g.texts[i]);
    const LCD_PIXELINDEX bk = LCD_Color2Index(t.colors.at("bk"));
    int first = -1;
    int last = -1;
    for (int x = t.rect.x0; x <= t.rect.x1; ++x) {
      for (int y = t.rect.y0; y <= t.rect.y1; ++y) {
        if (FrameIndex(x, y) != bk) {
          if (first < 0) first = x;
          last = x;
        }
      }
    }
    ASSERT_GE(first, 0) << i;
    const int leftGap = first - t.rect.x0;
    const int rightGap = t.rect.x1 - last;
    const int gaps[3] = {leftGap, rightGap, std::abs(leftGap - rightGap)};
    EXPECT_LE(gaps[i], 8) << "alignment " << t.align << ": gaps " << leftGap << ", " << rightGap;
  }
  EXPECT_EQ(KitTest_ComparePng(KitTest_Capture(0, 0, LCD_XSIZE, LCD_YSIZE), "kit_gallery",
                               KitTest_FontFingerprint({&KitTestFont8x16})),
            "");
}

}  // namespace
