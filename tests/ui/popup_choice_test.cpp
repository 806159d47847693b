// Choice list: opening, scrolling with the encoder and the arrows, accept and
// cancel, left-aligned lists, bad counts, indices and texts, and its golden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/KitTest.h"
#include "tests/ui/popup_fixture.h"

namespace {

using ChoiceTest = PopupTest;

// Last result of the list's callback. These outlive a test, so a test that counts calls runs
// ResetChosen first.
int gOk = -1;
int gIndex = -1;
int gCalls = 0;
void Chosen(int ok, int index, int) {
  gOk = ok;
  gIndex = index;
  ++gCalls;
}

// Gives items 0 to n - 1 a text and enables them; Enter on a disabled item is refused, so
// accepting depends on the second call.
void Fill(int n) {
  for (int i = 0; i < n; ++i) {
    Popup_SetChoiceText(i, ("item" + std::to_string(i)).c_str());
    Popup_EnableChoice(i, 1);
  }
}

// Texts of the shown buttons from top to bottom. Hidden buttons are left out, so a short or closed
// list gives a shorter or empty result.
std::vector<std::string> ShownTexts() {
  std::vector<std::string> texts;
  for (int k = 0; k < CHOICE_VISIBLE; ++k) {
    const KitWinInfo info = KitTest_Window(Popup_ChoiceButton(k));
    if (info.shown) texts.push_back(info.text);
  }
  return texts;
}

// Returns the row of the highlight, not the item: with item 15 in the bottom row it gives 7. -1
// means no button is pressed.
int PressedButton() {
  for (int k = 0; k < CHOICE_VISIBLE; ++k) {
    if (KitTest_Window(Popup_ChoiceButton(k)).values["pressed"]) return k;
  }
  return -1;
}

// Both ends are included: Items(8, 15) has eight texts, a full view.
std::vector<std::string> Items(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back("item" + std::to_string(i));
  return v;
}

void ResetChosen() {
  gOk = gIndex = -1;
  gCalls = 0;
}

TEST_F(ChoiceTest, TwentyItemsOpenOnFifteenAndScrollAtTheFirstPass) {
  Fill(20);
  // A count no item uses, so that finding 37 again after the close proves it was saved and
  // restored.
  FakeCore_SetCount(37);
  Popup_OpenChoice(20, 15, 100, 100, 273, 52, Chosen);
  EXPECT_EQ(Popup_Kind(), POPUP_CHOICE);
  EXPECT_EQ(ShownTexts(), Items(0, 7));
  EXPECT_EQ(PressedButton(), -1);
  const KitWinInfo first = KitTest_Window(Popup_ChoiceButton(0));
  EXPECT_EQ(first.rect.x0, 100);
  EXPECT_EQ(first.rect.y0, 100);
  // Edges are inclusive: 100 + 273 - 1 = 372, and the bar starts at the next column.
  EXPECT_EQ(first.rect.x1, 372);
  EXPECT_EQ(KitTest_Window(Popup_ChoiceButton(7)).rect.y0, 100 + 7 * 52);
  KitWinInfo bar = KitTest_Window(Popup_ChoiceScrollBar());
  EXPECT_TRUE(bar.shown);
  EXPECT_EQ(bar.rect.x0, 373);
  EXPECT_EQ(bar.rect.y0, 100);
  EXPECT_EQ(bar.rect.x1 - bar.rect.x0 + 1, 15);
  // Eight rows of 52 make 416, so the bar is as tall as the view.
  EXPECT_EQ(bar.rect.y1 - bar.rect.y0 + 1, 416);
  // Twenty items in eight rows have 13 possible top items, 0 to 12; at ten units for each that is
  // 130.
  EXPECT_EQ(bar.values["numItems"], 130);
  EXPECT_EQ(bar.values["pageSize"], 10);
  EXPECT_EQ(bar.values["value"], 0);

  Pass();
  // Opening showed the list from item 0. The first pass brings item 15 into the bottom row, so the
  // top is 15 - 7 = 8 and the bar stands at 80.
  EXPECT_EQ(ShownTexts(), Items(8, 15));
  EXPECT_EQ(PressedButton(), 7);
  EXPECT_TRUE(KitTest_Window(Popup_ChoiceButton(7)).focused);
  EXPECT_EQ(KitTest_Window(Popup_ChoiceScrollBar()).values["value"], 80);
  EXPECT_EQ(KitTest_Window(Popup_ChoiceButton(7)).colors["bk.pressed"], GUI_BLUE);
  EXPECT_EQ(KitTest_Window(Popup_ChoiceButton(6)).colors["bk.unpressed"], 0xAAAAAAu);

  // The count is pulled back into the list and written back.
  Turn(-3);
  EXPECT_EQ(Popup_ChoiceSelected(), 0);
  EXPECT_EQ(FakeCore_CountWrites().back(), 0);
  EXPECT_EQ(ShownTexts(), Items(0, 7));
  Turn(99);
  EXPECT_EQ(Popup_ChoiceSelected(), 19);
  EXPECT_EQ(FakeCore_CountWrites().back(), 19);
  EXPECT_EQ(ShownTexts(), Items(12, 19));
  EXPECT_EQ(PressedButton(), 7);
  // A count of exactly the item count is one past the last: pulled back too.
  Turn(10);
  // The turn to 10 has moved the highlight off the end, so the 19 below must come from pulling 20
  // back and cannot be left over from before.
  Turn(20);
  EXPECT_EQ(Popup_ChoiceSelected(), 19);
  EXPECT_EQ(FakeCore_CountWrites().back(), 19);
  EXPECT_EQ(ShownTexts(), Items(12, 19));
  Tap(GUI_KEY_ESCAPE);
  // A cancelled list still reports the item that was highlighted.
  EXPECT_EQ(gIndex, 19);
  EXPECT_EQ(gEncoderCount.load(), 37);
  EXPECT_FALSE(KitTest_Window(Popup_ChoiceScrollBar()).shown);
  EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(ChoiceTest, LeftFreezesTrackingDisabledItemsAreRefusedEscapeCancels) {
  Fill(10);
  // Item 4 can be highlighted but not accepted, which the steps below rely on.
  Popup_EnableChoice(4, 0);
  ResetChosen();
  Popup_OpenChoice(10, 2, 0, 0, 100, 20, Chosen);
  Pass();
  Tap(GUI_KEY_LEFT);
  Turn(6);
  EXPECT_EQ(Popup_ChoiceSelected(), 2);  // frozen
  Tap(GUI_KEY_UP);                     // Up acts and resumes tracking
  // One up from the frozen 2. The 6 turned in meanwhile does not win once tracking resumes.
  EXPECT_EQ(Popup_ChoiceSelected(), 1);
  Turn(4);
  EXPECT_EQ(Popup_ChoiceSelected(), 4);
  EXPECT_FALSE(KitTest_Window(Popup_ChoiceButton(4)).enabled);
  Tap(GUI_KEY_ENTER);
  Pass();
  EXPECT_EQ(Popup_Kind(), POPUP_CHOICE);
  // A refused Enter leaves the list open and live, so the operator can move on or cancel.
  EXPECT_EQ(Popup_SubState(POPUP_CHOICE), POPUP_LIVE);
  EXPECT_EQ(gCalls, 0);
  Tap(GUI_KEY_ESCAPE);  // cancel does not look at the flag
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gOk, 0);
  EXPECT_EQ(gIndex, 4);
  // Up on the first item and Down on the last stay.
  Popup_OpenChoice(10, 0, 0, 0, 100, 20, Chosen);
  Pass();
  Tap(GUI_KEY_UP);
  EXPECT_EQ(Popup_ChoiceSelected(), 0);
  Turn(9);
  Tap(GUI_KEY_DOWN);
  EXPECT_EQ(Popup_ChoiceSelected(), 9);
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gOk, 1);
  EXPECT_EQ(gIndex, 9);
}

