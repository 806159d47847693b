// Number and text inputs, the on-screen keypad, the editor pop-up, their bad
// input and the goldens of the box, the titled input and the number input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/EDIT.h"
#include "platform/kit/KitTest.h"
#include "tests/ui/popup_fixture.h"

namespace {

using InputTest = PopupTest;

// What the callbacks below last delivered. The defaults differ from what a cancel delivers, 0 and
// an empty text, so a callback that did not run can be told apart.
struct Result {
  int calls = 0;
  int ok = -1;
  double value = -1;
  std::string text = "(none)";
  int kind = -1;
} gResult;

void NumberDone(int ok, double value, int) {
  ++gResult.calls;
  gResult.ok = ok;
  gResult.value = value;
}
// Copies the text into a std::string, so later checks do not depend on how long the pop-up keeps
// its buffer.
void TextDone(int ok, const char* text, int) {
  ++gResult.calls;
  gResult.ok = ok;
  gResult.text = text;
}
// Notes which pop-up is open while the callback runs; the editor test uses it to show that the
// editor closes after the call, not before.
void EditorDone(int ok, int) {
  ++gResult.calls;
  gResult.ok = ok;
  gResult.kind = Popup_Kind();
}

// Clears gResult before opening, so the call count belongs to this input alone. The box is 200 by
// 40 at 100,100.
void OpenNumber(int isFloat, double value, double min, double max, int cursor = 0, int font = 0) {
  gResult = Result{};
  Popup_OpenNumber(font, isFloat, value, min, max, cursor, 11, 100, 100, 200, 40, NumberDone);
}

// The last count the pop-up wrote back. At least one write must have been recorded, since back()
// on an empty list is undefined.
int CountWritten() { return FakeCore_CountWrites().back(); }

// The edit inside the titled frame. It is a different widget from Popup_TextEdit(), the plain
// input, and the two can hold different texts.
WM_HWIN FrameEdit() { return WM_GetDialogItem(Popup_TextFrame(), 2261); }

TEST_F(InputTest, NumberCursorFollowsTheCountWithinTheText) {
  FakeCore_SetCount(37);
  OpenNumber(1, 12.0, 0, 100, 4);
  // Opening itself writes the cursor position as the count, before any pass, so the handwheel
  // starts from the cursor.
  EXPECT_EQ(CountWritten(), 4);
  EXPECT_EQ(KitTest_Window(Popup_NumberEdit()).values["cursor"], 4);
  EXPECT_TRUE(KitTest_Window(Popup_NumberEdit()).focused);
  Pass();
  Turn(99);
  // 99 is cut to the last position, 10, and written back; otherwise the operator would have to
  // turn through the surplus before the cursor moved again.
  EXPECT_EQ(KitTest_Window(Popup_NumberEdit()).values["cursor"], 10);
  EXPECT_EQ(CountWritten(), 10);
  Turn(-2);
  EXPECT_EQ(KitTest_Window(Popup_NumberEdit()).values["cursor"], 0);
  EXPECT_EQ(CountWritten(), 0);
  Tap(GUI_KEY_ESCAPE);
  EXPECT_EQ(gResult.ok, 0);
  // Cancel delivers 0 and not the 12 that was opened with, so a caller has to look at `ok` before
  // using the value.
  EXPECT_EQ(gResult.value, 0.0);
  const KitWinInfo parked = KitTest_Window(Popup_NumberEdit());
  // A closed input is moved away, hidden and disabled.
  EXPECT_EQ(parked.rect.x0, 600);
  EXPECT_EQ(parked.rect.y0, 600);
  EXPECT_FALSE(parked.visible);
  EXPECT_FALSE(parked.enabled);
  // The count from before the opening is back, not the last cursor position.
  EXPECT_EQ(gEncoderCount.load(), 37);
}

TEST_F(InputTest, NumberValues) {
  // Typing digits over an integer input: sign and ten digits, the cursor on
  // the ten-thousands.
  OpenNumber(0, 0, 0, 99999, 6);
  Pass();
  // The sign is position 0 and the digits are 1 to 10, so position 6 is worth 10,000. Each digit
  // replaces the one there and steps right: 40,000, then 2,000 more.
  for (const int c : {'4', '2'}) Tap(c);
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gResult.ok, 1);
  EXPECT_EQ(gResult.value, 42000.0);
  struct Case {
    const char* name;
    int isFloat;
    double value, min, max;
    double result;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Float input passes through 32 bits, hence 12.345000267. The rows with a NaN or infinite value
  // agree with taking 0 and then clamping: 5 to 10 gives 5, -5 to 5 gives 0. Limits in the wrong
  // order are swapped before clamping, so 70 within 10 and 0 gives 10.
  for (const Case& c : {Case{"single precision", 1, 12.345, 0, 100, 12.345000267028809},
                        Case{"beyond max", 0, 500, 0, 100, 100}, Case{"below min", 1, -3, -2.5, 9, -2.5},
                        Case{"NaN value", 0, nan, 5, 10, 5}, Case{"NaN limit", 0, 7, nan, 10, 7},
                        Case{"infinite value", 0, inf, -5, 5, 0}, Case{"min above max", 0, 7, 10, 0, 7},
                        Case{"swapped and clamped", 0, 70, 10, 0, 10}, Case{"huge max", 0, 123, 0, 1e300, 123}}) {
    SCOPED_TRACE(c.name);
    OpenNumber(c.isFloat, c.value, c.min, c.max);
    Pass();
    Tap(GUI_KEY_ENTER);
    // One Enter, one callback: clamping happens within the same accept.
    EXPECT_EQ(gResult.calls, 1);
    EXPECT_EQ(gResult.value, c.result);
  }
}

TEST_F(InputTest, NumberFonts) {
  // Of these arguments 42 alone selects the large font; the others, known or not, end at FontGb24.
  for (const auto& [arg, font] : std::vector<std::pair<int, const GUI_FONT*>>{
           {0, &FontGb24}, {1, &FontGb24}, {32, &FontGb24}, {42, &FontDro48}, {5, &FontGb24}}) {
    SCOPED_TRACE(arg);
    OpenNumber(0, 1, 0, 9, 0, arg);
    EXPECT_EQ(KitTest_Window(Popup_NumberEdit()).font, font);
    Tap(GUI_KEY_ESCAPE);
  }
}

TEST_F(InputTest, PlainTextCursorCountAndResult) {
  FakeCore_SetCount(37);
  gResult = Result{};
  Popup_OpenText(1, "abc", 20, 10, 10, 200, 30, TextDone);
  // The cursor starts behind the text, so "abc" writes a count of 3.
  EXPECT_EQ(CountWritten(), 3);
  Pass();
  EXPECT_EQ(KitTest_Window(Popup_TextEdit()).values["cursor"], 3);
  Turn(7);
  // Unlike the number input's fixed field, the limit here is the length of the text: 7 goes back
  // to 3.
  EXPECT_EQ(CountWritten(), 3);
  Turn(1);
  EXPECT_EQ(KitTest_Window(Popup_TextEdit()).values["cursor"], 1);
  Tap('x');
  Tap(GUI_KEY_ENTER);
  // Typing inserts at the cursor, here between a and b, where the number input overwrites.
  EXPECT_EQ(gResult.text, "axbc");
  EXPECT_EQ(gEncoderCount.load(), 37);

  Popup_OpenText(1, "abc", 20, 10, 10, 200, 30, TextDone);
  Pass();
  Tap(GUI_KEY_ESCAPE);
  EXPECT_EQ(gResult.ok, 0);
  // Cancel delivers an empty text, not the "abc" it was opened with.
  EXPECT_EQ(gResult.text, "");
  EXPECT_FALSE(KitTest_Window(Popup_TextEdit()).visible);
}

TEST_F(InputTest, TextsHoldSeventyNineCharactersAndCutWholeCharacters) {
  // Typing the 80th character is refused where the operator sees it.
  gResult = Result{};
  // The length passed is 80, yet the edit takes 79 characters.
  Popup_OpenText(1, std::string(79, 'a').c_str(), 80, 0, 0, 900, 30, TextDone);
  Pass();
  Tap('z');
  EXPECT_EQ(KitTest_Window(Popup_TextEdit()).values["numChars"], 79);
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gResult.text, std::string(79, 'a'));
  // A double-byte character across byte 79 is dropped whole.
  const std::string text = std::string(78, 'a') + "\xB0\xA1";
  // 78 letters and one double-byte character are 80 bytes. Cutting at 79 would leave half a
  // character, so 78 remain.
  Popup_OpenTitledText(1, 2, 1, text.c_str(), 80, TextDone);
  Pass();
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gResult.text, std::string(78, 'a'));
}

