// The edit widgets and the list view on the window manager, keys on the real
// path (GUI_StoreKeyMsg, then GUI_Exec) and a recording desktop procedure
// where the key-command dispatcher will sit: which keys each widget takes
// and which reach the dispatcher, the encoder and paging hooks, the numeric
// mode, password masking, the multi-line edit's operations and the list
// view's rows under its header.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/BUTTON.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/HEADER.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/LISTBOX.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/WINDOW.h"
#include "tests/platform/kit/kit_wm_fixture.h"
#include "tests/platform/kit/tiny_font.h"

namespace {

std::vector<int> gEncoder;
std::vector<std::string> gPaging;

void RecordEncoder(int count) { gEncoder.push_back(count); }
void RecordPrev(int flag) { gPaging.push_back("prev " + std::to_string(flag)); }
void RecordNext(int flag) { gPaging.push_back("next " + std::to_string(flag)); }

// Every test starts with a shown parent window that holds its widgets, and with both hooks
// recording. Widgets made by the helpers take the focus at once, because keys go to the focused
// window.
class KitEditWidgets : public KitWmTest {
 protected:
  void SetUp() override {
    // The base comes first here and last in TearDown, so the window is created, and the hooks are
    // removed, while the base's set-up still stands.
    KitWmTest::SetUp();
    gEncoder.clear();
    gPaging.clear();
    KIT_SetEncoderHook(RecordEncoder);
    KitPatch_SetPagingHooks(RecordPrev, RecordNext);
    window_ = WINDOW_CreateEx(0, 0, 600, 400, 0, WM_CF_SHOW, 0, 1, nullptr);
  }
  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    KitPatch_SetPagingHooks(nullptr, nullptr);
    KitWmTest::TearDown();
  }
  // Each call moves the focus to the new edit. In a test with several edits, keys go to the one
  // made last unless the focus is set again.
  WM_HWIN Edit(int maxLen, const char* text = "") {
    const WM_HWIN h = EDIT_CreateEx(10, 10, 300, 30, window_, WM_CF_SHOW, 0, 5, maxLen);
    EDIT_SetFont(h, &KitTinyFont12x16);
    EDIT_SetText(h, text);
    WM_SetFocus(h);
    return h;
  }
  // The text goes in at creation, before the font is set. As with the single-line helper, the
  // newest widget ends up with the focus.
  WM_HWIN Multi(const char* text, int bufSize = 0) {
    const WM_HWIN h = MULTIEDIT_CreateEx(10, 50, 400, 200, window_, WM_CF_SHOW, 0, 6, bufSize, text);
    MULTIEDIT_SetFont(h, &KitTinyFont12x16);
    WM_SetFocus(h);
    return h;
  }
  static std::string Text(WM_HWIN edit) {
    char buf[256];
    EDIT_GetText(edit, buf, sizeof buf);
    return buf;
  }
  static std::string MultiText(WM_HWIN edit) {
    char buf[512];
    MULTIEDIT_GetText(edit, buf, sizeof buf);
    return buf;
  }
  static std::vector<int> KeysSeen() {
    std::vector<int> keys;
    for (const KeyRecord& r : desktopKeys()) keys.push_back(r.key * 10 + r.state);
    return keys;
  }

  WM_HWIN window_ = 0;
};

