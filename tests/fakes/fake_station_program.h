// Fake of the station composer (fake_station_program.cpp).
#pragma once
#include <string>
void FakeStation_Set(const std::string& path, int result);  // what Station_Compose writes and answers
