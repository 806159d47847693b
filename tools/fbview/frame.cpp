// Framebuffer reads, colour expansion and PNG output of the viewer (see
// frame.h).
#include "tools/fbview/frame.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/fb_port.h"
#include "platform/kit/GUI.h"
#include "tools/fbview/panel.h"

namespace {

// Copies the framebuffer file into memory, expands its 16-bit pixels to RGB bytes and writes those
// as a PNG; the snapshot command chains the three steps and turns a failure into a line on stderr
// and exit code 1. Frame_Read reports trouble through the returned state, so a caller must check
// that before using the pixels. The two small types here close the descriptor and the stdio stream
// when their scope ends.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Frame Frame_Read(const std::string& path) {
  Frame f;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) return f;
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0) return f;
  f.bytes = static_cast<long>(st.st_size);
  // Set before the size test, so that both a small file and a read that ends early come back as
  // Short; a failed open or fstat leaves the default Missing.
  f.state = FrameState::Short;
  if (st.st_size < static_cast<off_t>(FB_HOST_FILE_BYTES)) return f;
  f.px.resize(FB_HOST_FILE_BYTES / 2);
  auto* p = reinterpret_cast<uint8_t*>(f.px.data());
  size_t done = 0;
  while (done < FB_HOST_FILE_BYTES) {
    // A read may deliver fewer bytes than asked, so each round resumes at done and asks for the
    // rest.
    const ssize_t n = ::pread(fd.fd, p + done, FB_HOST_FILE_BYTES - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // shrunk since the size check
      f.px.clear();
      return f;
    }
    done += static_cast<size_t>(n);
  }
  f.state = FrameState::Ok;
  return f;
}

std::vector<uint8_t> Frame_ToRgb(const std::vector<uint16_t>& px) {
  std::vector<uint8_t> rgb(px.size() * 3);
  for (size_t i = 0; i < px.size(); ++i) {
    const GUI_COLOR c = LCD_Index2Color(px[i]);
    // The low byte is red: 0x112233 becomes 0x33, 0x22, 0x11.
    rgb[3 * i] = static_cast<uint8_t>(c & 0xFF);
    rgb[3 * i + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
    rgb[3 * i + 2] = static_cast<uint8_t>((c >> 16) & 0xFF);
  }
  return rgb;
}

bool Frame_SavePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  if (rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 3) return false;
  const std::string tmp = path + ".tmp";
  bool ok = false;
  {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(tmp.c_str(), "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here with a nonzero value; the writing is then
    // skipped and ok stays false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, f.get());
      png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      for (int y = 0; y < h; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3));
      }
      png_write_end(png, nullptr);
      ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // Pushes stdio's buffer to the kernel, then the kernel's data to disk, before the rename gives
    // the file its final name.
    ok = ok && std::fflush(f.get()) == 0 && ::fsync(::fileno(f.get())) == 0;
  }
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

int Frame_Snapshot(const std::string& root, const std::string& out) {
  const std::string path = root + std::string(FB_DEVICE_PATH);
  const Frame f = Frame_Read(path);
  if (f.state == FrameState::Missing) {
    std::fprintf(stderr, "fbview: no framebuffer %s\n", path.c_str());
    return 1;
  }
  if (f.state == FrameState::Short) {
    std::fprintf(stderr, "fbview: framebuffer too short (%ld of %zu bytes) %s\n", f.bytes, FB_HOST_FILE_BYTES,
                 path.c_str());
    return 1;
  }
  if (!Frame_SavePng(out, FBV_LCD_W, FBV_LCD_H, Frame_ToRgb(f.px))) {
    std::fprintf(stderr, "fbview: cannot write %s (%s)\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