TEST_F(ChoiceTest, LeftAlignedListAndAHeldDownKey) {
  Fill(5);
  // Adding 100 to the count asks for left alignment: 105 is five items. They fit into the eight
  // rows, so no bar is shown.
  Popup_OpenChoice(105, 0, 0, 0, 100, 20, Chosen);
  EXPECT_EQ(Popup_ChoiceCount(), 5);
  EXPECT_EQ(ShownTexts(), Items(0, 4));
  EXPECT_EQ(KitTest_Window(Popup_ChoiceButton(0)).align, GUI_TA_LEFT | GUI_TA_VCENTER);
  EXPECT_FALSE(KitTest_Window(Popup_ChoiceScrollBar()).shown);
  Pass();
  // A press and two repeats move one item each, 0 to 3; the release moves nothing. The encoder
  // count follows the highlight.
  Key(GUI_KEY_DOWN, 1);
  Key(GUI_KEY_DOWN, 2);
  Key(GUI_KEY_DOWN, 2);
  Key(GUI_KEY_DOWN, 0);
  Pass();
  EXPECT_EQ(Popup_ChoiceSelected(), 3);
  EXPECT_EQ(gEncoderCount.load(), 3);
  Tap(GUI_KEY_ESCAPE);
  // Without the added 100 the texts are centred again, so the alignment does not stick from the
  // previous opening.
  Popup_OpenChoice(5, 0, 0, 0, 100, 20, Chosen);
  EXPECT_EQ(KitTest_Window(Popup_ChoiceButton(0)).align, GUI_TA_HCENTER | GUI_TA_VCENTER);
  Tap(GUI_KEY_ESCAPE);
}

