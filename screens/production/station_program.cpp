// The station program composer: the tool-1 and tool-2 programs of the local
// storage repeated at up to six stations along X, composed into
// "cam<n>.nc" for the cycle start of the station page. The composed file is
// written whole, so a refusal leaves the previous one as it was.
#include "screens/production/station_program.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "screens/management/file_manager.h"
#include "screens/production/gcode_text.h"
#include "ui/popup.h"

namespace {

constexpr int kToolOne = 950, kToolTwo = 951, kSafeZ = 952, kStationY = 953, kStartZ = 954, kStationX = 955;
constexpr int kStopBetween = 965, kSpeedOne = 966, kSpeedTwo = 967, kProgramNumber = 968;
constexpr int kStations = 6;
constexpr int kRefusedStation = 9999;


int Refuse(int box) {
  Popup_MessageBox(box, 0);
  return 1;
}

// Reads a tool program byte for byte (NUL bytes and long lines included).
bool ReadTool(int tool, int number, std::vector<uint8_t>& bytes) {
  char path[STATION_PATH_BUFFER_SIZE];
  std::snprintf(path, sizeof path, "%s/T%d%02d.nc", FileMgr_LocalRoot(), tool, number);
  return File_ReadAll(path, bytes);
}

void ToolSection(std::string& out, int tool, int speedParam, const std::vector<uint8_t>& program) {
  GcText_Put(out, "\r\nT%d\r\n", tool);
  GcText_Put(out, "M03 S%d\r\n", Param_Int(speedParam));
  for (int j = 0; j < kStations && Param_Int(kStationX + j) != 0; ++j) {
    GcText_Put(out, "\r\nG90\r\n");
    GcText_Put(out, "G00 Z%.3f\r\n", Param_Get(kSafeZ));
    GcText_Put(out, "G00 X%.3f Y%.3f\r\n", Param_Get(kStationX + j), Param_Get(kStationY));
    GcText_Put(out, "G00 Z%.3f\r\n", Param_Get(kStartZ));
    GcText_Put(out, "\r\n");
    out.append(reinterpret_cast<const char*>(program.data()), program.size());
  }
  GcText_Put(out, "\r\nM05\r\n");
}

}  // namespace

int Station_Compose(char* out) {
  const int toolOne = Param_Int(kToolOne);
  const int toolTwo = Param_Int(kToolTwo);
  if (toolOne == 0 && toolTwo == 0) return Refuse(TEXT_STATION_NO_TOOL);
  if (Param_Int(kStationX) == kRefusedStation) return Refuse(TEXT_STATION_REFUSED);
  char path[STATION_PATH_BUFFER_SIZE];
  std::snprintf(path, sizeof path, "%s/cam%d.nc", FileMgr_LocalRoot(), Param_Int(kProgramNumber));
  if (out) Fmt_CopyTo(out, STATION_PATH_BUFFER_SIZE, path);
  std::vector<uint8_t> one, two;
  if (toolOne != 0 && !ReadTool(1, toolOne, one)) return Refuse(TEXT_STATION_TOOL1_MISSING);
  if (toolTwo != 0 && !ReadTool(2, toolTwo, two)) return Refuse(TEXT_STATION_TOOL2_MISSING);

  std::string text;
  GcText_Put(text, "\r\n");
  if (toolOne != 0) ToolSection(text, 1, kSpeedOne, one);
  if (Param_Int(kStopBetween) != 0) {
    GcText_Put(text, "\r\nG90\r\n");
    GcText_Put(text, "G53 Z#1306 F#1312\r\n");
    GcText_Put(text, "\r\nM00\r\n");
  }
  if (toolTwo != 0) ToolSection(text, 2, kSpeedTwo, two);
  GcText_Put(text, "\r\n");
  GcText_Put(text, "G00 Z%.3f\r\n", Param_Get(kSafeZ));
  GcText_Put(text, "M30\r\n");
  GcText_Put(text, "\r\n");
  if (!File_WriteWhole(path, text.data(), text.size())) return Refuse(TEXT_FILE_NOT_CREATED);
  return 0;
}
