// Label printer frames (see printer.h). Every frame starts 0x1A and a command
// letter; 16-bit values go low byte first; texts end with one 0x00.
#include "core/periph/printer.h"

#include "core/periph/serial.h"

namespace {

// Each builder fills a frame owned by its caller and returns the byte count. The public call of
// the same name builds into a local frame and passes that many bytes to Send, so a label is the
// sequence begin page, texts and codes, end page, one write each.
constexpr uint8_t kEsc = 0x1A;

// Nothing here checks n against the frame size. Text and code frames both have 11 bytes before the
// text, so the longest is 11 + 500 + 1 = 512, exactly full: another header byte needs a smaller
// PRINTER_TEXT_MAX.
struct FrameWriter {
  PrinterFrame& f;
  size_t n = 0;
  void Byte(uint8_t b) { f[n++] = b; }
  // 400 (0x0190) goes out as 0x90, 0x01.
  void Word(uint16_t w) {
    Byte(static_cast<uint8_t>(w & 0xFF));
    Byte(static_cast<uint8_t>(w >> 8));
  }
  void Text(std::string_view t) {
    if (t.size() > PRINTER_TEXT_MAX) t = t.substr(0, PRINTER_TEXT_MAX);
    for (char c : t) Byte(static_cast<uint8_t>(c));
    Byte(0x00);
  }
};

// The descriptor is loaded for each frame; while it is -1, Serial_Write refuses and the frame is
// dropped.
void Send(const PrinterFrame& f, size_t n) { Serial_Write(gSerialFd0.load(std::memory_order_acquire), f.data(), n); }

}  // namespace

size_t Printer_BuildBeginPage(PrinterFrame& f, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  FrameWriter w{f};
  w.Byte(kEsc); w.Byte('['); w.Byte(0x01);
  w.Word(x); w.Word(y); w.Word(width); w.Word(height);
  w.Byte(0x00);
  return w.n;  // 12
}

size_t Printer_BuildText(PrinterFrame& f, uint16_t x, uint16_t y, uint16_t size, std::string_view text) {
  FrameWriter w{f};
  w.Byte(kEsc); w.Byte('T'); w.Byte(0x01);
  w.Word(x); w.Word(y); w.Word(size);
  w.Byte(0x00); w.Byte(0x11);
  w.Text(text);
  return w.n;  // 11 + text + 1: at most 512
}

size_t Printer_BuildCode(PrinterFrame& f, uint16_t x, uint16_t y, uint8_t a, uint8_t b, std::string_view text) {
  FrameWriter w{f};
  w.Byte(kEsc); w.Byte('0'); w.Byte(0x00);
  w.Word(x); w.Word(y);
  w.Byte(a); w.Byte(b); w.Byte(0x02); w.Byte(0x00);
  w.Text(text);
  return w.n;
}

size_t Printer_BuildEndPage(PrinterFrame& f) {
  FrameWriter w{f};
  // Both commands share one 6-byte frame and so one write.
  w.Byte(kEsc); w.Byte(']'); w.Byte(0x00);  // close the page
  w.Byte(kEsc); w.Byte('O'); w.Byte(0x00);  // print it
  return w.n;
}

void Printer_BeginPage(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  PrinterFrame f{};
  Send(f, Printer_BuildBeginPage(f, x, y, width, height));
}

void Printer_Text(uint16_t x, uint16_t y, uint16_t size, std::string_view text) {
  PrinterFrame f{};
  Send(f, Printer_BuildText(f, x, y, size, text));
}

void Printer_Code(uint16_t x, uint16_t y, uint8_t a, uint8_t b, std::string_view text) {
  PrinterFrame f{};
  Send(f, Printer_BuildCode(f, x, y, a, b, text));
}

void Printer_EndPage() {
  PrinterFrame f{};
  Send(f, Printer_BuildEndPage(f));
}
