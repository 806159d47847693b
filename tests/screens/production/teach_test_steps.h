// Building teach steps and teach file bytes for the teach program tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "screens/production/teach.h"

// A step of the given type with fields set by parameter number.
inline TeachStep MakeStep(int key, int number, int type, std::initializer_list<std::pair<int, float>> values = {}) {
  TeachStep s{};
  s.word0 = TeachStep_Word0(key, number);
  s.type = static_cast<uint8_t>(type);
  for (const auto& [param, v] : values) s.fields[param - gTeachTypeRange.first[static_cast<size_t>(type)]] = v;
  return s;
}

// Header (section count 2, version 17) and the records, as a file holds them.
inline std::vector<uint8_t> FileBytes(const std::vector<TeachStep>& steps, uint32_t len0 = 12, int64_t len1 = -1) {
  std::vector<uint8_t> b(12 + 128 * steps.size());
  const uint32_t l1 = len1 < 0 ? static_cast<uint32_t>(128 * steps.size()) : static_cast<uint32_t>(len1);
  const uint32_t head[3] = {2u | (17u << 8), len0, l1};
  std::memcpy(b.data(), head, 12);
  for (size_t i = 0; i < steps.size(); ++i) std::memcpy(b.data() + 12 + 128 * i, &steps[i], 128);
  return b;
}

inline void AppendStep(LIST1& program, const TeachStep& s) {
  if (program.tail == nullptr) List1_Append(&program, TeachStep_Key(s));
  List_Append(List1_AsList(program.tail), TeachStep_ToPayload(s));
}
