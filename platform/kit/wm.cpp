// Window manager: the window tree with validated handles, messages, focus, Z
// order, invalidation and the composed repaint that only the GUI thread's
// GUI_Exec runs. Every entry takes the kit lock. A deleted window's record
// stays in a graveyard until no message is being delivered, so a handler
// that deletes the window whose message is on the stack leaves the caller's
// record sound.
#include <algorithm>
#include <unordered_map>

#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/WM.h"
#include "platform/kit/kit_internal.h"
#include "platform/kit/wm_internal.h"

namespace {

// Keeps windows as a tree of screen rectangles and turns changes to them into a list of dirty
// areas. State changes call InvalidateArea; Kit_WmExec later delivers at most one key and then
// repaints the dirty areas, each composed off screen when memory allows. Handlers run in the
// middle of this and may delete windows, so code that continues after one looks the handle up
// again or holds a DispatchScope that keeps the record alive. Kit_WmInit must come first, because
// a parent of 0 means the desktop it creates.
constexpr GUI_RECT kScreen{0, 0, LCD_XSIZE - 1, LCD_YSIZE - 1};
constexpr size_t kMaxDirty = 16;

std::unordered_map<WM_HWIN, std::unique_ptr<KitWindow>> gWindows;
std::vector<std::unique_ptr<KitWindow>> gGraveyard;
WM_HWIN gNextHandle = 1;  // never reused, not even across resets
uint64_t gCreateSeq = 0;
WM_HWIN gDesktop = 0;
WM_HWIN gFocus = 0;
int gCreateFlags = 0;
int gDispatchDepth = 0;  // messages being delivered (all threads, under the lock)
// Stops a paint handler that runs the kit again from starting a repaint inside the current one.
bool gPainting = false;
std::vector<GUI_RECT> gDirty;
// Constant initialised, so hooks in other files can link themselves in during static construction,
// in whatever order that happens.
KitResetHook* gResetHooks = nullptr;

// Edges are inclusive: one pixel has x0 equal to x1, and a width of 0 has x1 = x0 - 1.
bool Empty(const GUI_RECT& r) { return r.x0 > r.x1 || r.y0 > r.y1; }

// Gives the bounding box, which may cover area that neither input does.
GUI_RECT Union(const GUI_RECT& a, const GUI_RECT& b) {
  return GUI_RECT{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool Overlap(const GUI_RECT& a, const GUI_RECT& b) { return !Empty(Kit_Intersect(a, b)); }

// Counts a delivery; the graveyard is emptied when the outermost one ends.
class DispatchScope {
 public:
  DispatchScope() { ++gDispatchDepth; }
  ~DispatchScope() {
    // Waiting for the outermost delivery matters because callers further up the stack may still
    // hold a pointer to a deleted record.
    if (--gDispatchDepth == 0) gGraveyard.clear();
  }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
};

void AddDirty(GUI_RECT r) {
  r = Kit_Intersect(r, kScreen);
  if (Empty(r)) return;
  // Merge with every rectangle it overlaps until none is left.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < gDirty.size(); ++i) {
      if (Overlap(gDirty[i], r)) {
        // The grown rectangle may now touch entries already passed, so the scan starts over. With
        // 0-9 and 20-29 in the list, adding 5-24 first gives 0-24 and then 0-29.
        r = Union(r, gDirty[i]);
        gDirty.erase(gDirty.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
  }
  gDirty.push_back(r);
  // The list holds disjoint rectangles; past the cap it collapses to one bounding box, trading
  // extra painting for a short list.
  if (gDirty.size() > kMaxDirty) {
    GUI_RECT all = gDirty.front();
    for (const GUI_RECT& d : gDirty) all = Union(all, d);
    gDirty.assign(1, all);
  }
}

bool Shown(const KitWindow* w) {
  for (; w != nullptr; w = Kit_Window(w->parent)) {
    // One hidden ancestor is enough to keep the whole branch off the screen.
    if (!w->visible) return false;
  }
  return true;
}

// The part of the window that its ancestors' client areas leave visible.
GUI_RECT VisibleRect(const KitWindow& w) {
  GUI_RECT r = Kit_Intersect(w.rect, kScreen);
  for (const KitWindow* p = Kit_Window(w.parent); p != nullptr; p = Kit_Window(p->parent)) {
    r = Kit_Intersect(r, Kit_ClientRect(*p));
  }
  return r;
}

void InvalidateArea(const KitWindow& w) {
  // A hidden window adds nothing, so a caller about to hide or move one must invalidate it
  // beforehand.
  if (Shown(&w)) AddDirty(VisibleRect(w));
}

void Send(KitWindow& w, WM_MESSAGE* msg) {
  // Each receiver finds its own handle here, also when a key is passed up to a parent; hWinSrc is
  // left alone.
  msg->hWin = w.handle;
  DispatchScope scope;
  if (w.cb != nullptr) {
    // A callback replaces the default handling, so it must call WM_DefaultProc itself for keys it
    // doesn't use.
    w.cb(msg);
  } else {
    WM_DefaultProc(msg);
  }
}

void SendSimple(WM_HWIN h, int id, int v) {
  KitWindow* w = Kit_Window(h);
  // Windows without a callback are skipped; the default handling acts on WM_KEY alone, so nothing
  // is lost.
  if (w == nullptr || w->cb == nullptr) return;
  WM_MESSAGE msg;
  msg.MsgId = id;
  msg.hWinSrc = h;
  msg.Data.v = v;
  Send(*w, &msg);
}

void InsertChild(KitWindow& parent, const KitWindow& child) {
  auto& c = parent.children;
  // Children are kept back to front, the order PaintTree draws them in, so the end of the list is
  // the top.
  if (child.flags & WM_CF_STAYONTOP) {
    c.push_back(child.handle);
    return;
  }
  // Below the first stay-on-top sibling.
  auto it = std::find_if(c.begin(), c.end(), [](WM_HWIN s) {
    const KitWindow* sw = Kit_Window(s);
    return sw != nullptr && (sw->flags & WM_CF_STAYONTOP);
  });
  c.insert(it, child.handle);
}

void Offset(KitWindow& w, int dx, int dy) {
  // Rectangles are in screen coordinates, not relative to the parent, so a move must shift all
  // descendants as well.
  w.rect = GUI_RECT{w.rect.x0 + dx, w.rect.y0 + dy, w.rect.x1 + dx, w.rect.y1 + dy};
  for (WM_HWIN c : w.children) {
    if (KitWindow* cw = Kit_Window(c)) Offset(*cw, dx, dy);
  }
}

bool IsAncestorOrSelf(WM_HWIN ancestor, WM_HWIN h) {
  for (const KitWindow* w = Kit_Window(h); w != nullptr; w = Kit_Window(w->parent)) {
    if (w->handle == ancestor) return true;
  }
  return false;
}

// Invalidates the frames whose active look follows the focus.
void InvalidateFocusFrames(WM_HWIN h) {
  for (const KitWindow* w = Kit_Window(h); w != nullptr; w = Kit_Window(w->parent)) {
    if (w->kind != nullptr && w->kind->paintsFocusInside) InvalidateArea(*w);
  }
}

void ChangeFocus(WM_HWIN to) {
  const WM_HWIN from = gFocus;
  // The new focus is stored before the messages go out, so handlers that ask already see it. The
  // window losing focus is told first, with 0, then the new one with 1.
  gFocus = to;
  if (KitWindow* old = Kit_Window(from)) InvalidateArea(*old);
  if (KitWindow* nw = Kit_Window(to)) InvalidateArea(*nw);
  InvalidateFocusFrames(from);
  InvalidateFocusFrames(to);
  SendSimple(from, WM_SET_FOCUS, 0);
  SendSimple(to, WM_SET_FOCUS, 1);
}

void DeleteTree(WM_HWIN h) {
  KitWindow* w = Kit_Window(h);
  if (w == nullptr) return;
  // A copy is needed because each child removes itself from the parent's list as it is deleted.
  const std::vector<WM_HWIN> children = w->children;
  for (WM_HWIN c : children) DeleteTree(c);
  SendSimple(h, WM_DELETE, 0);
  w = Kit_Window(h);  // a handler may have deleted it already
  if (w == nullptr) return;
  // Focus is dropped without a message; until it is set again, keys go to the desktop or the top
  // modal window.
  if (gFocus == h) gFocus = 0;
  if (KitWindow* p = Kit_Window(w->parent)) std::erase(p->children, h);
  w->deleted = true;
  auto it = gWindows.find(h);
  // Only ownership moves. The record keeps its address, so pointers held by running deliveries
  // still work and can read its deleted flag.
  gGraveyard.push_back(std::move(it->second));
  gWindows.erase(it);
}

// ---- Composed repaint.

// The drawing context a window paints with, whatever the last one left.
void ResetContext(const GUI_RECT& clip, int originX, int originY) {
  GUI_SetColor(GUI_WHITE);
  GUI_SetBkColor(GUI_BLACK);
  GUI_SetPenSize(1);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  GUI_SetFont(nullptr);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetClipRect(&clip);
  GUI_SetOrigin(originX, originY);
}

void PaintWindow(KitWindow& w, const GUI_RECT& area) {
  const GUI_RECT client = Kit_ClientRect(w);
  ++w.paintCount;
  if (w.kind != nullptr && w.kind->Paint != nullptr) {
    // The widget may paint the whole window, but its origin is the client corner, so a border in
    // the insets lies at negative coordinates or beyond the client size.
    ResetContext(area, client.x0, client.y0);
    w.kind->Paint(w);
  }
  const GUI_RECT userArea = Kit_Intersect(area, client);
  if (w.cb != nullptr && !Empty(userArea)) {
    ResetContext(userArea, client.x0, client.y0);
    // Relative to the client corner: with the client at 100, dirty columns 120 to 139 become 20 to
    // 39. It lives on this stack frame, so a handler must not keep the pointer.
    const GUI_RECT invalid{userArea.x0 - client.x0, userArea.y0 - client.y0, userArea.x1 - client.x0,
                           userArea.y1 - client.y0};
    WM_MESSAGE msg;
    msg.MsgId = WM_PAINT;
    msg.hWinSrc = w.handle;
    msg.Data.p = &invalid;
    Send(w, &msg);
  }
}

// Paints h (unless it is the desktop) and its shown descendants, back to
// front, each clipped to `bound` (its parent's visible client part).
void PaintTree(WM_HWIN h, const GUI_RECT& bound) {
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || !w->visible) return;
  const GUI_RECT area = Kit_Intersect(bound, w->rect);
  if (Empty(area)) return;
  if (h != gDesktop) PaintWindow(*w, area);
  w = Kit_Window(h);  // a paint handler may have deleted it
  if (w == nullptr) return;
  const GUI_RECT inner = Kit_Intersect(area, Kit_ClientRect(*w));
  if (Empty(inner)) return;
  // Paint handlers may add or delete children, so the loop runs over a copy; handles that have
  // died fail the lookup in the recursive call.
  const std::vector<WM_HWIN> children = w->children;
  for (WM_HWIN c : children) PaintTree(c, inner);
}

void FillFromDisplay(GUI_MEMDEV_Handle dev) {
  KitMemDev* d = Kit_MemDev(dev);
  const GUI_DISPLAY_DRIVER* display = Kit_Display();
  // A driver that cannot read pixels back leaves the picture as it was created.
  if (d == nullptr || display == nullptr || display->GetPixelIndex == nullptr) return;
  std::lock_guard lock(d->mutex);
  LCD_PIXELINDEX* p = d->px.data();
  for (int y = 0; y < d->h; ++y) {
    for (int x = 0; x < d->w; ++x) *p++ = static_cast<LCD_PIXELINDEX>(display->GetPixelIndex(d->x0 + x, d->y0 + y));
  }
}

void ComposeRect(const GUI_RECT& r) {
  const GUI_MEMDEV_Handle dev = GUI_MEMDEV_Create(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1);
  // Without room for the scratch picture the windows paint on the display.
  if (dev != 0) FillFromDisplay(dev);
  const GUI_MEMDEV_Handle before = GUI_MEMDEV_Select(dev);
  PaintTree(gDesktop, r);
  GUI_MEMDEV_Select(before);
  GUI_SetClipRect(nullptr);  // the last window's clip must not cut the copy
  GUI_SetOrigin(0, 0);
  if (dev != 0) {
    GUI_MEMDEV_WriteAt(dev, r.x0, r.y0);
    GUI_MEMDEV_Delete(dev);
  }
}

int Repaint() {
  if (gPainting || gDirty.empty()) return 0;
  gPainting = true;
  KitContext& ctx = Kit_Context();
  // Painting overwrites font, colours, clip and origin, so the caller's settings are put back
  // afterwards.
  const KitContext saved = ctx;
  int painted = 0;
  DispatchScope scope;
  while (!gDirty.empty()) {
    const GUI_RECT r = gDirty.front();
    // Removed before painting, so areas invalidated by handlers queue up anew and this loop takes
    // them too. A handler that invalidates its window on each paint would keep it running without
    // end.
    gDirty.erase(gDirty.begin());
    ComposeRect(r);
    ++painted;
  }
  // The lock depth tracks the lock as it is held now, so restoring the old copy must not overwrite
  // it.
  const int depth = ctx.lockDepth;
  ctx = saved;
  ctx.lockDepth = depth;
  gPainting = false;
  return painted;
}

void DeliverKey(const WM_KEY_INFO& key) {
  const WM_HWIN target = Kit_KeyTarget();
  KitWindow* w = Kit_Window(target);
  if (w == nullptr) return;
  DispatchScope scope;
  WM_MESSAGE msg;
  msg.MsgId = WM_KEY;
  msg.hWin = target;
  msg.hWinSrc = target;
  msg.Data.p = &key;
  // The widget's own key handler goes first; the callback sees the key only if that returns false.
  if (w->kind != nullptr && w->kind->Key != nullptr && w->kind->Key(*w, key)) return;
  // The scope above keeps the record readable even if the key handler deleted the window.
  if (w->deleted) return;
  Send(*w, &msg);
}

}  // namespace

// ---- Internal interface.

KitWindow* Kit_Window(WM_HWIN h) {
  if (h == 0) return nullptr;
  const auto it = gWindows.find(h);
  return it == gWindows.end() ? nullptr : it->second.get();
}

GUI_RECT Kit_ClientRect(const KitWindow& w) {
  return GUI_RECT{w.rect.x0 + w.insetLeft, w.rect.y0 + w.insetTop, w.rect.x1 - w.insetRight,
                  w.rect.y1 - w.insetBottom};
}

void Kit_SetInsets(KitWindow& w, int left, int top, int right, int bottom) {
  w.insetLeft = left;
  w.insetTop = top;
  w.insetRight = right;
  w.insetBottom = bottom;
  // Existing children keep their screen rectangles; the new insets affect how they are clipped and
  // where later ones are placed.
  InvalidateArea(w);
}

void Kit_Invalidate(const KitWindow& w) { InvalidateArea(w); }

bool Kit_HasFocus(const KitWindow& w) { return gFocus != 0 && gFocus == w.handle; }

bool Kit_FocusInside(const KitWindow& w) { return gFocus != 0 && IsAncestorOrSelf(w.handle, gFocus); }

void Kit_NotifyParent(const KitWindow& w, int notification) {
  KitWindow* p = Kit_Window(w.parent);
  // A parent without a callback drops the notification; it does not climb further.
  if (p == nullptr || p->cb == nullptr) return;
  WM_MESSAGE msg;
  msg.MsgId = WM_NOTIFY_PARENT;
  msg.hWinSrc = w.handle;
  msg.Data.v = notification;
  Send(*p, &msg);
}

const GUI_FONT* Kit_DefaultFont() { return &GUI_Font24_ASCII; }

KitResetHook::KitResetHook(void (*f)()) : fn(f), next(gResetHooks) { gResetHooks = this; }

WM_HWIN Kit_CreateWindow(const KitWidgetClass* kind, std::unique_ptr<KitWidgetData> data, int x0, int y0,
                         int xSize, int ySize, WM_HWIN parent, int flags, int id, WM_CALLBACK* cb) {
  // The lock can be taken again by the thread that holds it; creation, for one, runs inside the
  // widgets' own locked functions.
  KitLock lock;
  if (parent == 0) parent = gDesktop;
  KitWindow* p = Kit_Window(parent);
  if (p == nullptr) return 0;
  auto w = std::make_unique<KitWindow>();
  w->handle = gNextHandle++;
  w->parent = parent;
  const GUI_RECT pc = Kit_ClientRect(*p);
  // Positions count from the parent's client corner: with that at 100, x0 = 10 and xSize = 50 give
  // 110 to 159. A negative size is treated as 0, an empty rectangle.
  w->rect = GUI_RECT{pc.x0 + x0, pc.y0 + y0, pc.x0 + x0 + std::max(xSize, 0) - 1, pc.y0 + y0 + std::max(ySize, 0) - 1};
  // The global flags can add to a window's flags but not take one away.
  w->flags = flags | gCreateFlags;
  w->visible = (w->flags & WM_CF_SHOW) != 0;
  w->id = id;
  w->cb = cb;
  w->kind = kind;
  w->data = std::move(data);
  w->createSeq = ++gCreateSeq;
  KitWindow& ref = *w;
  // Must come before WM_CREATE, which finds the window by its handle. The reference stays valid
  // since the map owns a pointer to the record.
  gWindows.emplace(ref.handle, std::move(w));
  InsertChild(*p, ref);
  InvalidateArea(ref);
  // Copied because a WM_CREATE handler may delete the window; the returned handle can then already
  // be dead.
  const WM_HWIN h = ref.handle;
  SendSimple(h, WM_CREATE, 0);
  return h;
}

void Kit_WmInit() {
  // A second call leaves the existing desktop and its windows alone.
  if (Kit_Window(gDesktop) != nullptr) return;
  auto w = std::make_unique<KitWindow>();
  w->handle = gNextHandle++;
  w->rect = kScreen;
  w->flags = WM_CF_SHOW;
  w->visible = true;
  w->createSeq = ++gCreateSeq;
  gDesktop = w->handle;
  gWindows.emplace(gDesktop, std::move(w));
}

void Kit_WmReset() {
  // Windows vanish here without WM_DELETE, so callbacks get no chance to release anything.
  gWindows.clear();
  gGraveyard.clear();
  gDesktop = 0;
  gFocus = 0;
  gCreateFlags = 0;
  gDispatchDepth = 0;
  gPainting = false;
  gDirty.clear();
  Kit_KeyReset();
  Kit_DialogReset();
  for (KitResetHook* hook = gResetHooks; hook != nullptr; hook = hook->next) hook->fn();
}

int Kit_WmExec() {
  KitLock lock;
  int done = 0;
  // The key leaves the queue before its delivery, so a handler that runs the
  // kit again (a delay, a modal box) gets the next key, never this one.
  WM_KEY_INFO key{};
  if (Kit_KeyTake(&key)) {
    DeliverKey(key);
    ++done;
  }
  // Counts the delivered key plus the rectangles painted, so 0 means there was nothing to do.
  return done + Repaint();
}

WM_HWIN Kit_KeyTarget() {
  if (const WM_HWIN modal = Kit_TopModalRoot(); modal != 0) {
    // While a modal window is up, focus outside its tree is ignored and the modal root gets the
    // keys.
    return IsAncestorOrSelf(modal, gFocus) ? gFocus : modal;
  }
  return Kit_Window(gFocus) != nullptr ? gFocus : gDesktop;
}

// ---- Public interface.

WM_HWIN WM_GetDesktopWindow() {
  KitLock lock;
  return gDesktop;
}

WM_HWIN WM_CreateWindowAsChild(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int flags, WM_CALLBACK* cb,
                               int /*numExtraBytes*/) {
  return Kit_CreateWindow(nullptr, nullptr, x0, y0, xSize, ySize, hParent, flags, 0, cb);
}

WM_HWIN WM_CreateWindow(int x0, int y0, int xSize, int ySize, int flags, WM_CALLBACK* cb, int numExtraBytes) {
  return WM_CreateWindowAsChild(x0, y0, xSize, ySize, 0, flags, cb, numExtraBytes);
}

void WM_DeleteWindow(WM_HWIN h) {
  KitLock lock;
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || h == gDesktop) return;
  // Done while the record still has its place and parent, which the visible area is computed from.
  InvalidateArea(*w);
  DispatchScope scope;  // the records stay until this call's messages are done
  DeleteTree(h);
}

bool WM_IsWindow(WM_HWIN h) {
  KitLock lock;
  return Kit_Window(h) != nullptr;
}

WM_CALLBACK* WM_SetCallback(WM_HWIN h, WM_CALLBACK* cb) {
  KitLock lock;
  KitWindow* w = Kit_Window(h);
  if (w == nullptr) return nullptr;
  WM_CALLBACK* old = w->cb;
  w->cb = cb;
  if (h != gDesktop) InvalidateArea(*w);
  return old;
}

int WM_SetCreateFlags(int flags) {
  KitLock lock;
  const int old = gCreateFlags;
  gCreateFlags = flags;
  // The old flags are returned so a caller can put them back.
  return old;
}

void WM_DefaultProc(WM_MESSAGE* msg) {
  // Other messages end here. A key goes to the nearest ancestor with a callback, and as Send
  // rewrites hWin, each further default call continues one step higher.
  if (msg == nullptr || msg->MsgId != WM_KEY) return;
  KitLock lock;
  const KitWindow* w = Kit_Window(msg->hWin);
  for (KitWindow* p = w ? Kit_Window(w->parent) : nullptr; p != nullptr; p = Kit_Window(p->parent)) {
    if (p->cb != nullptr) {
      Send(*p, msg);
      return;
    }
  }
}

void WM_SendMessage(WM_HWIN h, WM_MESSAGE* msg) {
  if (msg == nullptr) return;
  KitLock lock;
  if (KitWindow* w = Kit_Window(h)) Send(*w, msg);
}

void WM_ShowWindow(WM_HWIN h) {
  KitLock lock;
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || w->visible) return;
  w->visible = true;
  InvalidateArea(*w);
}

