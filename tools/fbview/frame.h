// The framebuffer as the viewer reads it: the sandbox file dev/fb0 (1024 x 600
// RGB565, rows of 2048 bytes) copied with pread into the viewer's own buffer
// at every frame, never mapped: a file truncated or replaced under a mapping
// would kill the reader with SIGBUS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FrameState { Ok, Missing, Short };

struct Frame {
  FrameState state = FrameState::Missing;
  long bytes = 0;               // file size seen
  std::vector<uint16_t> px;     // 1024 x 600 when Ok
};

// Reads the whole frame from path (a host path).
Frame Frame_Read(const std::string& path);

// 8-bit RGB triples of the frame through the kit's colour expansion.
std::vector<uint8_t> Frame_ToRgb(const std::vector<uint16_t>& px);

// Writes an 8-bit RGB PNG; false on any failure (nothing half-written is kept).
bool Frame_SavePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);

// --snapshot: the frame of <root>/dev/fb0 as a PNG. 0, or 1 with one line on
// stderr ("no framebuffer ...", "framebuffer too short ...", or a write error).
int Frame_Snapshot(const std::string& root, const std::string& out);
