// Screen areas and picture tests the scenario files share.
#pragma once

#include "tests/operator/operator_session.h"

namespace opscreen {

// The status bar's run/alarm field and the production screen's message
// line (window rectangles on the 1024 x 600 screen).
inline constexpr ScreenRect kRunField{92, 0, 90, 44};
inline constexpr ScreenRect kMessageLine{0, 510, 1024, 44};

// One colour inside the field's 4-pixel frame: the blank phase of a
// blinking field.
inline bool Plain(const KitImage& img) {
  constexpr int kFrame = 4;
  if (img.w <= 2 * kFrame || img.h <= 2 * kFrame) return false;
  const auto first = img.px[static_cast<size_t>(kFrame * img.w + kFrame)];
  for (int y = kFrame; y < img.h - kFrame; ++y)
    for (int x = kFrame; x < img.w - kFrame; ++x)
      if (img.px[static_cast<size_t>(y * img.w + x)] != first) return false;
  return true;
}
inline bool NotPlain(const KitImage& img) { return !Plain(img); }

// Waits for both phases of a blinking field: the golden text phase and the
// golden blank phase, each within `limit`. "" or why not.
inline std::string WaitBlink(const OperatorSession& s, const ScreenRect& r, const std::string& shown,
                             const std::string& blank, std::chrono::milliseconds limit) {
  std::string why = s.WaitScreen(r, shown, limit, NotPlain);
  if (!why.empty()) return "text phase: " + why;
  why = s.WaitScreen(r, blank, limit, Plain);
  if (!why.empty()) return "blank phase: " + why;
  why = s.WaitScreen(r, shown, limit, NotPlain);
  return why.empty() ? "" : "text phase again: " + why;
}

}  // namespace opscreen
