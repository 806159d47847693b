// NAND installation from the data folder (see nand_install.h).
#include "tools/nand_install.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/nand_table.h"
#include "tools/teach_pictures.h"

namespace fs = std::filesystem;

namespace {

// Operator data: what the machine's user changes. Installed once, then kept.
bool IsOperatorFile(const std::string& name) {
  return name == "setting" || name == ".setting" || name == "coordinate" || name == "network.conf" ||
         name == "listworking" || name == "processing" || name == "processing1" || name == "mdiblock" ||
         name.rfind(".break", 0) == 0;
}

// One line of what could not be installed.
void Problem(std::vector<std::string>* problems, const std::string& line) {
  std::printf("install: %s\n", line.c_str());
  if (problems != nullptr) problems->push_back(line);
}

}  // namespace

bool Nand_Install(const std::string& dataFolder, const std::string& nandFolder, std::vector<std::string>* problems) {
  const fs::path from = dataFolder, nand = nandFolder;
  std::error_code ec;
  if (!fs::is_directory(from, ec)) {
    Problem(problems, "no data folder " + from.string());
    return false;
  }
  for (const auto& entry : fs::recursive_directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    const fs::path rel = fs::relative(entry.path(), from, ec);
    const std::string name = rel.filename().string();
    if (name == "params.txt" || name == "README.md") continue;
    const fs::path dst = nand / rel;
    fs::create_directories(dst.parent_path(), ec);
    if (fs::exists(dst, ec) && IsOperatorFile(name)) continue;
    fs::copy_file(entry.path(), dst, fs::copy_options::overwrite_existing, ec);
    if (ec) Problem(problems, "cannot copy " + rel.string() + " (" + ec.message() + ")");
  }
  TeachPictures_Write(nand.string());  // drawn, not kept in the data folder
  if (fs::exists(nand / "setting", ec)) return true;
  std::ifstream in(from / "params.txt", std::ios::binary);
  if (!in.is_open()) {
    Problem(problems, "parameter table not written: no " + (from / "params.txt").string());
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  NandTable table;
  std::string error;
  if (!NandTable_Parse(text, table, error) || !NandTable_WriteFiles(table, nand.string())) {
    Problem(problems, "parameter table not written: " + (error.empty() ? std::string("cannot write the files") : error));
    return false;
  }
  return true;
}
