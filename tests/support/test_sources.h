// The cases a test's entry runs when several tests share one program.
#pragma once

// After InitGoogleTest: a --cnc_sources=a.cpp,b.cpp argument restricts the run
// to the cases written in those sources (paths relative to the source tree),
// within any --gtest_filter given too; a run left with no case fails as
// empty. Returns non-zero, with a message, when the option names no source.
int Test_KeepOwnSources(int argc, char** argv);