TEST_F(KitEditWidgets, RoutingTable) {
  enum Kind { kEdit, kListview, kButton, kListbox, kScrollbar };
  // wantText is compared for edit rows alone; the other kinds leave it empty and are checked by
  // their selection, pressed state or value.
  struct Row {
    const char* name;
    Kind kind;
    int key;
    const char* wantText;  // edit text afterwards
  };
  // Typing 'a' changes the edit and still reaches the dispatcher, so an edit does not swallow the
  // keys it uses. The other widgets must neither react to their keys nor hold them back.
  const Row rows[] = {
      {"edit types a", kEdit, 'a', "xa"},
      {"edit Tab", kEdit, GUI_KEY_TAB, "x"},
      {"edit Enter", kEdit, GUI_KEY_ENTER, "x"},
      {"edit Escape", kEdit, GUI_KEY_ESCAPE, "x"},
      {"list view Up", kListview, GUI_KEY_UP, ""},
      {"list view Down", kListview, GUI_KEY_DOWN, ""},
      {"list view Enter", kListview, GUI_KEY_ENTER, ""},
      {"button Enter", kButton, GUI_KEY_ENTER, ""},
      {"button a", kButton, 'a', ""},
      {"list box Down", kListbox, GUI_KEY_DOWN, ""},
      {"scroll bar Down", kScrollbar, GUI_KEY_DOWN, ""},
  };
  // The null pointer marks the end of the item list, since no count is passed.
  const char* const items[] = {"a", "b", "c", nullptr};
  for (const Row& row : rows) {
    desktopKeys().clear();
    WM_HWIN h = 0;
    switch (row.kind) {
      case kEdit:
        h = Edit(8, "x");
        break;
      case kListview:
        h = LISTVIEW_CreateEx(0, 0, 200, 200, window_, WM_CF_SHOW, 0, 7);
        LISTVIEW_AddColumn(h, 100, "c", GUI_TA_LEFT);
        for (int i = 0; i < 3; ++i) LISTVIEW_AddRow(h, nullptr);
        // Row 1 of three leaves room both ways, so an Up or Down that was acted on would show as 0
        // or 2. The list box and the scroll bar start at 1 for the same reason.
        LISTVIEW_SetSel(h, 1);
        break;
      case kButton:
        h = BUTTON_CreateEx(0, 0, 100, 40, window_, WM_CF_SHOW, 0, 7);
        break;
      case kListbox:
        h = LISTBOX_CreateEx(0, 0, 100, 100, window_, WM_CF_SHOW, 0, 7, items);
        LISTBOX_SetSel(h, 1);
        break;
      case kScrollbar:
        h = SCROLLBAR_CreateEx(0, 0, 16, 100, window_, WM_CF_SHOW, SCROLLBAR_CF_VERTICAL, 7);
        SCROLLBAR_SetNumItems(h, 10);
        SCROLLBAR_SetPageSize(h, 2);
        SCROLLBAR_SetValue(h, 1);
        break;
    }
    // A result of 0 means the widget took the focus. Without it the key would go to another window
    // and the rest of the round would prove nothing.
    ASSERT_EQ(WM_SetFocus(h), 0) << row.name;
    Tap(row.key);
    // Press and release both reach the dispatcher, from the focused widget.
    const std::vector<KeyRecord> want{{row.key, 1, h}, {row.key, 0, h}};
    EXPECT_EQ(desktopKeys(), want) << row.name;
    switch (row.kind) {
      case kEdit:
        EXPECT_EQ(Text(h), row.wantText) << row.name;
        break;
      case kListview:
        EXPECT_EQ(LISTVIEW_GetSel(h), 1) << row.name;
        // Handing the key straight to the list view gives 0 as well, so its refusal does not
        // depend on how the key was routed.
        EXPECT_EQ(KitPatch_ListviewAddKey(h, row.key), 0) << row.name;
        break;
      case kButton:
        EXPECT_EQ(BUTTON_IsPressed(h), 0) << row.name;
        break;
      case kListbox:
        EXPECT_EQ(LISTBOX_GetSel(h), 1) << row.name;
        break;
      case kScrollbar:
        EXPECT_EQ(SCROLLBAR_GetValue(h), 1) << row.name;
        break;
    }
    // Removes the widget before the next round, so that those of earlier rows do not pile up under
    // the shared parent.
    WM_DeleteWindow(h);
  }
}

