// Multi-line edit text model: character offsets over the double-byte
// encoding, lines and their ends, the encoder-reporting cursor setter, the
// key handler with block paging at the ends of the text, and the editor's
// added operations (line span, column and line, insert text, delete line).
#include "platform/kit/multiedit_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/kit/GUI.h"
#include "platform/kit/kit_keys.h"
#include "platform/kit/kitpatch_hooks.h"

namespace {

// Byte offset of every character, and the text's length last.
std::vector<int> CharStarts(const std::string& text) {
  std::vector<int> starts;
  int b = 0;
  // The walk ends at the terminator and also at a lead byte with no second byte, where
  // GUI_DB_CharLen gives 0; such a byte belongs to no character. The bytes 0x41 0x81 0x40 give the
  // offsets 0, 1 and 3, which is two characters.
  for (int n; (n = GUI_DB_CharLen(text.c_str() + b)) > 0; b += n) starts.push_back(b);
  starts.push_back(b);
  return starts;
}

// An index of one state of the text. It refers to the string but computes the offsets once, so
// after an edit of the string the object is stale and a new one must be built.
class Chars {
 public:
  explicit Chars(const std::string& text) : text_(text), starts_(CharStarts(text)) {}
  int Count() const { return static_cast<int>(starts_.size()) - 1; }
  // The clamp lets callers ask for the character after the last one; they get the text's byte
  // length, so a span computed at the end comes out as 0 bytes.
  int Byte(int c) const { return starts_[static_cast<size_t>(std::clamp(c, 0, Count()))]; }
  // The byte of a single-byte character at c, else 0.
  char At(int c) const {
    // Two-byte characters give 0, so a second byte that equals '\r' or '\n' is never taken for a
    // line end.
    if (c < 0 || c >= Count() || Byte(c + 1) - Byte(c) != 1) return 0;
    return text_[static_cast<size_t>(Byte(c))];
  }
  bool IsCrLf(int c) const { return At(c) == '\r' && At(c + 1) == '\n'; }
  // Characters of the unit at c: a "\r\n" line end counts as one unit.
  int UnitLen(int c) const {
    if (c >= Count()) return 0;
    return IsCrLf(c) ? 2 : 1;
  }
  // The nearest valid cursor offset: inside the text, not inside "\r\n".
  int Snap(int c) const {
    c = std::clamp(c, 0, Count());
    // In "A\r\nB" offset 2 lies between '\r' and '\n' and becomes 1, while offset 3 stays.
    return (c > 0 && IsCrLf(c - 1)) ? c - 1 : c;
  }
  int LineOf(int c) const {
    int line = 0;
    for (int i = 0; i < std::min(c, Count()); ++i) line += At(i) == '\n' ? 1 : 0;
    return line;
  }
  // An empty text has one line, and a text that ends in '\n' has an empty last line.
  int NumLines() const { return LineOf(Count()) + 1; }
  int LineStart(int line) const {
    if (line <= 0) return 0;
    for (int i = 0; i < Count(); ++i) {
      if (At(i) == '\n' && --line == 0) return i + 1;
    }
    // A line number past the last one yields the end of the text, and LineEnd then returns the
    // same offset.
    return Count();
  }
  // Offset of the line's end (before "\r\n" or '\n'), or the text's end.
  int LineEnd(int line) const {
    for (int i = LineStart(line); i < Count(); ++i) {
      if (At(i) == '\n') return (i > 0 && At(i - 1) == '\r') ? i - 1 : i;
    }
    return Count();
  }
  uint16_t Code(int c) const {
    // Needs c below Count(). At the end both byte offsets coincide, and the two-byte path would
    // read past the text. The bytes 0x81 0x40 give 0x8140.
    const auto b0 = static_cast<uint8_t>(text_[static_cast<size_t>(Byte(c))]);
    if (Byte(c + 1) - Byte(c) == 1) return b0;
    return static_cast<uint16_t>(b0 * 256 + static_cast<uint8_t>(text_[static_cast<size_t>(Byte(c)) + 1]));
  }