TEST_F(InputTest, TitledTextAndSetTextOnThePlainEdit) {
  FakeCore_SetCount(37);
  gResult = Result{};
  // This variant takes the prompt as a text; Popup_OpenTitledText below takes a language number
  // for it. The title is a language number in both, shown by the fake as T and the number.
  Popup_OpenTitledTextPrompt(40, "Feed:", 1, "xy", 6, TextDone);
  const KitWinInfo frame = KitTest_Window(Popup_TextFrame());
  EXPECT_TRUE(frame.shown);
  EXPECT_EQ(frame.rect.x0, 312);
  EXPECT_EQ(frame.rect.y0, 160);
  EXPECT_EQ(frame.text, "T40");
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(Popup_TextFrame(), 2258)).text, "Feed:");
  EXPECT_TRUE(KitTest_Window(FrameEdit()).focused);
  EXPECT_EQ(CountWritten(), 2);
  // Popup_SetText writes to the plain edit even while the titled input is open. The frame keeps
  // "xy", and that is what Enter delivers.
  Popup_SetText("code");
  EXPECT_EQ(KitTest_Window(Popup_TextEdit()).text, "code");
  EXPECT_EQ(KitTest_Window(FrameEdit()).text, "xy");
  Pass();
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gResult.text, "xy");
  EXPECT_FALSE(KitTest_Window(Popup_TextFrame()).visible);
  EXPECT_EQ(KitTest_Window(Popup_TextFrame()).rect.x0, 1024);
  EXPECT_EQ(gEncoderCount.load(), 37);
  // A language prompt; the frame's buttons only hint.
  Popup_OpenTitledText(41, 42, 1, "", 6, TextDone);
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(Popup_TextFrame(), 2258)).text, "T42");
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(Popup_TextFrame(), 1)).text, "T938");
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(Popup_TextFrame(), 2)).text, "T939");
  Tap(GUI_KEY_ESCAPE);
  EXPECT_EQ(gResult.text, "");
}