TEST_F(KitEditWidgets, EditTypesOnlyCharactersAndReportsTheCursor) {
  const WM_HWIN edit = Edit(10);
  gEncoder.clear();
  // The braces turn each character into an int: the loop can deduce its list only when all four
  // elements have one type.
  for (int key : {int{'a'}, int{'b'}, int{'c'}, GUI_KEY_LEFT}) Key(key);
  EXPECT_EQ(gEncoder, (std::vector<int>{1, 2, 3, 2}));
  // Machine codes type nothing and go on to the dispatcher.
  desktopKeys().clear();
  // Five single codes and the 31 from 348 to 378. Key leaves one record for each code, where Tap
  // in the routing test leaves two, so the sizes can be compared directly.
  std::vector<int> codes{327, 1536, 4155, 315, 512};
  for (int code = 348; code <= 378; ++code) codes.push_back(code);
  for (int code : codes) Key(code);
  EXPECT_EQ(Text(edit), "abc");
  // Asserted rather than expected, because the loop below indexes the records by the number of
  // codes.
  ASSERT_EQ(desktopKeys().size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(desktopKeys()[i].key, codes[i]);
  // A two-byte code is one character; Backspace removes both bytes.
  Key(0xB0A1);
  // The cursor still stands at 2 from the move left, so the character lands between 'b' and 'c'.
  // That makes four characters in five bytes. The literal is split because 'c' would otherwise
  // count as a hex digit of the escape.
  EXPECT_EQ(Text(edit), "ab\xB0\xA1" "c");
  EXPECT_EQ(EDIT_GetNumChars(edit), 4);
  Key(GUI_KEY_BACKSPACE);
  EXPECT_EQ(Text(edit), "abc");
  // Disabled: nothing is typed, the key still goes on.
  WM_DisableWindow(edit);
  desktopKeys().clear();
  Key('z');
  EXPECT_EQ(Text(edit), "abc");
  EXPECT_EQ(desktopKeys().size(), 1u);
}

// The status bar's fields are disabled edits written every pass: their
// cursor must never move the count the screens use as their selection.
TEST_F(KitEditWidgets, OnlyAnEnabledEditWritesItsCursorToTheEncoder) {
  const WM_HWIN edit = Edit(20);
  // Edit leaves the widget enabled and focused, and its own writes may have been recorded, so the
  // log is cleared after disabling and before the calls under test.
  WM_DisableWindow(edit);
  gEncoder.clear();
  EDIT_SetText(edit, "No level");
  EDIT_SetCursorAtChar(edit, 2);
  EXPECT_TRUE(gEncoder.empty());
  EXPECT_EQ(EDIT_GetCursorCharPos(edit), 2) << "the cursor itself still moves";
  WM_EnableWindow(edit);
  EDIT_SetText(edit, "abc");
  // One entry only: enabling does not report the cursor left at 2, and the next text moves it to
  // 3.
  EXPECT_EQ(gEncoder, (std::vector<int>{3}));
}

TEST_F(KitEditWidgets, EditOverwriteClampAndWholeCharacterReads) {
  const WM_HWIN six = Edit(6, "abcdef");
  // Setting the text left the cursor at 6, behind the last character. In overwrite mode it must
  // stand on a character place, so the switch pulls it back to 5.
  EDIT_SetInsertMode(six, 0);
  EXPECT_EQ(EDIT_GetCursorCharPos(six), 5);
  // 'x' replaces 'f' and the cursor cannot go past 5, so the move right does nothing and 'y'
  // replaces the 'x'.
  for (int key : {int{'x'}, GUI_KEY_RIGHT, int{'y'}, GUI_KEY_RIGHT}) Key(key);
  EXPECT_EQ(EDIT_GetCursorCharPos(six), 5);
  EXPECT_EQ(Text(six), "abcdey");
  // This edit now has the focus, so the 'a' goes here and not to the first one. With length 0
  // there is no place to stand on, and the cursor must stay at 0 rather than become -1.
  const WM_HWIN none = Edit(0);
  EDIT_SetInsertMode(none, 0);
  Key('a');
  EDIT_SetCursorAtChar(none, 3);
  EXPECT_EQ(EDIT_GetCursorCharPos(none), 0);
  EXPECT_EQ(EDIT_GetNumChars(none), 0);
  // 40 two-byte characters: 80 bytes keep 39 of them, never half of one.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xB0\xA1";
  const WM_HWIN edit = Edit(40, wide.c_str());
  // The terminator takes one of the 80 bytes. The 79 left hold 39 whole characters in 78 bytes,
  // and the odd byte stays unused.
  char buf[80];
  EDIT_GetText(edit, buf, sizeof buf);
  EXPECT_EQ(std::strlen(buf), 78u);
}

TEST_F(KitEditWidgets, DialogRowsMakeEditsAndLists) {
  // The first row makes the dialog window and the others become its children, with positions
  // relative to it. The last number of an edit row is its maximum length.
  const GUI_WIDGET_CREATE_INFO table[] = {
      {WINDOW_CreateIndirect, "", 1, 100, 100, 400, 300, 0, 0},
      {EDIT_CreateIndirect, "abcdefgh", 2, 10, 10, 200, 30, GUI_TA_RIGHT | GUI_TA_VCENTER, 5},
      {EDIT_CreateIndirect, "", 3, 10, 50, 200, 30, 0, 8},
      {LISTVIEW_CreateIndirect, "", 4, 10, 90, 300, 150, 0, 0},
  };
  const WM_HWIN root = GUI_CreateDialogBox(table, 4, nullptr, 0, 0, 0);
  const KitWinInfo right = KitTest_Window(WM_GetDialogItem(root, 2));
  EXPECT_EQ(right.kind, "EDIT");
  EXPECT_EQ(right.text, "abcde");  // cut to the maximum length
  EXPECT_EQ(right.values.at("maxLen"), 5);
  EXPECT_EQ(right.align, 13);
  // The dialog's left edge at 100 plus the row's own 10.
  EXPECT_EQ(right.rect.x0, 110);
  // A row with alignment 0 does not stay at 0: the edit centres its text vertically by default.
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(root, 3)).align, GUI_TA_LEFT | GUI_TA_VCENTER);
  const KitWinInfo list = KitTest_Window(WM_GetDialogItem(root, 4));
  EXPECT_EQ(list.kind, "LISTVIEW");
  EXPECT_EQ(KitTest_Window(LISTVIEW_GetHeader(WM_GetDialogItem(root, 4))).parent, WM_GetDialogItem(root, 4));
}