 private:
  const std::string& text_;
  std::vector<int> starts_;
};

int Advance(const GUI_FONT* font, uint16_t code) {
  // Line ends and codes without a glyph take no width, so they never shift the x of what follows.
  if (font == nullptr || code == '\r' || code == '\n') return 0;
  const GUI_CHARINFO* g = GUI_FontFindGlyph(*font, code);
  return g ? g->advance : 0;
}

// Pixel x of offset c within its line.
int XOf(const MultiEditModel& m, const Chars& ch, int c) {
  int x = 0;
  for (int i = ch.LineStart(ch.LineOf(c)); i < c; ++i) x += Advance(m.font, ch.Code(i));
  return x;
}

// The offset on a line whose pixel x lies nearest to x (the earlier one on
// a tie), never past the line's end.
int NearestOnLine(const MultiEditModel& m, const Chars& ch, int line, int x) {
  // Paging may ask for a line above the first or below the last; it lands on the nearest existing
  // one.
  line = std::clamp(line, 0, ch.NumLines() - 1);
  const int end = ch.LineEnd(line);
  int best = ch.LineStart(line);
  int bestDist = INT_MAX;
  int px = 0;
  for (int c = ch.LineStart(line); c <= end; ++c) {
    // With three glyphs 10 pixels wide and x = 15, offsets 1 and 2 are both 5 away; the strict
    // comparison keeps offset 1.
    if (std::abs(px - x) < bestDist) {
      bestDist = std::abs(px - x);
      best = c;
    }
    // The end offset is a candidate but has no width to add, and at the end of the text Code must
    // not be called.
    if (c < end) px += Advance(m.font, ch.Code(c));
  }
  return best;
}

void ScrollToCursor(MultiEditModel& m) {
  const int line = MultiEditText_CursorLine(m);
  const int visible = std::max(m.visibleLines, 1);
  if (line < m.firstLine) m.firstLine = line;
  if (line >= m.firstLine + visible) m.firstLine = line - visible + 1;
}

bool FitsLimits(const MultiEditModel& m, const std::string& text) {
  // One byte is kept for the terminator: a bufSize of 10 admits 9 bytes of text.
  if (m.bufSize > 0 && static_cast<int>(text.size()) + 1 > m.bufSize) return false;
  return m.maxNumChars <= 0 || GUI_DB_NumChars(text.c_str()) <= m.maxNumChars;
}

// Removes the unit at the cursor (a whole character or a "\r\n").
bool DeleteAtCursor(MultiEditModel& m) {
  const Chars ch(m.text);
  const int n = ch.UnitLen(m.cursor);
  if (n == 0) return false;
  const int b = ch.Byte(m.cursor);
  m.text.erase(static_cast<size_t>(b), static_cast<size_t>(ch.Byte(m.cursor + n) - b));
  // The cursor keeps its offset, so the encoder hears nothing, but the scroll position is checked
  // again.
  ScrollToCursor(m);
  return true;
}

// Inserts bytes at the cursor, first taking out the character typing
// overwrites; nothing changes when the result breaks a limit.
bool InsertAtCursor(MultiEditModel& m, const std::string& bytes, bool overwrite) {
  const Chars ch(m.text);
  const int b = ch.Byte(m.cursor);
  const char at = ch.At(m.cursor);
  // At the end of the text and on a line end, overwriting turns into inserting, so typing never
  // joins two lines.
  const bool replace = overwrite && m.cursor < ch.Count() && at != '\n' && !ch.IsCrLf(m.cursor);
  std::string next = m.text;
  if (replace) next.erase(static_cast<size_t>(b), static_cast<size_t>(ch.Byte(m.cursor + 1) - b));
  next.insert(static_cast<size_t>(b), bytes);
  // The limits apply to the result, so in a full buffer a character can still replace one of the
  // same size. The cursor stays put; callers advance it after success.
  if (!FitsLimits(m, next)) return false;
  m.text = std::move(next);
  return true;
}

std::string CodeBytes(int key) {
  std::string s;
  // The high byte goes first, the order GUI_NextChar reads: key 0x8140 becomes 0x81 0x40, and key
  // 0x41 is one byte.
  if (key >= 0x80) s.push_back(static_cast<char>((key >> 8) & 0xFF));
  s.push_back(static_cast<char>(key & 0xFF));
  return s;
}

// Cursor to the line `line` keeping its pixel x.
void MoveToLine(MultiEditModel& m, int line) {
  const Chars ch(m.text);
  // The x is measured afresh from the present offset at each move, so after passing a short line
  // the cursor does not return to its earlier, wider column.
  MultiEditText_SetCursorPos(m, NearestOnLine(m, ch, line, XOf(m, ch, m.cursor)));
}

MultiEditKeyResult Moved() { return {true, false}; }

}  // namespace

