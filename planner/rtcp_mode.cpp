// The #1994 write of the tool-centre-point mode: switching on at the program
// position, switching off back to the interpreter's own positions, and the
// empty "rtcp.txt" marker file on the first USB disk while the mode is on.
#include "planner/rtcp_mode.h"

#include <cstdio>
#include <string>

#include "core/periph/usb_disk.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "planner/rtcp_state.h"
#include "platform/convert.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace {

std::FILE* gRtcpFile = nullptr;  // program-run thread only

}  // namespace

void Rtcp_CloseFile() {
  if (gRtcpFile == nullptr) return;
  std::fclose(gRtcpFile);
  gRtcpFile = nullptr;
}

void Rtcp_OpenFile() {
  Rtcp_CloseFile();
  // Without a USB disk the first mount entry is empty and the name would be
  // "/rtcp.txt" at the root: no file then; the mode works without it.
  // The GUI's USB check rewrites the list: copied under its lock.
  char mount[USB_MOUNT_TEXT_SIZE];
  if (!Usb_CopyMount(0, mount) || mount[0] == '\0') return;
  std::string path = std::string(mount) + "/" + RTCP_FILE_NAME;
  gRtcpFile = std::fopen(Path_Map(path).c_str(), "w");
  if (gRtcpFile == nullptr) {
    std::printf("rtcp: %s cannot be created; the mode is on without it\n", path.c_str());
    return;
  }
  std::fflush(gRtcpFile);
  Sys_Sync();
}

bool Rtcp_FileIsOpen() { return gRtcpFile != nullptr; }

void Rtcp_SwitchMode(double value) {
  if (Conv_TruncI32(value) == 1) {
    Offsets_LoadFromParams(0);
    Interp_ProgramPosition();
    Rtcp_Enable(gProgramPos);
    Rtcp_OpenFile();
    return;
  }
  Rtcp_Disable();
  Rtcp_CloseFile();
  Sys_Sync();
  // The pose stood for the tool tip; the interpreter must go on from where
  // the axes are. The write has waited for the motion, so 380+ is current.
  Offsets_LoadFromParams(0);
  Interp_ProgramPosition();
}
