// Text models of the edit widgets and the list view, without windows: the
// single-line edit's keys and cursor setter (whole two-byte characters, the
// encoder, overwrite clamping), its numeric mode, the multi-line edit's keys,
// paging and added operations, and the list view's selection and scroll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/KitPatch.h"
#include "platform/kit/edit_text.h"
#include "platform/kit/kit_keys.h"
#include "platform/kit/listview_rows.h"
#include "platform/kit/multiedit_text.h"
#include "tests/platform/kit/tiny_font.h"

namespace {

// The hooks take plain functions without a context argument, so what they record has to live in
// globals. The fixture empties both logs before each test.
std::vector<int> gEncoder;
std::vector<std::string> gPaging;

void RecordEncoder(int count) { gEncoder.push_back(count); }
// Direction and flag go into one string, so a single compare with "prev 1" checks which hook ran,
// with what argument and how often.
void RecordPrev(int flag) { gPaging.push_back("prev " + std::to_string(flag)); }
void RecordNext(int flag) { gPaging.push_back("next " + std::to_string(flag)); }

// Holds the hooks for the length of one test. The models themselves are plain values built inside
// the tests, so the two hooks and their logs are the state that has to be reset.
class EditModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gEncoder.clear();
    gPaging.clear();
    KIT_SetEncoderHook(RecordEncoder);
    KitPatch_SetPagingHooks(RecordPrev, RecordNext);
  }
  // The hooks are set through free functions and belong to no model, so they would outlive the
  // test. Taking them out keeps later tests from writing into these logs.
  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    KitPatch_SetPagingHooks(nullptr, nullptr);
  }
  // The order matters: the text setter cuts to maxLen, so the limit comes first, and it puts the
  // cursor behind the last character, so the wanted cursor is written afterwards. That write goes
  // straight to the field and reports nothing to the encoder.
  static EditModel Edit(const char* text, int maxLen, int cursor, bool insert = true) {
    EditModel e;
    e.maxLen = maxLen;
    EditText_SetText(e, text);
    e.insertMode = insert;
    e.cursor = cursor;
    return e;
  }
};

// A wiped text leaves no byte of what was typed or deleted in its buffer.
TEST_F(EditModelTest, WipeZeroesTheWholeBuffer) {
  EditModel e = Edit("", 40, 0);
  // 31 characters under a limit of 40: everything is typed, and the text is too long for the usual
  // small-string storage inside std::string.
  for (const char c : std::string("secret-password-longer-than-sso")) EditText_AddKey(e, c);
  for (int i = 0; i < 10; ++i) EditText_AddKey(e, GUI_KEY_BACKSPACE);  // deleted bytes stay behind the end
  // Address and capacity are taken before the wipe, so the check below covers the bytes that held
  // the typed text, whatever the string does to its length.
  const char* buffer = e.text.data();
  const size_t capacity = e.text.capacity();
  EditText_Wipe(e);
  EXPECT_EQ(e.text, "");
  EXPECT_EQ(e.cursor, 0);
  ASSERT_EQ(e.text.data(), buffer);  // no reallocation: the old buffer is the one checked
  // Compares up to the capacity, not the length. After the wipe the length is 0, so a compare over
  // the length would pass even with the old characters still there.
  EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
}

