// Recording fake of the choice list pop-up: the items set and every opening
// with its placement; nothing is shown.
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_ui_services.h"
#include "ui/popup.h"

std::vector<FakeChoice> gFakeChoices;
namespace {
// Collects item texts until the next Popup_OpenChoice takes them.
FakeChoice gPending;
}

void Popup_SetChoiceText(int i, const char* s) {
  if (i < 0 || i >= CHOICE_MAX_ITEMS) return;
  // Grows only, so items may be set in any order; skipped ones stay empty.
  if (static_cast<int>(gPending.items.size()) <= i) gPending.items.resize(static_cast<size_t>(i) + 1);
  gPending.items[static_cast<size_t>(i)] = s != nullptr ? s : "";
}

void Popup_EnableChoice(int, int) {}

void Popup_OpenChoice(int n, int selected, int x, int y, int width, int itemHeight, ChoiceCallback cb,
                      int context) {
  FakeChoice c = gPending;
  // A count above CHOICE_LEFT_ALIGN carries it as an offset: CHOICE_LEFT_ALIGN + 3 means 3 items,
  // while c.n keeps the raw value.
  const int count = n > CHOICE_LEFT_ALIGN ? n - CHOICE_LEFT_ALIGN : n;
  c.n = n;
  c.items.resize(static_cast<size_t>(count > 0 ? count : 0));
  c.selected = selected;
  c.x = x;
  c.y = y;
  c.width = width;
  c.itemHeight = itemHeight;
  c.cb = {cb, context};
  gFakeChoices.push_back(c);
  // Without this, texts of this list would show up in the next.
  gPending = FakeChoice{};
  FakeCalls_Record("Popup_OpenChoice", {static_cast<double>(n), static_cast<double>(y)});
}