void WM_HideWindow(WM_HWIN h) {
  KitLock lock;
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || !w->visible) return;
  // Must precede clearing the flag, since a hidden window adds no dirty area.
  InvalidateArea(*w);
  w->visible = false;
}

bool WM_IsVisible(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w != nullptr && Shown(w);
}

void WM_MoveTo(WM_HWIN h, int x, int y) {
  KitLock lock;
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || h == gDesktop) return;
  // The target is a screen position, not one relative to the parent.
  const int dx = x - w->rect.x0;
  const int dy = y - w->rect.y0;
  if (dx == 0 && dy == 0) return;
  // Both the old and the new place need painting, so the area is recorded before and after the
  // shift.
  InvalidateArea(*w);
  Offset(*w, dx, dy);
  InvalidateArea(*w);
}

void WM_MoveWindow(WM_HWIN h, int dx, int dy) {
  KitLock lock;
  if (const KitWindow* w = Kit_Window(h)) WM_MoveTo(h, w->rect.x0 + dx, w->rect.y0 + dy);
}

void WM_SetSize(WM_HWIN h, int xSize, int ySize) {
  KitLock lock;
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || h == gDesktop) return;
  InvalidateArea(*w);
  // Children are neither moved nor resized; a smaller window merely clips them.
  w->rect.x1 = w->rect.x0 + std::max(xSize, 0) - 1;
  w->rect.y1 = w->rect.y0 + std::max(ySize, 0) - 1;
  InvalidateArea(*w);
}