TEST_F(InputTest, SetTextFromTheCodeReaderThreadOnlyInvalidates) {
  Popup_OpenText(1, "", 30, 10, 10, 300, 30, TextDone);
  Pass();
  // Paints so far, the base for telling a text that was merely stored from one that was drawn.
  const long paints = KitTest_Window(Popup_TextEdit()).paintCount;
  std::thread reader([] { Popup_SetText("4711"); });
  // Waiting for the thread first means the checks below see its finished work, with no pass run in
  // between.
  reader.join();
  EXPECT_EQ(KitTest_Window(Popup_TextEdit()).text, "4711");
  EXPECT_EQ(KitTest_Window(Popup_TextEdit()).paintCount, paints);  // painted by the GUI thread only
  Pass();
  EXPECT_GT(KitTest_Window(Popup_TextEdit()).paintCount, paints);
  // The cursor went behind the four new characters and the count followed.
  EXPECT_EQ(gEncoderCount.load(), 4);
  Popup_SetText("12");  // on the GUI thread it shows at once
  // The pass accounted for at least one paint, so this asks for a further one without another
  // pass.
  EXPECT_GT(KitTest_Window(Popup_TextEdit()).paintCount, paints + 1);
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gResult.text, "12");
}

TEST_F(InputTest, MaskedTitledInputNeverShowsTheSecret) {
  gResult = Result{};
  // Masking must be set before the opening and holds for one input: it is set again for the
  // second, and the third, opened without it, shows "ab".
  Popup_SetTextMasked(1);
  Popup_OpenTitledText(1, 2, 1, "", 8, TextDone);
  Pass();
  for (const int c : {'s', '3', 'c'}) Tap(c);
  // The window's text is the mask while the pop-up keeps the typed characters, which Enter
  // delivers below.
  EXPECT_EQ(KitTest_Window(FrameEdit()).text, "***");
  GUI_Exec();
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gResult.text, "s3c");
  // The hidden field holds nothing of the password once the prompt closed,
  // accepted or cancelled.
  char left[16] = "x";
  // `left` starts as "x", so an empty string afterwards proves that the call wrote to it.
  EDIT_GetText(FrameEdit(), left, sizeof left);
  EXPECT_STREQ(left, "");
  Popup_SetTextMasked(1);
  Popup_OpenTitledText(1, 2, 1, "", 8, TextDone);
  for (const int c : {'k', '9'}) Tap(c);
  Tap(GUI_KEY_ESCAPE);
  EDIT_GetText(FrameEdit(), left, sizeof left);
  EXPECT_STREQ(left, "");
  Popup_OpenTitledText(1, 2, 1, "ab", 8, TextDone);
  EXPECT_EQ(KitTest_Window(FrameEdit()).text, "ab");
  Tap(GUI_KEY_ESCAPE);
}

