// Sandbox fixture (see sandbox.h).
#include "tests/support/sandbox.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/paths.h"

// Uses CNC_TEST_TMP when it is set and not empty, else /tmp, and creates that base folder if it is
// absent. The result is a path such as /tmp/sbAb12Cd, or "" when mkdtemp fails, which SetUp turns
// into a test failure.
std::string Test_MakeTempDir() {
  const char* base = std::getenv("CNC_TEST_TMP");
  std::string dir = base && *base ? base : "/tmp";
  std::filesystem::create_directories(dir);
  std::string tmpl = dir + "/sbXXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable, zero-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  return made ? std::string(made) : std::string();
}

void Test_RemoveTree(const std::string& dir) {
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

void SandboxTest::SetUp() {
  root_ = Test_MakeTempDir();
  ASSERT_FALSE(root_.empty());
  Path_SetRoot(root_);
  ASSERT_TRUE(Path_PrepareSandbox());
}

void SandboxTest::TearDown() {
  Path_SetRoot("");
  // A failed test leaves its folder on disk with the files it wrote.
  if (!HasFailure()) Test_RemoveTree(root_);
}

// Plain joining: targetPath must begin with '/', as root_ has no slash at its end.
std::string SandboxTest::Host(std::string_view targetPath) const { return root_ + std::string(targetPath); }

void SandboxTest::WriteFile(std::string_view targetPath, std::string_view content) const {
  std::filesystem::create_directories(std::filesystem::path(Host(targetPath)).parent_path());
  std::ofstream f(Host(targetPath), std::ios::binary);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void SandboxTest::WriteBytes(std::string_view targetPath, const std::vector<uint8_t>& bytes) const {
  WriteFile(targetPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> SandboxTest::ReadBytes(std::string_view targetPath) const {
  std::ifstream f(Host(targetPath), std::ios::binary);
  // A file that cannot be opened reads as empty; Exists tells the two apart.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::string SandboxTest::ReadText(std::string_view targetPath) const {
  std::ifstream f(Host(targetPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool SandboxTest::Exists(std::string_view targetPath) const {
  return std::filesystem::exists(Host(targetPath));
}
