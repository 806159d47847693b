// A gallery of the window kit's widgets in their states, for review by eye
// (the kitdemo viewer shows it live; a test keeps it as a golden picture).
#pragma once

#include "platform/kit/WM.h"

// Builds the gallery on the desktop in `font` (every widget's texts) and
// focuses the widget inside the active frame. Returns the gallery's root.
WM_HWIN KitDemo_BuildGallery(const GUI_FONT* font);

// Handles of the widgets a test checks by state.
struct KitDemoGallery {
  WM_HWIN root;
  WM_HWIN frameActive;
  WM_HWIN frameInactive;
  WM_HWIN buttons[3];  // unpressed, pressed, disabled
  WM_HWIN texts[3];    // alignments 12, 13, 14
  WM_HWIN listbox;
  WM_HWIN scrollV;
  WM_HWIN scrollH;
  WM_HWIN edits[4];  // enabled, disabled, numeric, password
  WM_HWIN multiedit;
  WM_HWIN listview;
};
const KitDemoGallery& KitDemo_GalleryHandles();