TEST_F(ChoiceTest, BadCountsIndicesAndTextsStayInsideTheRecord) {
  // The limit is 30 items. 131 is 31 items left-aligned and 100 is a left-aligned list with none,
  // so both fail like 31 and 0.
  for (const int n : {0, -5, 31, 131, 100}) {
    SCOPED_TRACE(n);
    ResetChosen();
    // Empties the fake's log so that the single line expected below belongs to this count.
    FakeCore_Reset();
    Popup_OpenChoice(n, 0, 0, 0, 100, 20, Chosen);
    // The refusal reaches the callback inside the open call, before any pass runs.
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gOk, 0);
    EXPECT_EQ(gIndex, 0);
    EXPECT_EQ(FakeCore_RingLines().size(), 1u);
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
    EXPECT_TRUE(ShownTexts().empty());
  }
  // Indices run from 0 to 29. These four calls hit the first value outside on either side and
  // merely have to return.
  Popup_SetChoiceText(-1, "x");
  Popup_SetChoiceText(30, "x");
  Popup_EnableChoice(-1, 1);
  Popup_EnableChoice(30, 1);
  Popup_SetChoiceText(0, std::string(40, 'y').c_str());
  EXPECT_EQ(std::string(Popup_ChoiceText(0)), std::string(29, 'y'));
  // Double-byte characters are cut whole: 'a' and 14 of them fill 29 bytes.
  std::string gb;
  for (int i = 0; i < 20; ++i) gb += "\xB0\xA1";
  Popup_SetChoiceText(1, ("a" + gb).c_str());
  EXPECT_EQ(std::string(Popup_ChoiceText(1)), ("a" + gb).substr(0, 29));
  Popup_SetChoiceText(2, ("ab" + gb).c_str());  // the 14th character would straddle byte 29
  EXPECT_EQ(std::string(Popup_ChoiceText(2)), ("ab" + gb).substr(0, 28));
  // Thirty items work; the highlight may start off the list.
  Fill(30);
  ResetChosen();
  Popup_OpenChoice(30, -1, 0, 0, 100, 20, Chosen);
  Tap(GUI_KEY_ENTER);  // nothing highlighted yet: refused
  EXPECT_EQ(gCalls, 0);
  // Once the count puts the highlight on an item, the same Enter that was refused is accepted.
  Turn(29);
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gIndex, 29);
}

TEST_F(ChoiceTest, GoldenTwelveItemsWithBarAndADisabledItem) {
  Fill(12);
  Popup_EnableChoice(3, 0);
  Popup_OpenChoice(12, 2, 100, 60, 240, 40, Chosen);
  Pass();
  // Pass lets the kit paint before it polls the pop-up, so what the poll changed needs this
  // further run to be in the picture.
  GUI_Exec();
  const std::string r = KitTest_ComparePng(KitTest_Capture(80, 40, 300, 360), "popup_choice_list",
                                           KitTest_FontFingerprint({&KitTestFont12x16}));
  // A result that starts with "skip" means the picture was not compared, which is reported as a
  // skipped test and not as a failure.
  if (r.rfind("skip", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "");
  Tap(GUI_KEY_ESCAPE);
}

}  // namespace
