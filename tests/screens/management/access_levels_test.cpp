// Access levels: the login rule, the level check and the service-code rule,
// and the system screen's password change through its callbacks.
#include "screens/management/access_levels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "screens/management/system_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_eeprom.h"
#include "tests/fakes/fake_factory_passwords.h"
#include "tests/fakes/fake_ui_services.h"
#include "ui/softkeys.h"

namespace {

// The sub-states requested of the system screen, in call order.
std::vector<int> SysSubStates() {
  // The log keeps arguments as doubles, hence the cast back to int.
  std::vector<int> out;
  for (const auto& c : gFakeCalls)
    if (c.name == "SysScr_SetSubState") out.push_back(static_cast<int>(c.args[0]));
  return out;
}

// Indexed by access level. The three differ, so a login shows which slot was matched.
constexpr const char* kPasswords[3] = {"135791", "246802", "975310"};

// Plays the operator against fakes: prompts, message boxes and EEPROM writes are recorded, and a
// test answers a prompt by calling the callback stored with it. The passwords live in
// gAccessPasswords and reach the fake EEPROM only when a change is saved, so comparing the two
// tells a saved change from one held in memory.
class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeCalls_Reset();
    // Filled with 0xFF rather than zeros, so a slot that was not written cannot pass for one
    // padded with zeros.
    FakeEeprom_Reset(0xFF);
    gFakeMessageBoxes.clear();
    gFakeMessageBoxCancels.clear();
    gFakeMessageBoxAnswer = 0;
    gFakeTitledTexts.clear();
    gFakeTextMasked = 0;
    // Cleared before the copies so the bytes behind each terminator are 0; the saved slots are
    // later compared over their full size.
    std::memset(gAccessPasswords, 0, sizeof gAccessPasswords);
    for (int l = 0; l < 3; ++l) std::strcpy(gAccessPasswords[l], kPasswords[l]);
    gAccessLevel = -1;
    Access_ResetState();
    Param_Set(PARAM_SERVICE_CODE, FAKE_SERVICE_CODE);
  }

  static std::string Slot(int offset) {
    // Takes the whole slot, terminator and padding included, where a C string compare would stop
    // early. Field pads its text with zeros to the same size.
    return std::string(reinterpret_cast<const char*>(gFakeEeprom.data()) + offset, PASSWORD_SIZE);
  }
  static std::string Field(const char* text) {
    std::string s(text);
    s.resize(PASSWORD_SIZE, '\0');
    return s;
  }
  // Runs the change from the access menu's item to the next input opened.
  static void Choose(int level) {
    // The level must already be held, otherwise the menu opens the login prompt instead of
    // starting a change.
    SysScr_AccessMenuCb(1, level);
    SysScr_NextPasswordPrompt();
  }
  // Answers the input opened last, which hands its step back.
  static void Type(const char* text) {
    gFakeTitledTexts.back().cb(1, text);
    // While a change is under way the next input opens in a separate call. Once the step is back
    // at the login step the change is over and nothing more opens.
    if (Access_PasswordStep() != PASSWORD_STEP_LOGIN) SysScr_NextPasswordPrompt();
  }
};

TEST_F(AccessTest, LoginRule) {
  // A held level of -1 means nobody is logged in, and a result of -1 means no match. The failing
  // texts are a wrong digit, a missing one, an extra one and a trailing space, so the whole text
  // has to match.
  struct Case {
    int held;
    const char* typed;
    int after;
    int returned;
  } cases[] = {
      {-1, "975310", 2, 2},  {-1, "246802", 1, 1},   {2, "135791", 0, 0},  // a lower password lowers
      {1, "", 1, -1},        {1, "975311", 1, -1},   {1, "97531", 1, -1},  // no match keeps the level
      {1, "9753100", 1, -1}, {-1, "1357911", -1, -1}, {0, "975310 ", 0, -1},
  };
  for (const auto& c : cases) {
    gAccessLevel = c.held;
    EXPECT_EQ(Access_Login(c.typed), c.returned) << c.held << " '" << c.typed << "'";
    EXPECT_EQ(gAccessLevel.load(), c.after) << c.held << " '" << c.typed << "'";
  }
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_TRUE(gFakeTitledTexts.empty());
}

TEST_F(AccessTest, LoginEdgeCasesOfTheStoredPasswords) {
  // Equal passwords: the higher level wins.
  std::strcpy(gAccessPasswords[1], "111111");
  std::strcpy(gAccessPasswords[2], "111111");
  EXPECT_EQ(Access_Login("111111"), 2);
  // Bytes after a stored terminator do not count.
  std::memcpy(gAccessPasswords[0], "12\0xyzw", PASSWORD_SIZE);
  // The slot's eight bytes are 12, a terminator and leftovers, and the compare must end at the
  // terminator.
  EXPECT_EQ(Access_Login("12"), 0);
  // An erased (empty) slot is never matched by an empty text.
  std::memset(gAccessPasswords[1], 0, PASSWORD_SIZE);
  EXPECT_EQ(Access_Login(""), ACCESS_NONE);
  EXPECT_EQ(Access_Login(nullptr), ACCESS_NONE);
  // Level 0 comes from the login two steps earlier; the failed logins leave it alone.
  EXPECT_EQ(gAccessLevel.load(), 0);
}