TEST_F(InputTest, TextFonts) {
  struct Case {
    int arg;
    const GUI_FONT* plain;
    const GUI_FONT* titled;
  };
  // Plain and titled inputs agree for 0 and 1. For the other arguments the plain one takes the
  // 32-point font while the titled one stays with FontGb24.
  for (const Case& c : {Case{0, &GUI_Font24B_ASCII, &GUI_Font24B_ASCII}, Case{1, &FontGb24, &FontGb24},
                        Case{32, &GUI_Font32B_ASCII, &FontGb24}, Case{42, &GUI_Font32B_ASCII, &FontGb24},
                        Case{5, &GUI_Font32B_ASCII, &FontGb24}}) {
    SCOPED_TRACE(c.arg);
    Popup_OpenText(c.arg, "", 5, 0, 0, 100, 30, TextDone);
    EXPECT_EQ(KitTest_Window(Popup_TextEdit()).font, c.plain);
    Tap(GUI_KEY_ESCAPE);
    Popup_OpenTitledText(1, 2, c.arg, "", 5, TextDone);
    EXPECT_EQ(KitTest_Window(FrameEdit()).font, c.titled);
    Tap(GUI_KEY_ESCAPE);
  }
}

// Labels of the twelve keys in the order of their ids, row by row from the top: the front is the 7
// key and the back the point.
std::vector<std::string> KeypadLabels() {
  std::vector<std::string> labels;
  for (int id = 2080; id <= 2091; ++id) labels.push_back(KitTest_Window(WM_GetDialogItem(gKeypad, id)).text);
  return labels;
}

TEST_F(InputTest, KeypadShowsLayoutsAndLeavesTheFocus) {
  gKeyShift = 1;
  // SetUp leaves gKeypadPresent at 0, so showing does nothing. The shift of 1 set beforehand
  // proves that it is not even reset.
  Keypad_Show();
  EXPECT_FALSE(KitTest_Window(gKeypad).visible);
  EXPECT_EQ(gKeyShift.load(), 1);
  gKeyShift = 0;

  gKeypadPresent = 1;
  Popup_OpenText(1, "", 20, 0, 0, 200, 30, TextDone);
  Keypad_Show();
  const KitWinInfo pad = KitTest_Window(gKeypad);
  EXPECT_TRUE(pad.shown);
  EXPECT_EQ(pad.rect.x0, 745);
  EXPECT_EQ(pad.rect.y0, 45);
  EXPECT_EQ(pad.text, "T808");
  // The keypad must not take the focus, or typed keys would no longer reach the open input.
  EXPECT_TRUE(KitTest_Window(Popup_TextEdit()).focused);
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(gKeypad, 2079)).text, "T807");
  EXPECT_EQ(KeypadLabels(), (std::vector<std::string>{"7", "8", "9", "4", "5", "6", "1", "2", "3", "-", "0", "."}));
  // The desktop procedure turns this key into Keypad_NextLayout while a text or editor pop-up is
  // open. The press counts and the release does not, so three taps go through layouts 1 and 2 and
  // back to 0.
  Tap(kTestKeyStop);
  EXPECT_EQ(gKeyShift.load(), 1);
  EXPECT_EQ(KeypadLabels().front(), "7 G");
  EXPECT_EQ(KeypadLabels().back(), ". T");
  Tap(kTestKeyStop);
  EXPECT_EQ(KeypadLabels()[4], "5 #");
  EXPECT_EQ(KeypadLabels().back(), ". sp");
  Tap(kTestKeyStop);
  EXPECT_EQ(gKeyShift.load(), 0);
  EXPECT_EQ(KeypadLabels().front(), "7");
  // Leaves layout 1 active, so that the shift of 0 below shows that hiding resets it.
  Keypad_NextLayout();
  Keypad_Hide();
  EXPECT_FALSE(KitTest_Window(gKeypad).visible);
  EXPECT_EQ(KitTest_Window(gKeypad).rect.x0, 1024);
  EXPECT_EQ(KitTest_Window(gKeypad).rect.y0, 600);
  EXPECT_EQ(gKeyShift.load(), 0);
  Tap(GUI_KEY_ESCAPE);
}

