// Recording fake of the planner parameter record: counts rebuilds and serves
// a record the test fills, so modules that only call the rebuild or read the
// record link without the board information and the card.
#include "tests/fakes/fake_plan_para.h"

int gFakeBuildPlanParaCalls = 0;
PlanPara gFakePlanPara{};
std::array<double, AXIS_MAX> gPlanResidual{};
std::array<std::atomic<int32_t>, AXIS_MAX> gPlanRotary{};

const PlanPara& PlanPara_Current() { return gFakePlanPara; }
double Plan_DefaultAccel(double nodeAccel) { return nodeAccel > 0 ? nodeAccel : PLAN_FALLBACK_ACCEL; }
double Plan_DefaultJerk(double nodeAccel) { return Plan_DefaultAccel(nodeAccel) / PLAN_DEFAULT_JERK_RISE; }
void Param_BuildPlanPara() { ++gFakeBuildPlanParaCalls; }
