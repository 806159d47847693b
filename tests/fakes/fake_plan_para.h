// Recording fake of the planner parameter record (fake_plan_para.cpp).
#pragma once
#include "core/machine/plan_para.h"
extern int gFakeBuildPlanParaCalls;
extern PlanPara gFakePlanPara;  // what PlanPara_Current() returns; tests set it