TEST_F(InputTest, EditorScalesFollowsTheLineAndFinishes) {
  FakeCore_SetCount(37);
  gResult = Result{};
  Popup_OpenEditor("G0 X1\nG1 Y2", 0, 21, 480, 218, EditorDone);
  KitWinInfo ed = KitTest_Window(Popup_EditorWidget());
  // The position is given in a smaller screen's units and each axis has its own factor: width 480
  // becomes 1024, about 2.13 times, while y 21 becomes 46 and height 218 becomes 480, about 2.2
  // times.
  EXPECT_EQ(ed.rect.x0, 0);
  EXPECT_EQ(ed.rect.y0, 46);
  EXPECT_EQ(ed.rect.x1 - ed.rect.x0 + 1, 1024);
  EXPECT_EQ(ed.rect.y1 - ed.rect.y0 + 1, 480);
  EXPECT_TRUE(ed.focused);
  EXPECT_EQ(CountWritten(), 0);
  Turn(99);
  // The limit is the end of the cursor's line, not of the text: "G0 X1" has five characters, so 99
  // becomes 5.
  EXPECT_EQ(KitTest_Window(Popup_EditorWidget()).values["cursor"], 5);
  EXPECT_EQ(CountWritten(), 5);
  Turn(-3);
  EXPECT_EQ(KitTest_Window(Popup_EditorWidget()).values["cursor"], 0);
  EXPECT_EQ(CountWritten(), 0);
  // Enter is a new line, not a close.
  Popup_SetEditorState(POPUP_ACCEPT);
  Pass();
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);
  // A block change opens again and saves the count of that moment.
  Popup_PlaceEditor("N2", 1, 1, 1, 1);
  ed = KitTest_Window(Popup_EditorWidget());
  EXPECT_EQ(ed.rect.x0, 2);
  EXPECT_EQ(ed.rect.y0, 2);
  EXPECT_EQ(ed.rect.x1 - ed.rect.x0 + 1, 2);
  EXPECT_EQ(ed.text, "N2");
  // Opening over the open editor saves 12, and that count, not the first 37, is what the close
  // restores.
  FakeCore_SetCount(12);
  Popup_OpenEditor("G2", 0, 21, 480, 218, EditorDone);
  Popup_SetEditorState(POPUP_FINISH);
  Pass();
  // One call for several openings: being replaced by a new block does not count as finishing.
  EXPECT_EQ(gResult.calls, 1);
  EXPECT_EQ(gResult.ok, 1);
  // The callback ran while the editor was still the open pop-up; the kind changes to none after
  // it.
  EXPECT_EQ(gResult.kind, POPUP_EDITOR);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  // Pass begins with the poll that publishes the count, so the restored value is read after it.
  Pass();
  EXPECT_EQ(gEncoderCount.load(), 12);
  // 1280 is 600 x 1024 / 480: the parking place goes through the same scaling as the opening
  // position.
  EXPECT_EQ(KitTest_Window(Popup_EditorWidget()).rect.x0, 1280);
  EXPECT_EQ(KitTest_Window(Popup_EditorWidget()).rect.y0, 1323);
}