TEST_F(EditModelTest, KeysActOnWholeCharacters) {
  // One character in two bytes. As a key it arrives as the single code 0xB0A1, lead byte in the
  // high half.
  const std::string two = "\xB0\xA1";
  // Both cursors count characters, not bytes: in "a" + two + "b", cursor 2 stands behind the
  // two-byte character, which is byte 3.
  struct Case {
    const char* name;
    std::string text;
    int maxLen;
    int cursor;
    bool insert;
    std::vector<int> keys;
    std::string want;
    int wantCursor;
  };
  // In overwrite mode the last cursor place is maxLen - 1. With a limit of 6, 'x' at 5 replaces
  // 'f' and the cursor stays at 5, and GUI_KEY_INSERT pulls a cursor at 6 back to 5. With a limit
  // of 0 the same sum would give -1, so the cursor has to stop at 0. The last row holds codes that
  // must not type although some have a printable low byte: 0x016A ends in 'j' and 0x10041 in 'A'.
  // 0xB020 has a lead byte but no valid second byte.
  const Case cases[] = {
      {"tilde up", "~", 8, 0, true, {GUI_KEY_UP}, "\x7F", 0},
      {"space down stays", " ", 8, 0, true, {GUI_KEY_DOWN}, " ", 0},
      {"up behind the end", "a", 8, 1, true, {GUI_KEY_UP}, "a", 1},
      {"type two-byte", "ab", 8, 1, true, {0xB0A1}, "a" + two + "b", 2},
      {"backspace two-byte", "a" + two + "b", 8, 2, true, {GUI_KEY_BACKSPACE}, "ab", 1},
      {"delete two-byte", two + "b", 8, 0, true, {GUI_KEY_DELETE}, "b", 0},
      {"overwrite two-byte", two + "b", 8, 0, false, {'x'}, "xb", 1},
      {"up on two-byte", two, 8, 0, true, {GUI_KEY_UP}, two, 0},
      {"backspace at start", "ab", 8, 0, true, {GUI_KEY_BACKSPACE}, "ab", 0},
      {"full", "abc", 3, 3, true, {'d'}, "abc", 3},
      {"max 0", "", 0, 0, true, {'a', GUI_KEY_RIGHT}, "", 0},
      {"max 0 overwrite", "", 0, 0, false, {'a', GUI_KEY_RIGHT}, "", 0},
      {"overwrite max 6", "abcdef", 6, 5, false, {'x', GUI_KEY_RIGHT}, "abcdex", 5},
      {"insert toggles and clamps", "abcdef", 6, 6, true, {GUI_KEY_INSERT}, "abcdef", 5},
      {"machine and control codes", "", 8, 0, true,
       {327, 348, 362, 378, 1536, 4155, 315, 512, 0x016A, 127, 9, 13, 27, 25, 0xB020, 0x10041}, "", 0},
  };
  for (const Case& c : cases) {
    EditModel e = Edit(c.text.c_str(), c.maxLen, c.cursor, c.insert);
    for (int key : c.keys) EditText_AddKey(e, key);
    EXPECT_EQ(e.text, c.want) << c.name;
    EXPECT_EQ(e.cursor, c.wantCursor) << c.name;
  }
}

TEST_F(EditModelTest, EveryCursorMoveReachesTheEncoder) {
  EditModel e = Edit("", 10, 0);
  // Building the model already goes through the text setter, so whatever that reported is dropped
  // before the keys are counted.
  gEncoder.clear();
  for (int key : std::vector<int>{'a', 'b', 'c', GUI_KEY_LEFT}) EditText_AddKey(e, key);
  // The hook gets the absolute cursor position, not a step: three typed characters give 1, 2, 3
  // and the move left gives 2 again.
  EXPECT_EQ(gEncoder, (std::vector<int>{1, 2, 3, 2}));
  gEncoder.clear();
  EditText_SetCursorPos(e, 2);  // unchanged: no write
  EditText_SetText(e, "wxyz");
  // The single entry comes from the text setter, which moves the cursor from 2 to the end of the
  // four new characters.
  EXPECT_EQ(gEncoder, (std::vector<int>{4}));
}

TEST_F(EditModelTest, SetTextCutsWholeCharactersAndPasswordHidesThem) {
  EditModel e = Edit("", 3, 0);
  // The literal is split because 'b' and 'c' are hex digits and would be read as part of the \xA1
  // escape. The limit of 3 counts characters, so 'a', the two-byte character and 'b' stay, four
  // bytes in all.
  EditText_SetText(e, "a\xB0\xA1" "bc");
  EXPECT_EQ(e.text, "a\xB0\xA1" "b");
  EXPECT_EQ(EditText_NumChars(e), 3);
  e.password = true;
  // One star for each character: the four bytes show as three stars, not four.
  EXPECT_EQ(EditText_Shown(e), "***");
  // A smaller limit cuts the text already there and takes the cursor along, here from 3 to 2.
  EditText_SetMaxLen(e, 2);
  EXPECT_EQ(e.text, "a\xB0\xA1");
  EXPECT_EQ(e.cursor, 2);
}

class NumericModelTest : public EditModelTest {
 protected:
  // The eleven places are the sign, six whole digits, the point and three decimals. maxLen has to
  // be set before the mode, since the number is padded to that width. The value is held as a whole
  // number of thousandths, 12.345 as 12345.
  EditModel Float() {
    EditModel e;
    e.maxLen = 11;
    EditText_SetFloatMode(e, 12.345f, -999.999f, 999.999f, 3, 0);
    return e;
  }
};

