// Test surface of the window kit. The first calls are the kit's own (kit
// core); the KitTest_* calls live in the test library `kittest` (PNG files,
// goldens), which only tests link.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/kit/GUI.h"

// ---- Kit core.
// Back to the state before GUI_Init: no GUI thread, no port, no driver, null
// display, empty post queue, drop count 0, no memory devices, and the calling
// thread's context at its defaults. Nothing may draw meanwhile.
void GUI_KitReset();
// Lock entries of the calling thread (0 outside the kit lock).
int GUI_LockDepth();

// ---- kittest library.
// An RGB picture of display indices read back from the display.
struct KitImage {
  int w = 0;
  int h = 0;
  std::vector<LCD_PIXELINDEX> px;  // row-major
};
KitImage KitTest_Capture(int x0, int y0, int w, int h);
// Writes the picture as an 8-bit RGB PNG (through LCD_Index2Color), with an
// optional "fonts" text.
bool KitTest_SavePng(const KitImage& img, const std::string& path, const std::string& fonts = "");
// Reads an 8-bit RGB PNG (colours back to indices) and its "fonts" text;
// false when it is missing or not one.
bool KitTest_LoadPng(const std::string& path, KitImage* img, std::string* fonts = nullptr);
// Compares the picture with tests/golden/<name>.png pixel for pixel. With
// KIT_UPDATE_GOLDEN=1 the golden is rewritten instead (tagged with the font
// fingerprint). On a mismatch the actual and a diff picture go to
// build/test-artifacts/ and the message names them. Returns "" on a match,
// "skip: ..." when the golden was made with other fonts, else the failure.
// `fonts` names the fonts the picture shows (KitTest_FontFingerprint).
std::string KitTest_ComparePng(const KitImage& img, const std::string& name, const std::string& fonts = "");
// A short text that changes whenever a glyph of the fonts changes.
std::string KitTest_FontFingerprint(std::initializer_list<const GUI_FONT*> fonts);
// Folder for pictures left for review (made when missing).
std::string KitTest_ArtifactDir();
