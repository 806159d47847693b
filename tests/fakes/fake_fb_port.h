// Framebuffer seam for tests: a heap buffer of exactly the mapped size (so
// ASan sees any store past it), with knobs for failing steps and other
// geometries, and a count of descriptors left open.
#pragma once

#include <cstddef>
#include <cstdint>

struct FakeFbConfig {
  uint32_t xres = 1024;
  uint32_t yres = 600;
  uint32_t bitsPerPixel = 16;
  uint32_t xoffset = 0;
  uint32_t yoffset = 0;
  bool failOpen = false;
  bool failVarInfo = false;
  bool failFixInfo = false;
  bool failMap = false;
};

// Forgets any earlier mapping (the driver must not draw meanwhile).
void FakeFb_Configure(const FakeFbConfig& config);
uint8_t* FakeFb_Buffer();  // null until mapped
size_t FakeFb_Size();
int FakeFb_OpenDescriptors();