// Does nothing: the tests only check that its address is handed on to the prompt.
void ScreenCb(int, const char*, int) {}

TEST_F(AccessTest, RequireOpensTheMaskedLoginPromptOfTheNeededLevel) {
  gAccessLevel = 1;
  // A held level covers itself and those below it, without a prompt. The two refusals further down
  // open one prompt each and leave the level as it was.
  EXPECT_EQ(Access_Require(1, ScreenCb), 1);
  EXPECT_EQ(Access_Require(0, ScreenCb), 1);
  EXPECT_TRUE(gFakeTitledTexts.empty());
  EXPECT_EQ(Access_Require(2, ScreenCb), 0);
  gAccessLevel = -1;
  EXPECT_EQ(Access_Require(0, ScreenCb), 0);
  ASSERT_EQ(gFakeTitledTexts.size(), 2u);
  // The prompt number is 923 plus the needed level: 925 for level 2, then 923 for level 0.
  const int prompts[] = {925, 923};
  for (size_t i = 0; i < 2; ++i) {
    const auto& t = gFakeTitledTexts[i];
    EXPECT_EQ(t.title, 937);
    EXPECT_EQ(t.prompt, prompts[i]);
    EXPECT_EQ(t.font, 0);
    EXPECT_EQ(t.text, "");
    EXPECT_EQ(t.maxLen, 6);
    EXPECT_EQ(t.masked, 1);
    EXPECT_EQ(t.cb, &ScreenCb);
  }
  EXPECT_EQ(gAccessLevel.load(), -1);
}

TEST_F(AccessTest, ServiceCodeRule) {
  // The fraction is cut off, so code + 0.9 still matches, while code + 1 does not and brings up
  // message 141 without a cancel choice.
  Param_Set(PARAM_SERVICE_CODE, FAKE_SERVICE_CODE + 0.9);  // truncated
  EXPECT_EQ(Access_ServiceCodeOk(), 1);
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  Param_Set(PARAM_SERVICE_CODE, FAKE_SERVICE_CODE + 1);
  EXPECT_EQ(Access_ServiceCodeOk(), 0);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{141});
  EXPECT_EQ(gFakeMessageBoxCancels, std::vector<int>{0});
}

TEST_F(AccessTest, AccessMenu) {
  gAccessLevel = 1;
  SysScr_AccessMenuCb(0, 0);  // cancelled
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{SOFTKEY_MENU_SYSTEM, SOFTKEY_KEY_NONE}));
  EXPECT_EQ(SysSubStates(), std::vector<int>{0});

  // Above the held level: only the login prompt of that level.
  FakeCalls_Reset();
  SysScr_AccessMenuCb(1, 2);
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 925);
  EXPECT_EQ(gFakeTitledTexts[0].masked, 1);
  EXPECT_EQ(gFakeTitledTexts[0].cb, &SysScr_PasswordCb);
  EXPECT_EQ(Access_PasswordStep(), PASSWORD_STEP_LOGIN);
  EXPECT_EQ(SysSubStates(), std::vector<int>{0});
  EXPECT_EQ(FakeCalls_Names({"Softkey_SetMenu"}).size(), 1u);
  // Its password logs in; choosing level 2 again starts the change.
  gFakeTitledTexts[0].cb(1, kPasswords[2]);
  EXPECT_EQ(gAccessLevel.load(), 2);
  SysScr_AccessMenuCb(1, 2);
  // The step holds both stage and level: 10 + level for the first entry and 20 + level for the
  // confirmation. Level 2 therefore starts at 12.
  EXPECT_EQ(Access_PasswordStep(), 12);
  EXPECT_EQ(SysSubStates().back(), SYSTEM_SUB_PASSWORD_PROMPT);
  // The menu callback only requests the prompt sub-state; this call opens the input and puts the
  // sub-state back to 0.
  SysScr_NextPasswordPrompt();
  ASSERT_EQ(gFakeTitledTexts.size(), 2u);
  EXPECT_EQ(gFakeTitledTexts[1].prompt, 922);
  EXPECT_EQ(gFakeTitledTexts[1].cb.context, 12);  // the input hands its step back
  EXPECT_EQ(gFakeTitledTexts[1].masked, 1);
  EXPECT_EQ(gFakeTitledTexts[1].maxLen, 6);
  EXPECT_EQ(SysSubStates().back(), 0);
}

