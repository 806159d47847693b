// Recording fake of the number and text inputs: the titled text inputs are
// recorded with their mask state; nothing is shown.
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_ui_services.h"
#include "ui/popup.h"

std::vector<FakeTitledText> gFakeTitledTexts;
int gFakeTextMasked = 0;

void Popup_SetTextMasked(int on) { gFakeTextMasked = on; }

// The mask holds for this one input, as in the real pop-up.
void Popup_OpenTitledText(int title, int prompt, int font, const char* text, int maxLen, TextCallback cb,
                          int context) {
  gFakeTitledTexts.push_back(FakeTitledText{title, prompt, font, text != nullptr ? text : "", maxLen,
                                            gFakeTextMasked, {cb, context}, ""});
  gFakeTextMasked = 0;
  FakeCalls_Record("Popup_OpenTitledText", {static_cast<double>(title), static_cast<double>(prompt)});
}

// Recorded as above with prompt -1 and the prompt's text.
void Popup_OpenTitledTextPrompt(int title, const char* prompt, int font, const char* text, int maxLen,
                                TextCallback cb, int context) {
  gFakeTitledTexts.push_back(FakeTitledText{title, -1, font, text != nullptr ? text : "", maxLen, gFakeTextMasked,
                                            {cb, context}, prompt != nullptr ? prompt : ""});
  gFakeTextMasked = 0;
  FakeCalls_Record("Popup_OpenTitledText", {static_cast<double>(title), -1.0});
}
