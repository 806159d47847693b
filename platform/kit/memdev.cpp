// Memory devices: off-screen 16-bit pictures at a screen position. A thread
// that selected one draws into it under the device's mutex only; writing it
// to the display takes the kit lock first, then the device mutex.
#include <array>
#include <atomic>
#include <new>

#include "platform/kit/GUI.h"
#include "platform/kit/kit_internal.h"

namespace {

// Handle h is slot h - 1. Creation and deletion happen on the thread that owns
// the device's life (the GUI thread at start-up); drawing threads only look up.
std::array<std::atomic<KitMemDev*>, KIT_MEMDEV_MAX> gDevices{};

}  // namespace

KitMemDev* Kit_MemDev(GUI_MEMDEV_Handle h) {
  if (h <= 0 || h > KIT_MEMDEV_MAX) return nullptr;
  return gDevices[static_cast<size_t>(h - 1)].load(std::memory_order_acquire);
}

void Kit_MemDevDeleteAll() {
  for (auto& slot : gDevices) delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

GUI_MEMDEV_Handle GUI_MEMDEV_Create(int x0, int y0, int xSize, int ySize) {
  if (xSize <= 0 || ySize <= 0 || xSize > 0x7FFF || ySize > 0x7FFF) return 0;
  auto* dev = new (std::nothrow) KitMemDev;
  if (dev == nullptr) return 0;
  dev->x0 = x0;
  dev->y0 = y0;
  dev->w = xSize;
  dev->h = ySize;
  try {
    dev->px.assign(static_cast<size_t>(xSize) * static_cast<size_t>(ySize), 0);
  } catch (const std::bad_alloc&) {
    delete dev;
    return 0;
  }
  for (size_t i = 0; i < gDevices.size(); ++i) {
    KitMemDev* expected = nullptr;
    if (gDevices[i].compare_exchange_strong(expected, dev, std::memory_order_acq_rel)) {
      return static_cast<GUI_MEMDEV_Handle>(i + 1);
    }
  }
  delete dev;
  return 0;
}

GUI_MEMDEV_Handle GUI_MEMDEV_Select(GUI_MEMDEV_Handle h) {
  KitContext& ctx = Kit_Context();
  const GUI_MEMDEV_Handle old = ctx.memdev;
  ctx.memdev = Kit_MemDev(h) != nullptr ? h : 0;
  return old;
}

void GUI_MEMDEV_WriteAt(GUI_MEMDEV_Handle h, int x, int y) {
  KitMemDev* dev = Kit_MemDev(h);
  if (dev == nullptr) return;
  KitContext& ctx = Kit_Context();
  // The copy goes where the thread draws: into another selected device (a
  // window's paint lands in the composed repaint), else onto the display.
  const GUI_MEMDEV_Handle selected = ctx.memdev;
  if (selected == h) ctx.memdev = 0;
  {
    KitDrawScope scope;  // kit lock
    if (!scope.Empty()) {
      std::lock_guard lock(dev->mutex);
      const int mode = ctx.drawMode;
      ctx.drawMode = GUI_DRAWMODE_NORMAL;
      scope.ClippedBitmap(x, y, dev->w, dev->h, 16, dev->w * 2, reinterpret_cast<const uint8_t*>(dev->px.data()),
                          nullptr);
      ctx.drawMode = mode;
    }
  }
  ctx.memdev = selected;
}

void GUI_MEMDEV_Delete(GUI_MEMDEV_Handle h) {
  if (h <= 0 || h > KIT_MEMDEV_MAX) return;
  KitContext& ctx = Kit_Context();
  if (ctx.memdev == h) ctx.memdev = 0;
  delete gDevices[static_cast<size_t>(h - 1)].exchange(nullptr, std::memory_order_acq_rel);
}

int GUI_MEMDEV_GetXSize(GUI_MEMDEV_Handle h) {
  const KitMemDev* dev = Kit_MemDev(h);
  return dev ? dev->w : 0;
}

int GUI_MEMDEV_GetYSize(GUI_MEMDEV_Handle h) {
  const KitMemDev* dev = Kit_MemDev(h);
  return dev ? dev->h : 0;
}