// Each of these calls indexes the whole text again; code that needs several values builds one
// Chars and asks it.
int MultiEditText_NumChars(const MultiEditModel& m) { return Chars(m.text).Count(); }
int MultiEditText_NumLines(const MultiEditModel& m) { return Chars(m.text).NumLines(); }
int MultiEditText_CursorByte(const MultiEditModel& m) { return Chars(m.text).Byte(m.cursor); }
int MultiEditText_CursorLine(const MultiEditModel& m) { return Chars(m.text).LineOf(m.cursor); }

int MultiEditText_CursorX(const MultiEditModel& m) {
  const Chars ch(m.text);
  return XOf(m, ch, m.cursor);
}

void MultiEditText_LineSpan(const MultiEditModel& m, int line, int* first, int* last) {
  const Chars ch(m.text);
  if (first) *first = ch.LineStart(line);
  if (last) *last = ch.LineEnd(line);
}

void MultiEditText_SetCursorPos(MultiEditModel& m, int pos) {
  const int p = Chars(m.text).Snap(pos);
  // The encoder is told of real changes only, but scrolling runs regardless, because callers may
  // have changed the text or firstLine.
  if (p != m.cursor) {
    m.cursor = p;
    Kit_EncoderWrite(p);
  }
  ScrollToCursor(m);
}

// The index, line and line count describe the text before the key and must not be used once it has
// been edited. Up, down and the page keys return an unconsumed result even when they moved the
// cursor.
MultiEditKeyResult MultiEditText_AddKey(MultiEditModel& m, int key) {
  const Chars ch(m.text);
  const int line = ch.LineOf(m.cursor);
  const int lines = ch.NumLines();
  const int page = std::max(m.visibleLines, 1);
  switch (key) {
    case GUI_KEY_DELETE:
      if (m.readOnly) return {};
      return {true, DeleteAtCursor(m)};
    case GUI_KEY_BACKSPACE:
      if (m.readOnly) return {};
      if (m.cursor == 0) return Moved();
      // Backspace steps back one unit and then deletes forward. In "A\r\nB" with the cursor at 3
      // it moves to 1 and removes both line end characters.
      MultiEditText_SetCursorPos(m, m.cursor - (m.cursor >= 2 && ch.IsCrLf(m.cursor - 2) ? 2 : 1));
      return {true, DeleteAtCursor(m)};
    case GUI_KEY_LEFT:
      MultiEditText_SetCursorPos(m, m.cursor - (m.cursor >= 2 && ch.IsCrLf(m.cursor - 2) ? 2 : 1));
      return Moved();
    case GUI_KEY_RIGHT:
      // At the end UnitLen is 0; the step of 1 then goes past the text and the setter clamps it
      // back.
      MultiEditText_SetCursorPos(m, m.cursor + std::max(ch.UnitLen(m.cursor), 1));
      return Moved();
    case GUI_KEY_PGUP:
      if (line == 0 || lines < 20) {
        Kit_PrevBlock(1);
      } else {
        MoveToLine(m, line - page);
      }
      return {};
    case GUI_KEY_PGDOWN:
      if (line < lines - 1 && lines > 19) {
        MoveToLine(m, line + page);
      } else {
        Kit_NextBlock(0);
      }
      return {};
    case GUI_KEY_UP:
      if (line == 0) {
        Kit_PrevBlock(1);
      } else {
        MoveToLine(m, line - 1);
      }
      return {};
    case GUI_KEY_DOWN:
      if (line < lines - 1) {
        MoveToLine(m, line + 1);
      } else {
        Kit_NextBlock(0);
      }
      return {};
    case GUI_KEY_ENTER:
      // In a read-only text Enter goes to the start of the next line, and on the last line it does
      // nothing.
      if (m.readOnly) {
        if (line < lines - 1) MultiEditText_SetCursorPos(m, ch.LineStart(line + 1));
        return Moved();
      }
      if (!InsertAtCursor(m, "\n", false)) return Moved();
      MultiEditText_SetCursorPos(m, m.cursor + 1);
      return {true, true};
    case GUI_KEY_HOME:
      MultiEditText_SetCursorPos(m, ch.LineStart(line));
      return Moved();
    case GUI_KEY_END:
      MultiEditText_SetCursorPos(m, ch.LineEnd(line));
      return Moved();
    case GUI_KEY_INSERT:
      m.insertMode = !m.insertMode;
      return Moved();
    default:
      break;
  }
  if (!Kit_KeyTypesChar(key) || m.readOnly) return {};
  // A character refused by the limits still counts as consumed, so it is not passed on as an
  // unused key.
  if (!InsertAtCursor(m, CodeBytes(key), !m.insertMode)) return {true, false};
  // One key is one character whether it took one or two bytes.
  MultiEditText_SetCursorPos(m, m.cursor + 1);
  return {true, true};
}