int WM_GetWindowOrgX(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w ? w->rect.x0 : 0;
}

int WM_GetWindowOrgY(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w ? w->rect.y0 : 0;
}

int WM_GetWindowSizeX(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w ? w->rect.x1 - w->rect.x0 + 1 : 0;
}

int WM_GetWindowSizeY(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w ? w->rect.y1 - w->rect.y0 + 1 : 0;
}

WM_HWIN WM_GetParent(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w ? w->parent : 0;
}

int WM_GetId(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w ? w->id : 0;
}

void WM_EnableWindow(WM_HWIN h) {
  KitLock lock;
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || w->enabled) return;
  w->enabled = true;
  InvalidateArea(*w);
}

void WM_DisableWindow(WM_HWIN h) {
  KitLock lock;
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || !w->enabled) return;
  // Focus is not taken away: a disabled window that has it keeps it and remains the key target.
  w->enabled = false;
  InvalidateArea(*w);
}

bool WM_IsEnabled(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w != nullptr && w->enabled;
}

int WM_SetFocus(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  // Plain windows without a kind can take the focus, while a widget must be of a focusable kind.
  // The result is 1 when refused and 0 otherwise, also when the window already had it.
  if (w == nullptr || !w->enabled || (w->kind != nullptr && !w->kind->focusable)) return 1;
  if (gFocus != h) ChangeFocus(h);
  return 0;
}

