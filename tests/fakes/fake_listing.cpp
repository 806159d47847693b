// Recording fake of the program listing: a rebuild is logged with the path
// of the file it was given (read back from the open file's descriptor).
#include <unistd.h>

#include <string>

#include "interp/parse/listing.h"
#include "platform/paths.h"
#include "tests/fakes/call_log.h"

ListingLines gListingLines{};
int32_t gListingRow = 0;

void GcProg_BuildListing(std::FILE* file, int32_t offset, int32_t line) {
  char path[4096] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fileno(file));
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  FakeCalls_RecordText("GcProg_BuildListing", n > 0 ? Path_Unmap(std::string(path, static_cast<size_t>(n))) : "",
                       {static_cast<double>(offset), static_cast<double>(line)});
}

void GcProg_CopyListing(ListingLines& lines, int32_t& row) {
  lines = gListingLines;
  row = gListingRow;
}
void GcProg_ClearListing() { gListingRow = 0; }
