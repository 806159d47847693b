// Recording fake of the parameter screen: rows are the test's, list refreshes
// are recorded.
#include "screens/management/param_screen.h"
#include "tests/fakes/fake_ui_services.h"

ParamListRow* gFakeParamScreenRows = nullptr;
int gFakeParamScreenRowCount = 0;
std::vector<std::pair<int, std::string>> gFakeValueTexts;

void ParamScr_SetValueText(int row, const char* text) { gFakeValueTexts.emplace_back(row, text ? text : ""); }

