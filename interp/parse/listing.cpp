// Program listing: reads the lines before and after the current one from the
// program file and formats the five rows the production screen shows.
#include "interp/parse/listing.h"

#include <algorithm>
#include <cstring>
#include <mutex>

ListingLines gListingLines{};
int32_t gListingRow = 0;

namespace {

std::mutex sListingMutex;

// Lines are read at most 79 characters at a time; a longer line goes on in
// the next read, as the next row.
constexpr int LINE_READ_SIZE = 80;
constexpr long LOOK_BACK = 80;  // bytes before the current line read for the rows above it
constexpr int KEPT_BEFORE = 4;  // rows at most above a current last line

using LineText = std::array<char, LINE_READ_SIZE>;

bool ReadLine(std::FILE* f, LineText& out) {
  out[0] = '\0';
  return std::fgets(out.data(), LINE_READ_SIZE, f) != nullptr;
}

// "%d:%s", the text cut at its first line end and the row at 79 characters.
void SetRow(ListingLines& rows, int index, int64_t number, const char* text) {
  const int length = static_cast<int>(std::strcspn(text, "\r\n"));
  std::snprintf(rows[static_cast<size_t>(index)].data(), LISTING_TEXT_SIZE, "%lld:%.*s",
                static_cast<long long>(number), length, text);
}

void Publish(const ListingLines& rows, int32_t row) {
  std::lock_guard lock(sListingMutex);
  gListingLines = rows;
  gListingRow = row;
}

// The lines read before the current one. The first read may begin inside a
// line, so it counts only while it is the only one: prev(2) exists from the
// third line read on, prev(3) from the fourth, prev(4) from the fifth.
struct LinesBefore {
  std::array<LineText, KEPT_BEFORE> last{};  // ring of the last four lines
  int count = 0;

  void Add(const LineText& t) {
    ++count;
    last[static_cast<size_t>(count % KEPT_BEFORE)] = t;
  }
  const char* Prev(int k) const {
    if (count < k || (k > 1 && count - k + 1 < 2)) return "";
    return last[static_cast<size_t>((count - k + 1) % KEPT_BEFORE)].data();
  }
};

}  // namespace

void GcProg_BuildListing(std::FILE* file, int32_t offset, int32_t line) {
  ListingLines rows{};
  if (file == nullptr || std::fseek(file, offset >= LOOK_BACK ? offset - LOOK_BACK : 0, SEEK_SET) != 0) {
    Publish(rows, 0);
    return;
  }
  LinesBefore before;
  for (;;) {
    const long pos = std::ftell(file);
    if (pos < 0) {
      Publish(rows, 0);
      return;
    }
    if (pos >= offset) break;
    LineText t;
    // The end of the file or a read error before the offset: the offset is
    // stale (the file was edited). Nothing to show, and no endless loop.
    if (!ReadLine(file, t)) {
      Publish(rows, 0);
      return;
    }
    before.Add(t);
  }

  LineText cur;
  const bool read = ReadLine(file, cur);
  const bool lastLine = !read || std::feof(file) != 0;
  const int64_t number = line;
  const int n = before.count;
  int32_t row = 0;
  if (!lastLine) {
    // The current line with up to two lines above it and the rest below.
    const int above = std::min(n, 2);
    for (int k = above; k >= 1; --k) SetRow(rows, above - k, number - k, before.Prev(k));
    SetRow(rows, above, number, cur.data());
    row = above + 1;
    for (int i = above + 1; i < LISTING_ROWS; ++i) {
      LineText next;
      if (!ReadLine(file, next)) break;  // the rows below the end stay empty
      SetRow(rows, i, number + (i - above), next.data());
    }
  } else {
    // The last line without a line end goes as low as the lines above allow.
    const int above = std::min(n, KEPT_BEFORE);
    for (int k = above; k >= 1; --k) SetRow(rows, above - k, number - k, before.Prev(k));
    SetRow(rows, above, number, cur.data());
    row = above + 1;
  }
  Publish(rows, row);
}

void GcProg_CopyListing(ListingLines& lines, int32_t& row) {
  std::lock_guard lock(sListingMutex);
  lines = gListingLines;
  row = gListingRow;
}

void GcProg_ClearListing() { Publish(ListingLines{}, 0); }