TEST_F(InputTest, EditorCancelAsksOnlyForLocalFiles) {
  struct Case {
    const char* name;
    int storage;
    int key;  // answer to the box, 0: no box expected
    int ok;
  };
  for (const Case& c : {Case{"local, save", STORAGE_LOCAL, GUI_KEY_ENTER, 1},
                        Case{"local, discard", STORAGE_LOCAL, GUI_KEY_ESCAPE, 0},
                        Case{"USB", STORAGE_USB, 0, 0}}) {
    SCOPED_TRACE(c.name);
    // The cancel hook set in SetUp returns 1 for USB storage, which closes with the edits dropped
    // and no question. For a local file it returns 0 and the box asks.
    FileMgr_SetDir(c.storage == STORAGE_USB ? "/udisk-sda1" : "/local", c.storage);
    gKeypadPresent = 1;
    gResult = Result{};
    Popup_OpenEditor("G0", 0, 21, 480, 218, EditorDone);
    Keypad_Show();
    Pass();
    int boxes = 0;
    std::string boxLine;
    // The box waits inside the Tap below, so its answer has to come from the idle hook. `boxes`
    // counts idle waits, not boxes; the first one reads the line and stores the key.
    SetIdleHookFor([&] {
      if (boxes++ == 0) {
        boxLine = KitTest_Window(WM_GetDialogItem(WM_GetDialogItem(WM_GetDesktopWindow(), 2064), 2048)).text;
        GUI_StoreKeyMsg(c.key, 1);
      }
    });
    Tap(GUI_KEY_ESCAPE);
    // The hook refers to variables of this round, so it has to go before they do.
    SetIdleHookFor(nullptr);
    EXPECT_EQ(boxes > 0, c.key != 0);
    if (c.key != 0) {
      EXPECT_EQ(boxLine, "T893");
    }
    EXPECT_EQ(gResult.calls, 1);
    EXPECT_EQ(gResult.ok, c.ok);
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
    // Closing the editor hides the keypad too, whichever way the question was answered.
    EXPECT_FALSE(KitTest_Window(gKeypad).visible);
  }
}

// ---- Goldens.

std::string Fonts() { return KitTest_FontFingerprint({&KitTestFont12x16, &KitTestFont8x16}); }

// A skip returns from this helper alone. The calling test goes on, so its closing Escape still
// runs.
void ExpectGolden(const KitImage& img, const char* name) {
  const std::string r = KitTest_ComparePng(img, name, Fonts());
  if (r.rfind("skip", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "");
}

TEST_F(InputTest, GoldenMessageBoxWithCancel) {
  FakeCore_SetLangText(700, "Save the program?/It was changed.");
  KitImage img;
  int idles = 0;
  // Popup_MessageBox returns after the answer, so the picture is taken from inside its wait,
  // before the Escape that closes the box is stored. The comparison follows when the box is gone.
  SetIdleHookFor([&] {
    if (++idles == 2) {
      img = KitTest_Capture(0, 150, 1024, 240);
      GUI_StoreKeyMsg(GUI_KEY_ESCAPE, 1);
    }
  });
  EXPECT_EQ(Popup_MessageBox(700, 1), 1);
  SetIdleHookFor(nullptr);
  ExpectGolden(img, "popup_message_box");
}

TEST_F(InputTest, GoldenTitledInputWithKeypad) {
  // Without this flag Keypad_Show would do nothing and the picture would lack the keypad.
  gKeypadPresent = 1;
  Popup_OpenTitledText(40, 41, 1, "G54", 6, TextDone);
  Keypad_Show();
  Keypad_NextLayout();
  // No pass has run since the opening, so this paints the frame, the keypad and its second layout.
  // The capture reaches from 300 to the right edge and holds both windows.
  GUI_Exec();
  ExpectGolden(KitTest_Capture(300, 40, 724, 480), "popup_titled_keypad");
  Tap(GUI_KEY_ESCAPE);
}

TEST_F(InputTest, GoldenNumberInputInTheDroFont) {
  OpenNumber(1, -12.5, -100, 100, 3, 42);
  Pass();
  // Paints what the poll at the end of Pass changed. The capture leaves ten pixels around the 200
  // by 40 box.
  GUI_Exec();
  ExpectGolden(KitTest_Capture(90, 90, 220, 60), "popup_number_dro");
  Tap(GUI_KEY_ESCAPE);
}

}  // namespace