TEST_F(KitEditWidgets, PasswordIsNeverDrawnNorReadBack) {
  const WM_HWIN secret = Edit(12, "s3cret");
  EDIT_SetPasswordMode(secret, 1);
  // A normal edit of the same size and font that really holds six stars. If the masked one paints
  // the same pixels, nothing of its text, not even character widths, shows on the screen.
  const WM_HWIN stars = EDIT_CreateEx(10, 100, 300, 30, window_, WM_CF_SHOW, 0, 8, 12);
  EDIT_SetFont(stars, &KitTinyFont12x16);
  EDIT_SetText(stars, "******");
  // The first edit got the focus from the helper. Moving it to the parent keeps a cursor or focus
  // mark from making the two pictures differ, and GUI_Exec then paints both before the capture.
  WM_SetFocus(window_);
  GUI_Exec();
  const KitImage a = KitTest_Capture(10, 10, 300, 30);
  const KitImage b = KitTest_Capture(10, 100, 300, 30);
  EXPECT_EQ(a.px, b.px);
  // The test view of the widget gives the masked text, while EDIT_GetText still returns the real
  // one to the program.
  EXPECT_EQ(KitTest_Window(secret).text, "******");
  EXPECT_EQ(Text(secret), "s3cret");
}

TEST_F(KitEditWidgets, NumericModeOnTheKeyPath) {
  const WM_HWIN edit = Edit(11);
  EDIT_SetFloatMode(edit, 12.345f, -999.999f, 999.999f, 3, 0);
  EXPECT_EQ(KitTest_Window(edit).text, "+000012.345");
  EXPECT_EQ(EDIT_GetValue(edit), 12345);
  EXPECT_EQ(EDIT_GetFloatValue(edit), 12.345f);
  // Cleared after the mode is set, so the list checked further down holds just the moves made from
  // here on.
  gEncoder.clear();
  EDIT_SetCursorAtChar(edit, 4);
  Key('7');
  EXPECT_EQ(EDIT_GetValue(edit), 712345);
  EXPECT_EQ(EDIT_GetCursorCharPos(edit), 5);
  EDIT_SetCursorAtChar(edit, 6);
  Key(GUI_KEY_UP);
  // Place 6 is the ones digit, so Up adds 1.000, which is 1000 in thousandths.
  EXPECT_EQ(EDIT_GetValue(edit), 713345);
  Key(GUI_KEY_RIGHT);
  EXPECT_EQ(EDIT_GetCursorCharPos(edit), 8);
  // 4 and 6 come from the setter, 5 from the typed digit and 8 from the move right, which skips
  // the point at 7. Up changed the value without moving the cursor, so it left no entry.
  EXPECT_EQ(gEncoder, (std::vector<int>{4, 5, 6, 8}));
  EDIT_SetCursorAtChar(edit, 3);
  // Place 3 is the thousands digit: 713.345 would become 1713.345 and is clamped to the maximum.
  Key('1');
  EXPECT_EQ(EDIT_GetValue(edit), 999999);
  EDIT_SetCursorAtChar(edit, 0);
  // On the sign place Up negates instead of adding. The result is exactly the minimum, so no
  // clamping is needed.
  Key(GUI_KEY_UP);
  EXPECT_EQ(EDIT_GetValue(edit), -999999);
  // Setting the mode again replaces value and range together. 0.0005 is half a thousandth and is
  // rounded up to 1.
  EDIT_SetFloatMode(edit, 0.0005f, -1.0f, 1.0f, 3, 0);
  EXPECT_EQ(EDIT_GetValue(edit), 1);
}

