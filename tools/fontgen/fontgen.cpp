// fontgen: build-time host tool that renders the kit's bitmap fonts from the
// manifest into C++ source.
//   fontgen --manifest M --cpp OUT.cpp [--header OUT.h] [--dejavu DIR] [--cjk FILE]
// Exit 0 when written (a missing CJK font only turns its characters into
// boxes); non-zero with one line naming the problem otherwise.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/fontgen/font_build.h"
#include "tools/fontgen/font_emit.h"

namespace {

// Writes through a temporary file, so an interrupted build leaves no half
// source behind.
bool WriteFile(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
  std::string manifest, cpp, header;
  GenFaces faces;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string value = argv[i + 1];
    if (std::strcmp(argv[i], "--manifest") == 0) manifest = value;
    else if (std::strcmp(argv[i], "--cpp") == 0) cpp = value;
    else if (std::strcmp(argv[i], "--header") == 0) header = value;
    else if (std::strcmp(argv[i], "--dejavu") == 0) faces.dejavuDir = value;
    else if (std::strcmp(argv[i], "--cjk") == 0) faces.cjkFile = value;
    else manifest.clear(), i = argc;
  }
  if (manifest.empty() || cpp.empty() || argc % 2 == 0) {
    std::printf("usage: fontgen --manifest M --cpp OUT.cpp [--header OUT.h] [--dejavu DIR] [--cjk FILE]\n");
    return 2;
  }
  GenResult result;
  if (FontGen_Build(manifest, faces, result) != 0) return 1;
  const std::string origin = BaseName(manifest);
  if (!WriteFile(cpp, FontGen_EmitSource(result, origin)) ||
      (!header.empty() && !WriteFile(header, FontGen_EmitHeader(result, origin)))) {
    std::printf("fontgen: cannot write %s\n", cpp.c_str());
    return 1;
  }
  return 0;
}
