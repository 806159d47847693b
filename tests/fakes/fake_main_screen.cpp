// Recording fake of the production screen's services.
#include "screens/production/main_screen.h"
#include "tests/fakes/fake_ui_services.h"

std::vector<int> gFakeCoordModes;
std::vector<int> gFakeFontItems;

void MainScr_SetCoordMode(int mode) { gFakeCoordModes.push_back(mode); }
void MainScr_ReapplyItemFont(int item) { gFakeFontItems.push_back(item); }

std::vector<int> gFakeSpindleModes;

void MainScr_ShowSpindleMode(int mode) { gFakeSpindleModes.push_back(mode); }