TEST_F(KitEditWidgets, MultiEditConsumedKeysStopReadOnlyOnesGoOn) {
  struct Row {
    int key;
    bool consumed;
    bool consumedReadOnly;
  };
  // The same split as in the text model, now seen from outside: a consumed press must be missing
  // at the dispatcher. Up, Down and the page keys go on even in a writable edit.
  const Row rows[] = {
      {GUI_KEY_DELETE, true, false}, {GUI_KEY_BACKSPACE, true, false}, {GUI_KEY_ENTER, true, true},
      {GUI_KEY_LEFT, true, true},    {GUI_KEY_RIGHT, true, true},      {GUI_KEY_HOME, true, true},
      {GUI_KEY_END, true, true},     {GUI_KEY_INSERT, true, true},     {GUI_KEY_UP, false, false},
      {GUI_KEY_DOWN, false, false},  {GUI_KEY_PGUP, false, false},     {GUI_KEY_PGDOWN, false, false},
      {'a', true, false},            {350, false, false},              {362, false, false},
  };
  for (bool readOnly : {false, true}) {
    for (const Row& row : rows) {
      // A new widget for each key, since a key such as Delete or Insert changes the text or the
      // mode the next one would start from.
      const WM_HWIN h = Multi("ab\ncd\nef");
      MULTIEDIT_SetReadOnly(h, readOnly);
      // Between 'c' and 'd' on the middle line, where deleting and moving both have something to
      // work on.
      MULTIEDIT_SetCursorOffset(h, 4);
      desktopKeys().clear();
      Tap(row.key);
      const bool consumed = readOnly ? row.consumedReadOnly : row.consumed;
      // The release always goes on; the press only when not consumed.
      std::vector<KeyRecord> want;
      if (!consumed) want.push_back({row.key, 1, h});
      want.push_back({row.key, 0, h});
      EXPECT_EQ(desktopKeys(), want) << row.key << " read-only " << readOnly;
      if (readOnly) {
        EXPECT_EQ(MultiText(h), "ab\ncd\nef") << row.key;
      }
      WM_DeleteWindow(h);
    }
  }
}

