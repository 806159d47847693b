// Factory passwords and service code served by fake_factory_passwords.cpp.
#pragma once
inline constexpr const char* FAKE_FACTORY_PASSWORDS[3] = {"135791", "246802", "975310"};
inline constexpr int FAKE_SERVICE_CODE = 42;  // shown with leading zeros: "000042"