TEST_F(NumericModelTest, ShowsSignZerosAndPoint) {
  EditModel e = Float();
  EXPECT_EQ(e.text, "+000012.345");
  EXPECT_EQ(EditText_GetValue(e), 12345);
  EXPECT_EQ(EditText_GetFloatValue(e), 12.345f);
  // Numeric mode turns insert mode off by itself, so a typed digit replaces one and the width
  // stays fixed.
  EXPECT_FALSE(e.insertMode);
  // Scaling to 3 decimals turns 0.0005 into 0.5, which becomes 1, while -0.5 becomes 0. Rounding
  // halves away from zero would give -1 there.
  EXPECT_EQ(EditText_Scale(0.0005f, 3), 1);
  EXPECT_EQ(EditText_Scale(-0.0005, 3), 0);  // halves go up
  EXPECT_EQ(EditText_Scale(-12.345f, 3), -12345);
}

TEST_F(NumericModelTest, KeysTable) {
  // The wanted value is in thousandths, so 712345 stands for 712.345.
  struct Case {
    const char* name;
    int cursor;
    std::vector<int> keys;
    int32_t want;
    int wantCursor;
    const char* wantText;
  };
  // Place 0 is the sign, 1 to 6 the whole digits, 7 the point and 8 to 10 the decimals. '7' at
  // place 4, the hundreds, turns 12.345 into 712.345 and moves to 5, where Up adds ten: 722.345.
  // '1' at place 3 would make 1012.345, so the value is clamped to 999.999, yet the cursor still
  // moves on. Two Downs at place 5 go from 12.345 over 2.345 to -7.655, changing the sign on the
  // way.
  const Case cases[] = {
      {"digit replaces, moves right", 4, {'7'}, 712345, 5, "+000712.345"},
      {"up adds one of the digit", 4, {'7', GUI_KEY_UP}, 722345, 5, "+000722.345"},
      {"up at 6", 6, {GUI_KEY_UP}, 13345, 6, "+000013.345"},
      {"right skips the point", 6, {GUI_KEY_RIGHT}, 12345, 8, "+000012.345"},
      {"left skips the point", 8, {GUI_KEY_LEFT}, 12345, 6, "+000012.345"},
      {"digit before the point", 6, {'9'}, 19345, 8, "+000019.345"},
      {"clamped to max", 3, {'1'}, 999999, 4, "+000999.999"},
      {"up on the sign negates", 0, {GUI_KEY_UP}, -12345, 0, "-000012.345"},
      {"minus on the sign", 0, {'-'}, -12345, 1, "-000012.345"},
      {"minus elsewhere", 5, {'-'}, 12345, 5, "+000012.345"},
      {"down past zero", 5, {GUI_KEY_DOWN, GUI_KEY_DOWN}, 12345 - 20000, 5, "-000007.655"},
      {"last place stays", 10, {'9', GUI_KEY_RIGHT}, 12349, 10, "+000012.349"},
      {"digit on the sign", 0, {'5'}, 12345, 0, "+000012.345"},
  };
  for (const Case& c : cases) {
    EditModel e = Float();
    e.cursor = c.cursor;
    for (int key : c.keys) EditText_AddKey(e, key);
    EXPECT_EQ(EditText_GetValue(e), c.want) << c.name;
    EXPECT_EQ(e.cursor, c.wantCursor) << c.name;
    EXPECT_EQ(e.text, c.wantText) << c.name;
  }
}

TEST_F(NumericModelTest, SignAtZeroThenDigitsGivesNegative) {
  EditModel e;
  e.maxLen = 5;
  EditText_SetDecMode(e, 0, -999, 999, 0, GUI_EDIT_SIGNED);
  EXPECT_EQ(e.text, "+0000");
  e.cursor = 0;
  // The '-' comes while the value is still 0, and an integer 0 has no sign, so the model must
  // remember the minus until a digit makes the value nonzero. The keys fill places 0 to 4 in turn.
  for (int key : std::vector<int>{'-', '0', '0', '4', '2'}) EditText_AddKey(e, key);
  EXPECT_EQ(EditText_GetValue(e), -42);
  EXPECT_EQ(e.text, "-0042");
  EditModel u;  // unsigned: no sign place, never below the minimum
  u.maxLen = 4;
  // The width comes from maxLen, not from the maximum: four places are shown although 9999999 has
  // seven digits.
  EditText_SetDecMode(u, 7, 1, 9999999, 0, 0);
  EXPECT_EQ(u.text, "0007");
  u.cursor = 3;
  // Six steps lead from 7 down to 1; the other four must leave the value at the minimum.
  for (int i = 0; i < 10; ++i) EditText_AddKey(u, GUI_KEY_DOWN);
  EXPECT_EQ(EditText_GetValue(u), 1);
}