TEST_F(KitEditWidgets, MultiEditPagesAtTheEndsOfTheBlock) {
  // Builds lines L0 to L18 without a line end after the last, which is why the count below is 19.
  std::string text = "L0";
  for (int i = 1; i < 19; ++i) text += "\nL" + std::to_string(i);
  const WM_HWIN h = Multi(text.c_str());
  const int keys[] = {GUI_KEY_UP, GUI_KEY_PGUP, GUI_KEY_DOWN, GUI_KEY_PGDOWN};
  const int lines[] = {0, 5, 18, 5};
  const char* want[] = {"prev 1", "prev 1", "next 0", "next 0"};
  for (int i = 0; i < 4; ++i) {
    KitPatch_MultiEditSetColLine(h, 0, lines[i]);
    // Cleared after the cursor is placed, so what is compared comes from the key alone.
    gPaging.clear();
    Key(keys[i]);
    EXPECT_EQ(gPaging, std::vector<std::string>{want[i]}) << i;
  }
  EXPECT_EQ(KitPatch_MultiEditGetNumLines(h), 19);
}

TEST_F(KitEditWidgets, MultiEditOperations) {
  MULTIEDIT_CreateEx(0, 0, 10, 10, window_, 0, 0, 9, 0, nullptr);
  const WM_HWIN unset = MULTIEDIT_CreateEx(0, 0, 10, 10, window_, 0, 0, 9, 0, nullptr);
  // Created with a null text, the widget has no text at all, not even a terminator to count.
  EXPECT_EQ(MULTIEDIT_GetTextSize(unset), 0);
  const WM_HWIN h = Multi("abcde\nx\xB0\xA1y");
  KitPatch_MultiEditCursorLineEnd(h);
  int col = -1;
  int line = -1;
  KitPatch_MultiEditGetColLine(h, &col, &line);
  EXPECT_EQ(col, 7);  // five 12-px characters
  EXPECT_EQ(line, 0);
  // The encoder gets character offsets: "y" ends at 9 characters, 10 bytes.
  gEncoder.clear();
  KitPatch_MultiEditSetColLine(h, 10, 1);
  EXPECT_EQ(gEncoder, (std::vector<int>{9}));
  int first = -1;
  int last = -1;
  KitPatch_MultiEditGetLineSpan(h, &first, &last);
  // The span is in character offsets as well; in bytes the line would end at 10.
  EXPECT_EQ(first, 6);
  EXPECT_EQ(last, 9);
  // "\r\n" is one line end; an offset inside it snaps before it.
  MULTIEDIT_SetText(h, "ab\r\ncd");
  MULTIEDIT_SetCursorOffset(h, 3);
  EXPECT_EQ(MULTIEDIT_GetCursorCharPos(h), 2);
  // Six bytes and the terminator: the line end counts as two bytes here, although the cursor
  // treats it as one step.
  EXPECT_EQ(MULTIEDIT_GetTextSize(h), 7);

  MULTIEDIT_SetText(h, "a\nb\nc");
  // The first line goes, which shows that setting the text put the cursor back on it from offset
  // 2. A single-line edit does the opposite and moves to the end.
  KitPatch_MultiEditDeleteLine(h);
  EXPECT_EQ(MultiText(h), "b\nc");
  EXPECT_EQ(MULTIEDIT_GetCursorCharPos(h), 0);
  // Offset 3 is the end of "b\nc", on the last line. Deleting that line keeps the line end before
  // it, so the cursor lands on an empty line at 2.
  MULTIEDIT_SetCursorOffset(h, 3);
  KitPatch_MultiEditDeleteLine(h);
  EXPECT_EQ(MultiText(h), "b\n");
  EXPECT_EQ(MULTIEDIT_GetCursorCharPos(h), 2);

  MULTIEDIT_SetText(h, "abc");
  MULTIEDIT_SetMaxNumChars(h, 4);
  MULTIEDIT_SetCursorOffset(h, 3);
  // 3 + 2 characters exceed the limit of 4, and nothing is inserted rather than a part.
  EXPECT_EQ(KitPatch_MultiEditInsertText(h, "xy"), 0);
  EXPECT_EQ(MultiText(h), "abc");
  MULTIEDIT_SetReadOnly(h, 1);
  EXPECT_EQ(KitPatch_MultiEditGetReadOnly(h), 1);
  // Read-only mode holds for keys, not for text inserted by the program. One more character just
  // reaches the limit.
  EXPECT_EQ(KitPatch_MultiEditInsertText(h, "z"), 1);
  EXPECT_EQ(MultiText(h), "abcz");
  EXPECT_EQ(KitPatch_MultiEditGetInsertMode(h), 1);
}

