// Recording fake of the station composer: answers the path and result a test
// set (FakeStation_Set).
#include "screens/production/station_program.h"
#include "tests/fakes/call_log.h"

#include <string>

#include "platform/fmt.h"
#include "tests/fakes/fake_station_program.h"

namespace {
std::string gPath;
int gResult = 1;
}  // namespace

void FakeStation_Set(const std::string& path, int result) {
  gPath = path;
  gResult = result;
}

int Station_Compose(char* out) {
  FakeCalls_Record("Station_Compose");
  Fmt_CopyTo(out, STATION_PATH_BUFFER_SIZE, gPath);
  return gResult;
}
