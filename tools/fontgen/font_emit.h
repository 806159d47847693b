// fontgen's output: the C++ source of the fonts (GUI_FONT records over one
// shared, deduplicated bitmap table) and the header describing them.
#pragma once

#include <cstdint>
#include <string>

#include "tools/fontgen/font_build.h"

// Fingerprint of the fonts in manifest order (see font_fingerprint.h).
uint64_t FontGen_Fingerprint(const GenResult& result);

// The source defining every font of `result` under its manifest name.
std::string FontGen_EmitSource(const GenResult& result, const std::string& origin);

// The header: kKitFontSources, kKitFontFingerprint, kKitCjkReal and the list
// kKitFonts of every font with its name.
std::string FontGen_EmitHeader(const GenResult& result, const std::string& origin);