TEST_F(KitEditWidgets, CallsOnNullAndDeletedHandlesDoNothing) {
  const WM_HWIN edit = Edit(8, "a");
  const WM_HWIN multi = Multi("a\nb");
  const WM_HWIN list = LISTVIEW_CreateEx(0, 0, 100, 100, window_, WM_CF_SHOW, 0, 7);
  const WM_HWIN header = LISTVIEW_GetHeader(list);
  // Deleting the parent takes its children along, so all four handles, the header inside the list
  // view included, are dead from here on.
  WM_DeleteWindow(window_);
  GUI_Exec();
  // Every call runs on every handle whatever its kind, plus 0. Calls without a result are checked
  // by the test getting through them.
  for (WM_HWIN h : {edit, multi, list, header, 0}) {
    EDIT_SetText(h, "x");
    EDIT_SetFloatMode(h, 1.0f, 0.0f, 2.0f, 1, 0);
    KitPatch_EditAddKey(h, 'a');
    KitPatch_EditSetCursorPos(h, 1);
    EXPECT_EQ(EDIT_GetValue(h), 0);
    // Filled beforehand, so the empty string proves that the call still ends the caller's buffer
    // for a dead handle.
    char buf[4] = "zz";
    EDIT_GetText(h, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    MULTIEDIT_SetText(h, "x");
    EXPECT_EQ(KitPatch_MultiEditAddKey(h, 'a'), 0);
    KitPatch_MultiEditCursorLineEnd(h);
    // No real span starts at -7, so finding it again shows that the outputs were left untouched.
    int first = -7;
    int last = -7;
    KitPatch_MultiEditGetLineSpan(h, &first, &last);
    EXPECT_EQ(first, -7);
    EXPECT_EQ(KitPatch_MultiEditInsertText(h, "x"), 0);
    KitPatch_MultiEditDeleteLine(h);
    LISTVIEW_AddRow(h, nullptr);
    LISTVIEW_SetSel(h, 0);
    EXPECT_EQ(LISTVIEW_GetSel(h), -1);
    EXPECT_EQ(LISTVIEW_GetFirstVisibleRow(h), 0);
    HEADER_SetHeight(h, 30);
    EXPECT_EQ(HEADER_GetHeight(h), 0);
  }
  // A result of 0 means there was nothing left to do, so none of the calls above queued any
  // painting.
  EXPECT_EQ(GUI_Exec(), 0);
}

// ---- List view.

class KitListview : public KitEditWidgets {
 protected:
  // The parent window sits at 0, 0, so the list's position is also its place on the screen, and At
  // can use kX and kY directly.
  static constexpr int kX = 20;
  static constexpr int kY = 40;
  static constexpr GUI_COLOR kSelFocus = 0x0000C0;
  // The header takes 30 of the height and the rows share the rest, so the caller picks the number
  // of visible rows through the height. Both columns are 100 wide, and the second starts at kX +
  // 100.
  WM_HWIN List(int rows, int height) {
    const WM_HWIN h = LISTVIEW_CreateEx(kX, kY, 300, height, window_, WM_CF_SHOW, 0, 7);
    LISTVIEW_SetFont(h, &FontGb24);
    HEADER_SetHeight(LISTVIEW_GetHeader(h), 30);
    LISTVIEW_AddColumn(h, 100, "Name", GUI_TA_LEFT);
    LISTVIEW_AddColumn(h, 100, "Value", GUI_TA_RIGHT);
    LISTVIEW_SetBkColor(h, LISTVIEW_CI_SELFOCUS, kSelFocus);
    for (int i = 0; i < rows; ++i) {
      // The row gets a pointer into name, which lives for one round of the loop, so the pointer
      // holds just for the call that adds the row.
      const std::string name = "row" + std::to_string(i);
      const char* texts[] = {name.c_str(), "1"};
      LISTVIEW_AddRow(h, texts);
    }
    WM_SetFocus(h);
    return h;
  }
  // Reads a pixel from the frame as a colour index, so expected colours go through LCD_Color2Index
  // before the compare.
  static LCD_PIXELINDEX At(int x, int y) { return KitSession::FrameIndex(x, y); }
};

TEST_F(KitListview, RowsAreAsHighAsTheFontUnderTheHeader) {
  // The sums below count with 24 pixels a row. Another font height would make them all fail, so
  // this stops the test first.
  ASSERT_EQ(FontGb24.ySize, 24);
  // The header and exactly ten rows, which gives the same scroll steps as ten visible rows in the
  // row model.
  const WM_HWIN h = List(40, 30 + 10 * 24);
  const std::pair<int, int> steps[] = {{39, 30}, {38, 30}, {39, 30}, {0, 0}, {10, 1}};
  for (const auto& [sel, first] : steps) {
    LISTVIEW_SetSel(h, sel);
    EXPECT_EQ(LISTVIEW_GetFirstVisibleRow(h), first) << sel;
  }
  // Row r's top is 30 + (r - first) x 24 below the list's top: where the
  // selected row's colour starts (column 1's text is at its right edge).
  GUI_Exec();
  // Row 10 is selected with first row 1, so it is the tenth visible row: 40 + 30 + 216 = 286.
  const int top = kY + 30 + (10 - 1) * 24;
  EXPECT_EQ(At(kX + 110, top), LCD_Color2Index(kSelFocus));
  EXPECT_EQ(At(kX + 110, top + 23), LCD_Color2Index(kSelFocus));
  // One pixel above and one below must differ, so the coloured band is exactly 24 high. The lower
  // one, at 310, already lies below the list.
  EXPECT_NE(At(kX + 110, top - 1), LCD_Color2Index(kSelFocus));
  EXPECT_NE(At(kX + 110, top + 24), LCD_Color2Index(kSelFocus));
}

TEST_F(KitListview, DeletingTheSelectedLastRowSelectsTheNewLast) {
  const WM_HWIN h = List(5, 200);
  LISTVIEW_SetSel(h, 4);
  LISTVIEW_DeleteRow(h, 4);
  EXPECT_EQ(LISTVIEW_GetSel(h), 3);
  EXPECT_EQ(LISTVIEW_GetNumRows(h), 4u);
  // The selection starts at row 3 of four and moves up with its row at every deletion until that
  // row is deleted itself.
  for (int i = 0; i < 4; ++i) LISTVIEW_DeleteRow(h, 0);
  EXPECT_EQ(LISTVIEW_GetSel(h), -1);
}

TEST_F(KitListview, CellColourBeatsTheListsPerState) {
  const WM_HWIN h = List(3, 200);
  constexpr GUI_COLOR kCell = 0x00C000;
  // The cell's colour is set for the selected and focused state alone, so in other states the
  // list's colours must still show.
  LISTVIEW_SetItemBkColor(h, 1, 1, LISTVIEW_CI_SELFOCUS, kCell);
  LISTVIEW_SetSel(h, 1);
  GUI_Exec();
  // Below the 30 of the header and the 24 of row 0, two pixels into row 1.
  const int y = kY + 30 + 24 + 2;
  EXPECT_EQ(At(kX + 5, y), LCD_Color2Index(kSelFocus));  // column 0: the list's
  EXPECT_EQ(At(kX + 105, y), LCD_Color2Index(kCell));    // column 1: the cell's
  // Without focus the row shows SEL, where the cell sets nothing.
  WM_SetFocus(window_);
  GUI_Exec();
  // The cell has no colour for this state, so the list's own one for a selected row without focus
  // comes through.
  EXPECT_EQ(At(kX + 105, y), LCD_Color2Index(LISTVIEW_GetBkColor(h, LISTVIEW_CI_SEL)));
}

}  // namespace
