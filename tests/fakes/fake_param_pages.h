// The rows the parameter-page fakes show: a test fills them.
#pragma once

#include <vector>

#include "screens/production/param_pages.h"

extern std::vector<ParamPageRow> gFakeParamRows;
extern std::vector<CoordTableRow> gFakeCoordRows;
