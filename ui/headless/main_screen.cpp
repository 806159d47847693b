// Headless stand-in for the production screen's services until the screen
// exists: each call is printed.
#include <cstdio>

#include "screens/production/main_screen.h"

void MainScr_SetCoordMode(int mode) {
  std::printf("[headless] main screen: coordinate mode %d\n", mode);
  std::fflush(stdout);
}

void MainScr_ReapplyItemFont(int item) {
  std::printf("[headless] main screen: font of item %d re-applied\n", item);
  std::fflush(stdout);
}

void MainScr_ShowSpindleMode(int mode) {
  std::printf("[headless] main screen: spindle mode %d\n", mode);
  std::fflush(stdout);
}

// Control-loop thread, after every listing rebuild: the headless screen has
// no fields to set and stays quiet (the listing is rebuilt every few ticks).
void MainScr_ApplyFieldTexts() {}

void MainScr_JogOverrideText() {
  std::printf("[headless] main screen: jog and override texts\n");
  std::fflush(stdout);
}

void MainScr_SetSubState(int n) {
  std::printf("[headless] main screen: sub-state %d\n", n);
  std::fflush(stdout);
}

void MainScr_ClearFields() {
  std::printf("[headless] main screen: program fields cleared\n");
  std::fflush(stdout);
}

// The screen's step jog choice, kept here until the screen exists.
std::atomic<int> gJogStepIndex{0};
std::atomic<float> gJogCustomStep{1.0f};

// Requests of the softkey bar, printed.
void MainScr_Reset() {
  std::printf("[headless] main screen: reset\n");
  std::fflush(stdout);
}

void MainScr_AxisRows() {
  std::printf("[headless] main screen: axis rows\n");
  std::fflush(stdout);
}

void MainScr_SwitchPanel(int n) {
  std::printf("[headless] main screen: panel of menu %d\n", n);
  std::fflush(stdout);
}

void MainScr_StartLineKey(int n) {
  std::printf("[headless] main screen: start-line key %d\n", n);
  std::fflush(stdout);
}

void MainScr_SetWorkZero(int n) {
  std::printf("[headless] main screen: work zero key %d\n", n);
  std::fflush(stdout);
}

void MainScr_RunMdiLine(int n) {
  std::printf("[headless] main screen: MDI line %d\n", n);
  std::fflush(stdout);
}

void MainScr_SubPanelKey(int n) {
  std::printf("[headless] main screen: teach panel key %d\n", n);
  std::fflush(stdout);
}
