// PNG files of the window kit's tests: capture, save, load, golden compare
// with diff pictures for review (see platform/kit/KitTest.h).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit_fonts_info.h"
#include "platform/kit/KitTest.h"

namespace {

// Copies display areas into index pictures, stores them as 8-bit RGB PNG files through libpng and
// checks them against goldens. A comparison loads the golden with its font text, weighs fonts,
// size and pixels, and on a mismatch leaves pictures in the artifact folder and returns a message.
// With KIT_UPDATE_GOLDEN=1 it writes the golden instead. The font fingerprint travels inside the
// PNG, so a font change can be told from a drawing change.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Saving and loading share this key; after a change to it, fingerprints in existing goldens are no
// longer found.
constexpr const char* kFontsKey = "fonts";

std::string GoldenPath(const std::string& name) { return std::string(KIT_SOURCE_DIR) + "/tests/golden/" + name + ".png"; }

bool SaveRgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb, const std::string& fonts) {
  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    // png may be null here as well, which libpng's destroy call accepts.
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Without an error handler of its own, libpng jumps back here when a later call fails. png and
  // info keep their values after this point, so both can be freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_text text{};
  // The text must be set before png_write_info, which writes it ahead of the pixels. libpng copies
  // key and text, so the casts do not let it change the caller's string.
  if (!fonts.empty()) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>(kFontsKey);
    text.text = const_cast<char*>(fonts.c_str());
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    // Rows are packed without padding: at a width of 10, row 2 starts at byte 2 * 10 * 3 = 60.
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * w * 3));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<uint8_t> ToRgb(const KitImage& img) {
  std::vector<uint8_t> rgb(img.px.size() * 3);
  for (size_t i = 0; i < img.px.size(); ++i) {
    const GUI_COLOR c = LCD_Index2Color(img.px[i]);
    // The low byte of a GUI_COLOR is red, so 0x0080FF is stored as FF, 80, 00.
    rgb[3 * i] = static_cast<uint8_t>(c & 0xFF);
    rgb[3 * i + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
    rgb[3 * i + 2] = static_cast<uint8_t>((c >> 16) & 0xFF);
  }
  return rgb;
}

}  // namespace

// Keeps raw colour indices, row by row: in a picture 10 wide, pixel (3, 2) is px[23]. x0 and y0
// shift only the place read from. w and h must not be negative, as they size the buffer.
KitImage KitTest_Capture(int x0, int y0, int w, int h) {
  KitImage img;
  img.w = w;
  img.h = h;
  img.px.resize(static_cast<size_t>(w) * h);
  GUI_Lock();  // once, not for each pixel's read
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) img.px[static_cast<size_t>(y) * w + x] = GUI_GetPixelIndex(x0 + x, y0 + y);
  }
  GUI_Unlock();
  return img;
}

bool KitTest_SavePng(const KitImage& img, const std::string& path, const std::string& fonts) {
  return SaveRgb(path, img.w, img.h, ToRgb(img), fonts);
}