TEST_F(AccessTest, ChangeSavesMarkerAndExactSlotsAndNothingLeaks) {
  gAccessLevel = 1;
  // Output is captured over both entries and the save, so a password printed at any step would be
  // found at the end.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Choose(1);
  Type("654321");
  EXPECT_EQ(Access_PasswordStep(), 21);
  EXPECT_FALSE(Access_FirstEntryWiped());  // kept for the confirmation
  ASSERT_EQ(gFakeTitledTexts.size(), 2u);
  EXPECT_EQ(gFakeTitledTexts[1].prompt, 921);
  EXPECT_EQ(gFakeTitledTexts[1].masked, 1);
  Type("654321");
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

  EXPECT_STREQ(gAccessPasswords[1], "654321");
  const uint8_t marker[4] = {0x5A, 0x5A, 0x00, 0x00};
  // The stored layout is a 4-byte marker at 850 followed by 8-byte slots at 854 + 8 * level: 854,
  // 862 and 870.
  EXPECT_EQ(std::memcmp(gFakeEeprom.data() + 850, marker, 4), 0);
  EXPECT_EQ(Slot(854), Field(kPasswords[0]));
  EXPECT_EQ(Slot(862), Field("654321"));
  EXPECT_EQ(Slot(870), Field(kPasswords[2]));
  std::vector<int> offsets;
  for (const auto& w : gFakeEepromLog) offsets.push_back(w.offset);
  // A save writes the marker and then all three slots in order, although only level 1 has changed.
  EXPECT_EQ(offsets, (std::vector<int>{850, 854, 862, 870}));
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{920});
  EXPECT_EQ(gFakeMessageBoxCancels, std::vector<int>{0});
  EXPECT_EQ(Access_PasswordStep(), PASSWORD_STEP_LOGIN);
  EXPECT_TRUE(Access_FirstEntryWiped());
  EXPECT_EQ(gAccessLevel.load(), 1);  // a change does not change the level
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{SOFTKEY_MENU_SYSTEM, SOFTKEY_KEY_NONE}));
  for (const char* secret : {"654321", kPasswords[0], kPasswords[1], kPasswords[2]})
    EXPECT_EQ(out.find(secret), std::string::npos) << out;
}

TEST_F(AccessTest, MismatchAsksAgainOrEnds) {
  gAccessLevel = 2;
  Choose(0);
  Type("111111");
  // The answer is scripted before the confirmation is typed, because the message box comes up
  // inside that callback.
  FakeCalls_Script("Popup_MessageBox", {0});  // OK: the first entry again
  Type("111112");
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{919});
  EXPECT_EQ(gFakeMessageBoxCancels, std::vector<int>{1});
  // After OK the step falls from the confirmation, 20, to the first entry, 10, for the same level.
  EXPECT_EQ(Access_PasswordStep(), 10);
  EXPECT_EQ(gFakeTitledTexts.back().prompt, 922);

  Type("222222");
  FakeCalls_Script("Popup_MessageBox", {1});  // Cancel: nothing changes
  // One digit short of the first entry, so a matching beginning is not enough. Cancel ends the
  // change with memory and EEPROM untouched and the first entry wiped.
  Type("22222");
  EXPECT_EQ(Access_PasswordStep(), PASSWORD_STEP_LOGIN);
  EXPECT_STREQ(gAccessPasswords[0], kPasswords[0]);
  EXPECT_TRUE(gFakeEepromLog.empty());
  EXPECT_TRUE(Access_FirstEntryWiped());
}

TEST_F(AccessTest, ShortPasswordCancelSavesOkKeepsItInMemoryOnly) {
  gAccessLevel = 2;
  Choose(2);
  Type("12345");
  FakeCalls_Script("Popup_MessageBox", {0});  // OK at 918
  // Both entries agree but have five digits, so message 918 appears. OK puts the password into
  // memory without an EEPROM write and asks for a new first entry.
  Type("12345");
  EXPECT_STREQ(gAccessPasswords[2], "12345");
  EXPECT_TRUE(gFakeEepromLog.empty());
  EXPECT_EQ(Access_PasswordStep(), 12);
  EXPECT_EQ(gFakeTitledTexts.back().prompt, 922);

  Type("54321");
  // Two answers are needed because the save that follows Cancel ends with message 920.
  FakeCalls_Script("Popup_MessageBox", {1, 0});  // Cancel at 918, then 920
  Type("54321");
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{918, 918, 920}));
  EXPECT_EQ(Slot(870), Field("54321"));
  EXPECT_EQ(Access_PasswordStep(), PASSWORD_STEP_LOGIN);
}

TEST_F(AccessTest, EmptyNewPasswordIsRefusedAndCancelEndsTheChange) {
  gAccessLevel = 1;
  Choose(1);
  // An empty first entry is refused without a message box, and the stored password stays.
  Type("");
  EXPECT_EQ(Access_PasswordStep(), 11);  // the first entry is asked again
  EXPECT_EQ(gFakeTitledTexts.back().prompt, 922);
  EXPECT_STREQ(gAccessPasswords[1], kPasswords[1]);
  // The text passed along is a valid password, yet with the first argument 0 it is neither taken
  // as an entry nor used to log in.
  SysScr_PasswordCb(0, "246802");  // cancelled
  EXPECT_EQ(Access_PasswordStep(), PASSWORD_STEP_LOGIN);
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_TRUE(gFakeEepromLog.empty());
  EXPECT_EQ(gAccessLevel.load(), 1);
}

}  // namespace
