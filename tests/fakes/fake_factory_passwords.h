// Factory passwords served by fake_factory_passwords.cpp.
#pragma once
inline constexpr const char* FAKE_FACTORY_PASSWORDS[3] = {"135791", "246802", "975310"};