// ---- Multi-line edit.

class MultiEditModelTest : public EditModelTest {
 protected:
  // The font is needed to turn columns into characters, and visibleLines is the distance of a page
  // move inside the text. The cursor is written directly, after the text is set, so this step
  // reports nothing.
  static MultiEditModel Multi(const char* text, int cursor = 0) {
    MultiEditModel m;
    m.font = &KitTinyFont12x16;
    m.visibleLines = 5;
    MultiEditText_SetText(m, text);
    m.cursor = cursor;
    return m;
  }
  // Puts the line ends between lines and none after the last, so the text has exactly n lines.
  static std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "\nL" : "L") + std::to_string(i);
    return s;
  }
};

TEST_F(MultiEditModelTest, ConsumedKeysByReadOnly) {
  struct Case {
    int key;
    bool consumedWritable;
    bool consumedReadOnly;
  };
  // Up, Down and the page keys count as not consumed even though they can move the cursor, so a
  // caller still passes them on. Enter is the reverse in read-only mode: consumed, but without
  // changing the text.
  const Case cases[] = {
      {GUI_KEY_DELETE, true, false}, {GUI_KEY_BACKSPACE, true, false}, {GUI_KEY_ENTER, true, true},
      {GUI_KEY_LEFT, true, true},    {GUI_KEY_RIGHT, true, true},      {GUI_KEY_HOME, true, true},
      {GUI_KEY_END, true, true},     {GUI_KEY_INSERT, true, true},     {GUI_KEY_UP, false, false},
      {GUI_KEY_DOWN, false, false},  {GUI_KEY_PGUP, false, false},     {GUI_KEY_PGDOWN, false, false},
      {'a', true, false},            {350, false, false},              {362, false, false},
      {GUI_KEY_ESCAPE, false, false}, {GUI_KEY_SHIFT, false, false},   {0xB0A1, true, false},
  };
  for (const Case& c : cases) {
    for (bool readOnly : {false, true}) {
      // Offset 4 lies between 'c' and 'd' on the middle line, so deleting, moving and changing
      // line all have something to act on.
      MultiEditModel m = Multi("ab\ncd\nef", 4);
      m.readOnly = readOnly;
      const std::string before = m.text;
      const MultiEditKeyResult r = MultiEditText_AddKey(m, c.key);
      EXPECT_EQ(r.consumed, readOnly ? c.consumedReadOnly : c.consumedWritable) << c.key << " ro " << readOnly;
      if (readOnly) {
        EXPECT_EQ(m.text, before) << c.key;
      }
    }
  }
  // Not being consumed is not enough: these codes must also leave the text alone, so just the 'x'
  // arrives.
  MultiEditModel typed = Multi("ab", 1);
  for (int key : std::vector<int>{362, 350, 0x016A, 'x'}) MultiEditText_AddKey(typed, key);
  EXPECT_EQ(typed.text, "axb");
}

TEST_F(MultiEditModelTest, PagingAtTheEndsOfTheBlock) {
  struct Case {
    int lines;
    int line;
    int key;
    const char* want;  // paging call, or "" for a move inside the text
    int wantLine;
  };
  const Case cases[] = {
      {19, 0, GUI_KEY_UP, "prev 1", 0},     {19, 5, GUI_KEY_UP, "", 4},
      {19, 5, GUI_KEY_PGUP, "prev 1", 5},   {25, 0, GUI_KEY_PGUP, "prev 1", 0},
      {25, 12, GUI_KEY_PGUP, "", 7},        {19, 18, GUI_KEY_DOWN, "next 0", 18},
      {19, 5, GUI_KEY_DOWN, "", 6},         {19, 5, GUI_KEY_PGDOWN, "next 0", 5},
      {25, 12, GUI_KEY_PGDOWN, "", 17},     {25, 24, GUI_KEY_PGDOWN, "next 0", 24},
  };
  for (const Case& c : cases) {
    MultiEditModel m = Multi(Lines(c.lines).c_str());
    MultiEditText_SetColLine(m, 1, c.line);
    gPaging.clear();
    MultiEditText_AddKey(m, c.key);
    EXPECT_EQ(gPaging, c.want[0] ? std::vector<std::string>{c.want} : std::vector<std::string>{})
        << c.lines << " " << c.line << " " << c.key;
    EXPECT_EQ(MultiEditText_CursorLine(m), c.wantLine) << c.lines << " " << c.line << " " << c.key;
  }
}