// Takes only the format SaveRgb writes. After false, *img may already hold part of the picture.
// fonts may be null when the caller does not need the text.
bool KitTest_LoadPng(const std::string& path, KitImage* img, std::string* fonts) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  // The row buffer below has three bytes per pixel; with alpha or 16-bit channels png_read_row
  // would write past its end.
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  img->w = w;
  img->h = h;
  img->px.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(x) * 3];
      // Packs the bytes in the order ToRgb split them, then returns to an index, because the
      // comparison works on indices and not on RGB.
      img->px[static_cast<size_t>(y) * w + x] =
          LCD_Color2Index(p[0] | (static_cast<GUI_COLOR>(p[1]) << 8) | (static_cast<GUI_COLOR>(p[2]) << 16));
    }
  }
  // Also collects text stored behind the pixels, so the lookup below must come after it.
  png_read_end(png, info);
  if (fonts != nullptr) {
    fonts->clear();
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
      if (std::string(texts[i].key) == kFontsKey) *fonts = texts[i].text;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string KitTest_ArtifactDir() {
  const std::string dir = std::string(KIT_BINARY_DIR) + "/test-artifacts";
  std::error_code ec;
  // The error_code form does not throw, and the path is returned even when the folder could not be
  // made.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string KitTest_RegenerateCommand() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::error_code ec;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // Outside a running test, or when the link cannot be read, there is no exact command to give.
  if (test == nullptr || ec) return "rerun this test with KIT_UPDATE_GOLDEN=1";
  return "KIT_UPDATE_GOLDEN=1 " + exe + " --gtest_filter='" + test->test_suite_name() + "." + test->name() + "'";
}

// Returns an empty string for a match or a rewritten golden, text starting with "skip:" when the
// fonts make a match impossible, and otherwise the reason for the failure.
std::string KitTest_CompareWithFile(const KitImage& img, const std::string& golden, const std::string& name,
                                    const std::string& fonts) {
  const char* update = std::getenv("KIT_UPDATE_GOLDEN");
  // Only the exact value 1 rewrites; with anything else the golden is compared.
  if (update != nullptr && std::string(update) == "1") {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path(), ec);
    if (!KitTest_SavePng(img, golden, fonts)) return "cannot write " + golden;
    std::printf("golden rewritten: %s (review it)\n", golden.c_str());
    return "";
  }
  const std::string regenerate = "; when the new picture is right, regenerate the golden: " + KitTest_RegenerateCommand();
  KitImage want;
  std::string wantFonts;
  if (!KitTest_LoadPng(golden, &want, &wantFonts)) return "golden " + golden + " missing or unreadable" + regenerate;
  const bool sameFonts = wantFonts == fonts;
  // Boxes in place of the Chinese characters can never match a golden made
  // with them: the one case that is not a failure of the code.
  if (!sameFonts && !kKitCjkReal) {
    return "skip: fonts-wqy-microhei is missing (Chinese characters are boxes), so " + golden + " cannot match";
  }
  // Equal pixels are not enough: a different fingerprint fails the comparison too.
  bool same = sameFonts && want.w == img.w && want.h == img.h;
  KitImage diff = img;
  long differing = 0;
  if (want.w == img.w && want.h == img.h) {
    for (size_t i = 0; i < img.px.size(); ++i) {
      // Differences in red; equal pixels darkened so the picture stays readable.
      if (img.px[i] != want.px[i]) {
        ++differing;
        diff.px[i] = LCD_Color2Index(GUI_RED);
      } else {
        // Shifting by two quarters each channel, and the mask drops bits that slid into the
        // neighbouring channel of a 5-6-5 index: 0xFFFF becomes 0x39E7.
        diff.px[i] = static_cast<LCD_PIXELINDEX>((img.px[i] >> 2) & 0x39E7);
      }
    }
    same = same && differing == 0;
  }
  if (same) return "";
  const std::string dir = KitTest_ArtifactDir();
  const std::string actualPath = dir + "/" + name + ".actual.png";
  const std::string diffPath = dir + "/" + name + ".diff.png";
  KitTest_SavePng(img, actualPath, fonts);
  if (want.w == img.w && want.h == img.h) KitTest_SavePng(diff, diffPath);
  const std::string why =
      sameFonts ? "picture differs from " + golden
                : "fonts changed since " + golden + " was made (font fingerprint " + wantFonts + ", now " + fonts + ")";
  return why + " (" + std::to_string(differing) + " pixels, size " + std::to_string(img.w) + "x" +
         std::to_string(img.h) + " vs " + std::to_string(want.w) + "x" + std::to_string(want.h) + "): see " +
         actualPath + " and " + diffPath + regenerate;
}

std::string KitTest_ComparePng(const KitImage& img, const std::string& name, const std::string& fonts) {
  return KitTest_CompareWithFile(img, GoldenPath(name), name, fonts);
}

std::string KitTest_FontFingerprint(std::initializer_list<const GUI_FONT*> fonts) {
  uint64_t h = 1469598103934665603ull;
  // Feeds a value in as eight bytes, lowest first. Each step depends on the one before, so any
  // change to the order or the fields mixed alters the fingerprint and outdates the stored
  // goldens.
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  for (const GUI_FONT* font : fonts) {
    if (font == nullptr) continue;
    mix(static_cast<uint64_t>(font->ySize));
    mix(static_cast<uint64_t>(font->baseline));
    for (int r = 0; r < font->numRanges; ++r) {
      const GUI_FONT_RANGE& range = font->ranges[r];
      mix(range.first);
      mix(range.last);
      // last is inclusive: a range from 0x20 to 0x7E has 95 glyphs.
      for (int c = 0; c <= range.last - range.first; ++c) {
        const GUI_CHARINFO& g = range.glyphs[c];
        // The casts to uint8_t keep a negative offset in its own eight bits: a dx of -1 goes in as
        // 0xFF instead of spreading over the fields above.
        mix(g.advance | (uint64_t{g.w} << 16) | (uint64_t{g.h} << 24) | (uint64_t(uint8_t(g.dx)) << 32) |
            (uint64_t(uint8_t(g.dy)) << 40) | (uint64_t{g.bytesPerRow} << 48));
        if (g.rows != nullptr) {
          for (int i = 0; i < g.h * g.bytesPerRow; ++i) mix(g.rows[i]);
        }
      }
    }
  }
  // Sixteen zero-padded hex digits and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}
