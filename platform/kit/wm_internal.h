// How a widget kind plugs into the window manager: the window record, the
// kind's table (built-in look, key reaction, read-back) and the helpers that
// widget modules use. Everything here runs under the kit lock.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/KitTest.h"
#include "platform/kit/WM.h"

struct KitWindow;

// A kind's own state, owned by its window and freed with it (virtual
// destructor: the kind's delete hook).
struct KitWidgetData {
  virtual ~KitWidgetData() = default;
  bool operator==(const KitWidgetData&) const = default;
};

struct KitWidgetClass {
  const char* name;  // "BUTTON", ...: the kind in a read-back
  // Built-in look. Origin at the client area's top left, clip set to the
  // window's visible part (so a frame may draw at negative coordinates), the
  // drawing context at its defaults. The user's WM_PAINT follows.
  void (*Paint)(KitWindow& w);
  // Reaction to a key (press, repeat or release): true = consumed, the key
  // ends here; false = it goes on to the window's callback, or without one
  // to WM_DefaultProc (the parent's callback). Null: takes no key.
  bool (*Key)(KitWindow& w, const WM_KEY_INFO& key);
  // Fills the kind's fields of a test read-back (text, colours, rows, ...).
  void (*Describe)(const KitWindow& w, KitWinInfo& info);
  // False: WM_SetFocus refuses the window.
  bool focusable = true;
  // True: repainted whenever the focus enters or leaves its subtree.
  bool paintsFocusInside = false;
};

struct KitWindow {
  WM_HWIN handle = 0;
  WM_HWIN parent = 0;
  std::vector<WM_HWIN> children;  // back to front
  GUI_RECT rect{0, 0, -1, -1};    // screen coordinates, inclusive
  // Client area inside rect (frame windows: border and title).
  int insetLeft = 0;
  int insetTop = 0;
  int insetRight = 0;
  int insetBottom = 0;
  int flags = 0;  // WM_CF_*
  int id = 0;
  bool visible = false;
  bool enabled = true;
  bool deleted = false;
  WM_CALLBACK* cb = nullptr;
  const KitWidgetClass* kind = nullptr;  // null: a plain window
  std::unique_ptr<KitWidgetData> data;
  long paintCount = 0;
  uint64_t createSeq = 0;
};

// The valid window of a handle, or null.
KitWindow* Kit_Window(WM_HWIN h);
// The kind's data when h is a valid window of that kind, else null.
template <class T>
T* Kit_Data(WM_HWIN h, const KitWidgetClass& kind) {
  KitWindow* w = Kit_Window(h);
  return (w != nullptr && w->kind == &kind) ? static_cast<T*>(w->data.get()) : nullptr;
}

// Creates a widget window: x0, y0 relative to the parent's client area
// (parent 0: the desktop); flags are WM_CF_* (ORed with WM_SetCreateFlags).
// Sends WM_CREATE to cb when given. Returns 0 when the parent is not valid.
WM_HWIN Kit_CreateWindow(const KitWidgetClass* kind, std::unique_ptr<KitWidgetData> data, int x0, int y0,
                         int xSize, int ySize, WM_HWIN parent, int flags, int id, WM_CALLBACK* cb);
// Client area in screen coordinates.
GUI_RECT Kit_ClientRect(const KitWindow& w);
inline int Kit_ClientWidth(const KitWindow& w) { return w.rect.x1 - w.rect.x0 + 1 - w.insetLeft - w.insetRight; }
inline int Kit_ClientHeight(const KitWindow& w) { return w.rect.y1 - w.rect.y0 + 1 - w.insetTop - w.insetBottom; }
// Changes the client insets (and invalidates).
void Kit_SetInsets(KitWindow& w, int left, int top, int right, int bottom);
void Kit_Invalidate(const KitWindow& w);
bool Kit_HasFocus(const KitWindow& w);
// True when the focus is w or one of its descendants.
bool Kit_FocusInside(const KitWindow& w);
// WM_NOTIFY_PARENT with the notification to the parent's callback.
void Kit_NotifyParent(const KitWindow& w, int notification);

// The font of a widget without one of its own.
const GUI_FONT* Kit_DefaultFont();

// A reset of module state (default fonts, colours) that GUI_KitReset runs.
// Define one as a static object in the widget module.
struct KitResetHook {
  explicit KitResetHook(void (*fn)());
  void (*fn)();
  KitResetHook* next;
};

// The kit lock for one scope.
class KitLock {
 public:
  KitLock() { GUI_Lock(); }
  ~KitLock() { GUI_Unlock(); }
  KitLock(const KitLock&) = delete;
  KitLock& operator=(const KitLock&) = delete;
};

// A step around a widget change: nothing, or a repaint of the window.
inline constexpr auto kKitNoStep = [](KitWindow&, auto&) {};
inline constexpr auto kKitRepaint = [](KitWindow& w, auto&) { Kit_Invalidate(w); };

// A change of a widget's data under the kit lock: before(window, data),
// change(data), after(window, data); nothing when h is not a window of the
// kind. A widget module names its own steps (sizes to follow, relayout).
template <class T, class Change, class Before, class After>
void Kit_Change(WM_HWIN h, const KitWidgetClass& kind, const Change& change, const Before& before, const After& after) {
  KitLock lock;
  T* d = Kit_Data<T>(h, kind);
  if (d == nullptr) return;
  KitWindow& w = *Kit_Window(h);
  before(w, *d);
  change(*d);
  after(w, *d);
}

// The common change: the data, then a repaint.
template <class T, class Change>
void Kit_Change(WM_HWIN h, const KitWidgetClass& kind, const Change& change) {
  Kit_Change<T>(h, kind, change, kKitNoStep, kKitRepaint);
}

// A change of a widget whose data is all its paint draws: a repaint only
// when the data differs afterwards. The screens write their values every
// main-loop pass (positions, status fields); an unchanged text repainted
// the window under it several times a pass, which is most of an idle
// pass's work.
template <class T, class Change, class Before = decltype(kKitNoStep)>
  requires std::equality_comparable<T> && std::copy_constructible<T>
void Kit_ChangeShown(WM_HWIN h, const KitWidgetClass& kind, const Change& change, const Before& before = kKitNoStep) {
  KitLock lock;
  T* d = Kit_Data<T>(h, kind);
  if (d == nullptr) return;
  KitWindow& w = *Kit_Window(h);
  before(w, *d);
  const T old = *d;
  change(*d);
  if (!(*d == old)) Kit_Invalidate(w);
}

// A value read from a widget's data under the kit lock, after
// before(window, data); fallback when h is not a window of the kind.
template <class T, class R, class Read, class Before = decltype(kKitNoStep)>
R Kit_Read(WM_HWIN h, const KitWidgetClass& kind, R fallback, const Read& read, const Before& before = kKitNoStep) {
  KitLock lock;
  T* d = Kit_Data<T>(h, kind);
  if (d == nullptr) return fallback;
  before(*Kit_Window(h), *d);
  return read(*d);
}

// ---- Between the kit's own modules.
void Kit_WmInit();    // GUI_Init, before any other thread runs: the desktop
void Kit_WmReset();   // GUI_KitReset
int Kit_WmExec();     // GUI_Exec on the GUI thread: one key, then the repaint
// The key queue (GUI thread): false when empty.
bool Kit_KeyTake(WM_KEY_INFO* key);
int Kit_KeyPending();
void Kit_KeyReset();
// The window a key goes to now (modal dialogs, focus, desktop).
WM_HWIN Kit_KeyTarget();
// Modal dialogs, newest last (dialog module).
WM_HWIN Kit_TopModalRoot();
void Kit_DialogReset();