TEST_F(MultiEditModelTest, CrLfIsOneLineEnd) {
  MultiEditModel m = Multi("ab\r\ncd");
  EXPECT_EQ(MultiEditText_NumLines(m), 2);
  gEncoder.clear();
  // Offsets are a 0, b 1, '\r' 2, '\n' 3, c 4. An offset of 3 would split the line end, so it
  // snaps back to 2, and the encoder gets the snapped value.
  MultiEditText_SetCursorPos(m, 3);  // between '\r' and '\n'
  EXPECT_EQ(m.cursor, 2);
  MultiEditText_AddKey(m, GUI_KEY_RIGHT);
  EXPECT_EQ(m.cursor, 4);
  MultiEditText_AddKey(m, GUI_KEY_LEFT);
  EXPECT_EQ(m.cursor, 2);
  EXPECT_EQ(gEncoder, (std::vector<int>{2, 4, 2}));
  m.cursor = 4;
  // Deleting just the '\n' would leave a stray '\r', so Backspace takes both bytes.
  MultiEditText_AddKey(m, GUI_KEY_BACKSPACE);
  EXPECT_EQ(m.text, "abcd");
  EXPECT_EQ(m.cursor, 2);
  m = Multi("ab\r\ncd", 2);
  m.insertMode = false;
  MultiEditText_AddKey(m, 'x');  // a line end is never overwritten
  EXPECT_EQ(m.text, "abx\r\ncd");
  int first = -1;
  int last = -1;
  m.cursor = 1;
  // The end of the span is the offset of the '\r', so the line end is not part of it: "abx" runs
  // from 0 to 3, where the line-end move also stops.
  MultiEditText_LineSpan(m, 0, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 3);
  MultiEditText_CursorLineEnd(m);
  EXPECT_EQ(m.cursor, 3);
}

TEST_F(MultiEditModelTest, ColumnsAreEightPixelUnits) {
  MultiEditModel m = Multi("abcde\nxy", 5);
  int col = -1;
  int line = -1;
  MultiEditText_GetColLine(m, &col, &line);
  // 60 / 8 is 7.5 and is rounded down to 7, so a column is a pixel measure and not a character
  // index.
  EXPECT_EQ(col, 7);  // 5 x 12 px = 60 px
  EXPECT_EQ(line, 0);
  MultiEditText_SetColLine(m, 3, 0);  // 24 px: nearest is 2 x 12
  EXPECT_EQ(m.cursor, 2);
  MultiEditText_SetColLine(m, 40, 1);  // past the end of line 1
  EXPECT_EQ(m.cursor, 8);
  MultiEditText_SetColLine(m, 0, 9);   // below the last line
  EXPECT_EQ(m.cursor, 6);
}