void MultiEditText_SetText(MultiEditModel& m, const char* s) {
  const char* src = s ? s : "";
  int chars = GUI_DB_NumChars(src);
  if (m.maxNumChars > 0) chars = std::min(chars, m.maxNumChars);
  int bytes = GUI_DB_ByteOffset(src, chars);
  // With a bufSize of 4, two double-byte characters need 4 bytes and exceed 3, so one character of
  // 2 bytes is kept.
  if (m.bufSize > 0) {
    // Whole characters within bufSize - 1 bytes.
    while (bytes > m.bufSize - 1) bytes = GUI_DB_ByteOffset(src, --chars);
  }
  m.text.assign(src, static_cast<size_t>(bytes));
  // A null or empty string counts as set too; TextSize then gives 1 for the terminator.
  m.textSet = true;
  m.firstLine = 0;
  MultiEditText_SetCursorPos(m, 0);
}

void MultiEditText_SetMaxNumChars(MultiEditModel& m, int n) {
  m.maxNumChars = std::max(n, 0);
  if (m.maxNumChars > 0 && MultiEditText_NumChars(m) > m.maxNumChars) {
    m.text.resize(static_cast<size_t>(GUI_DB_ByteOffset(m.text.c_str(), m.maxNumChars)));
  }
  // Setting the same offset again pulls the cursor into the shortened text and reports it if it
  // moved.
  MultiEditText_SetCursorPos(m, m.cursor);
}

int MultiEditText_TextSize(const MultiEditModel& m) {
  return m.textSet ? static_cast<int>(m.text.size()) + 1 : 0;
}

void MultiEditText_CursorLineEnd(MultiEditModel& m) {
  const Chars ch(m.text);
  MultiEditText_SetCursorPos(m, ch.LineEnd(ch.LineOf(m.cursor)));
}

void MultiEditText_GetColLine(const MultiEditModel& m, int* col, int* line) {
  const Chars ch(m.text);
  // A column is 8 pixels of x, not a character: x = 20 gives column 2.
  if (col) *col = XOf(m, ch, m.cursor) / 8;
  if (line) *line = ch.LineOf(m.cursor);
}

void MultiEditText_SetColLine(MultiEditModel& m, int col, int line) {
  const Chars ch(m.text);
  MultiEditText_SetCursorPos(m, NearestOnLine(m, ch, line, col * 8));
}

int MultiEditText_InsertText(MultiEditModel& m, const char* s) {
  if (s == nullptr) return 0;
  const int chars = GUI_DB_NumChars(s);
  // Only whole characters are taken, so the byte string and the count that moves the cursor agree.
  const std::string bytes(s, static_cast<size_t>(GUI_DB_ByteOffset(s, chars)));
  if (bytes.empty() || !InsertAtCursor(m, bytes, false)) return 0;
  MultiEditText_SetCursorPos(m, m.cursor + chars);
  return 1;
}

// The readOnly flag guards the keys in AddKey; this call and InsertText edit the text regardless
// of it.
bool MultiEditText_DeleteLine(MultiEditModel& m) {
  if (m.text.empty()) return false;
  const Chars ch(m.text);
  const int line = ch.LineOf(m.cursor);
  const int first = ch.LineStart(line);
  const int end = ch.LineEnd(line);
  const int last = end + ch.UnitLen(end);  // past the line end, if any
  m.text.erase(static_cast<size_t>(ch.Byte(first)), static_cast<size_t>(ch.Byte(last) - ch.Byte(first)));
  // The kept offset may now lie past the shorter text.
  const Chars after(m.text);
  const int kept = std::min(m.cursor, after.Count());
  MultiEditText_SetCursorPos(m, after.LineStart(after.LineOf(kept)));
  return true;
}
