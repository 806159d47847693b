// Test fixture: a fresh sandbox root per test, mapped through Path_SetRoot,
// with the standard target folders created and removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of a target path inside this test's sandbox.
  std::string Host(std::string_view targetPath) const;
  void WriteFile(std::string_view targetPath, std::string_view content) const;
  void WriteBytes(std::string_view targetPath, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> ReadBytes(std::string_view targetPath) const;
  std::string ReadText(std::string_view targetPath) const;
  bool Exists(std::string_view targetPath) const;

  std::string root_;
};

// Makes a unique empty folder for a test (under $CNC_TEST_TMP or /tmp).
std::string Test_MakeTempDir();
void Test_RemoveTree(const std::string& dir);