TEST_F(MultiEditModelTest, InsertTextAndDeleteLine) {
  MultiEditModel m = Multi("a\nb\nc");
  EXPECT_TRUE(MultiEditText_DeleteLine(m));
  EXPECT_EQ(m.text, "b\nc");
  EXPECT_EQ(m.cursor, 0);
  m = Multi("a\nb\nc", 5);
  // The last line has no line end of its own. The one before it stays, leaving an empty last line
  // with the cursor at its start.
  MultiEditText_DeleteLine(m);
  EXPECT_EQ(m.text, "a\nb\n");
  EXPECT_EQ(m.cursor, 4);
  m = Multi("a\r\nbb\r\nc", 4);
  MultiEditText_DeleteLine(m);
  EXPECT_EQ(m.text, "a\r\nc");
  EXPECT_EQ(m.cursor, 3);
  m = Multi("");
  EXPECT_FALSE(MultiEditText_DeleteLine(m));

  m = Multi("ab", 1);
  m.maxNumChars = 4;
  // Inserting is all or nothing: 2 + 3 characters exceed the limit of 4, so not even the "xy" that
  // would fit is taken.
  EXPECT_EQ(MultiEditText_InsertText(m, "xyz"), 0);
  EXPECT_EQ(m.text, "ab");
  EXPECT_EQ(MultiEditText_InsertText(m, nullptr), 0);
  m.readOnly = true;
  // Read-only mode stops keys but not this call. 2 + 2 characters just reach the limit, the line
  // end counting as one. The result is a success flag, not a count.
  EXPECT_EQ(MultiEditText_InsertText(m, "\nx"), 1);
  EXPECT_EQ(m.text, "a\nxb");
  EXPECT_EQ(m.cursor, 3);
  m.maxNumChars = 0;
  m.bufSize = 6;  // five bytes and the terminator
  // With the character limit off, bytes decide: four are in use, so a two-byte character and the
  // terminator would need 7 of 6. One more single byte fits exactly.
  EXPECT_EQ(MultiEditText_InsertText(m, "\xB0\xA1"), 0);
  EXPECT_EQ(MultiEditText_InsertText(m, "y"), 1);
  EXPECT_EQ(MultiEditText_TextSize(m), 6);
}

TEST_F(MultiEditModelTest, TextSizeAndCharacterOffsets) {
  MultiEditModel m;
  // A model whose text was never set has size 0; a set but empty text has size 1, the terminator.
  EXPECT_EQ(MultiEditText_TextSize(m), 0);
  MultiEditText_SetText(m, "");
  EXPECT_EQ(MultiEditText_TextSize(m), 1);
  m.font = &KitTinyFont12x16;
  MultiEditText_SetText(m, "\xB0\xA1" "a");
  gEncoder.clear();
  MultiEditText_AddKey(m, GUI_KEY_END);
  EXPECT_EQ(gEncoder, (std::vector<int>{2}));
  // The same cursor in three units: 2 characters, 3 bytes and 28 pixels.
  EXPECT_EQ(MultiEditText_CursorByte(m), 3);
  EXPECT_EQ(MultiEditText_CursorX(m), 16 + 12);
  MultiEditText_AddKey(m, GUI_KEY_BACKSPACE);
  MultiEditText_AddKey(m, GUI_KEY_BACKSPACE);
  EXPECT_EQ(m.text, "");
  m.bufSize = 4;
  // The text needs five bytes with its terminator and has four. Setting text cuts it, unlike
  // inserting, but at a character border.
  MultiEditText_SetText(m, "ab\xB0\xA1");
  EXPECT_EQ(m.text, "ab");
}

// ---- List view rows.

TEST(ListviewRowsTest, SelectionScrollsByTheFewestRows) {
  ListviewRows l;
  ListviewRows_AddColumn(l);
  for (int i = 0; i < 40; ++i) ListviewRows_Add(l, nullptr, 0);
  ListviewRows_SetVisible(l, 10);
  // Ten rows are visible, so row 39 needs first row 30, and 38 is then still in view. Row 10 after
  // row 0 needs a scroll by one. -1 clears the selection and 40 is no row; neither moves the
  // scroll.
  const std::pair<int, int> steps[] = {{39, 30}, {38, 30}, {39, 30}, {0, 0}, {10, 1}, {-1, 1}, {40, 1}};
  for (const auto& [sel, first] : steps) {
    ListviewRows_SetSel(l, sel);
    EXPECT_EQ(l.first, first) << sel;
  }
  EXPECT_EQ(l.sel, -1);
}

TEST(ListviewRowsTest, DeletingKeepsTheSelectionOnARow) {
  ListviewRows l;
  ListviewRows_AddColumn(l);
  const char* texts[] = {"x"};
  for (int i = 0; i < 3; ++i) ListviewRows_Add(l, texts, 1);
  ListviewRows_SetSel(l, 2);
  // The selection goes 2, 1, 0, -1: it falls back when the last row goes, follows its row when one
  // above it goes, and ends when no row is left.
  ListviewRows_Delete(l, 2);
  EXPECT_EQ(l.sel, 1);  // the new last row
  ListviewRows_Delete(l, 0);
  EXPECT_EQ(l.sel, 0);  // moved up with its row
  ListviewRows_Delete(l, 0);
  EXPECT_EQ(l.sel, -1);
  EXPECT_EQ(ListviewRows_Count(l), 0);
}

}  // namespace
