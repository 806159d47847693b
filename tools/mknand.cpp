// mknand: turns the readable parameter defaults table into the binary
// "setting", ".setting" and "coordinate" files of a NAND folder, or installs
// the whole data folder into a sandbox's NAND (tools/nand_install.h).
//   mknand data/nand/params.txt sandbox/mnt/nand1-1
//   mknand --install data/nand sandbox/mnt/nand1-1
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/nand_install.h"
#include "tools/nand_table.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--install") return Nand_Install(argv[2], argv[3]) ? 0 : 1;
  if (argc != 3) {
    std::fprintf(stderr, "usage: mknand <params.txt> <output folder> | mknand --install <data folder> <NAND folder>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mknand: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  NandTable table;
  std::string error;
  if (!NandTable_Parse(text, table, error)) {
    std::fprintf(stderr, "mknand: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!NandTable_WriteFiles(table, argv[2])) {
    std::fprintf(stderr, "mknand: cannot write the files into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
