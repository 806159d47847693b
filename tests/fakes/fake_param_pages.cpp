// Recording fakes of the production screen's parameter pages (parameter page
// and work-coordinate table), for tests of the update pass; the rows they
// show are the test's (fake_param_pages.h).
#include "tests/fakes/fake_param_pages.h"

#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

std::vector<ParamPageRow> gFakeParamRows;
std::vector<CoordTableRow> gFakeCoordRows;

void MainScr_CoordTablePage() { FakeCalls_Record("MainScr_CoordTablePage"); }
void MainScr_ParamPage(int group) { FakeCalls_Record("MainScr_ParamPage", {static_cast<double>(group)}); }

int MainScr_ParamRowsShown() { return static_cast<int>(gFakeParamRows.size()); }
const ParamPageRow* MainScr_ParamRow(int row) {
  return row >= 0 && row < MainScr_ParamRowsShown() ? &gFakeParamRows[static_cast<size_t>(row)] : nullptr;
}
int MainScr_CoordRowCount() { return static_cast<int>(gFakeCoordRows.size()); }
const CoordTableRow* MainScr_CoordRow(int row) {
  return row >= 0 && row < MainScr_CoordRowCount() ? &gFakeCoordRows[static_cast<size_t>(row)] : nullptr;
}