WM_HWIN WM_GetFocussedWindow() {
  KitLock lock;
  return Kit_Window(gFocus) != nullptr ? gFocus : 0;
}

bool WM_HasFocus(WM_HWIN h) {
  KitLock lock;
  return h != 0 && gFocus == h && Kit_Window(h) != nullptr;
}

void WM_InvalidateWindow(WM_HWIN h) {
  KitLock lock;
  if (const KitWindow* w = Kit_Window(h)) InvalidateArea(*w);
}

namespace {

WM_HWIN FindItem(const KitWindow& w, int id) {
  std::vector<const KitWindow*> kids;
  for (WM_HWIN c : w.children) {
    if (const KitWindow* cw = Kit_Window(c)) kids.push_back(cw);
  }
  // The child list is in Z order, which stay-on-top windows disturb, so duplicate ids are resolved
  // by creation order instead.
  std::sort(kids.begin(), kids.end(), [](const KitWindow* a, const KitWindow* b) { return a->createSeq < b->createSeq; });
  for (const KitWindow* k : kids) {
    if (k->id == id) return k->handle;
    // A child's whole subtree is searched before its next sibling, so a nested match in an older
    // child wins over a direct child created later.
    if (const WM_HWIN found = FindItem(*k, id)) return found;
  }
  return 0;
}

}  // namespace

WM_HWIN WM_GetDialogItem(WM_HWIN h, int id) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  return w ? FindItem(*w, id) : 0;
}

// ---- Test read-back.

KitWinInfo KitTest_Window(WM_HWIN h) {
  KitLock lock;
  KitWinInfo info;
  const KitWindow* w = Kit_Window(h);
  if (w == nullptr) return info;
  info.valid = true;
  info.kind = w->kind ? w->kind->name : "";
  info.parent = w->parent;
  info.id = w->id;
  info.rect = w->rect;
  info.client = Kit_ClientRect(*w);
  info.visible = w->visible;
  // Unlike visible, this also takes the ancestors into account.
  info.shown = Shown(w);
  info.enabled = w->enabled;
  info.focused = gFocus == h;
  info.stayOnTop = (w->flags & WM_CF_STAYONTOP) != 0;
  info.flags = w->flags;
  info.paintCount = w->paintCount;
  info.children = w->children;
  // Runs last, so the widget can add to or replace the general fields.
  if (w->kind != nullptr && w->kind->Describe != nullptr) w->kind->Describe(*w, info);
  return info;
}

int KitTest_PendingKeys() { return Kit_KeyPending(); }
