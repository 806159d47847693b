// Recording fake of the label printer frames: each call becomes one line of
// gFakePrinterFrames instead of a frame on the serial port.
#include "core/periph/printer.h"
#include "tests/fakes/fake_printer.h"

std::vector<std::string> gFakePrinterFrames;

void Printer_BeginPage(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  gFakePrinterFrames.push_back("begin " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
                               " " + std::to_string(height));
}

void Printer_Text(uint16_t x, uint16_t y, uint16_t size, std::string_view text) {
  gFakePrinterFrames.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(size) +
                               " " + std::string(text));
}

void Printer_Code(uint16_t x, uint16_t y, uint8_t a, uint8_t b, std::string_view text) {
  gFakePrinterFrames.push_back("code " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(a) + " " +
                               std::to_string(b) + " " + std::string(text));
}

void Printer_EndPage() { gFakePrinterFrames.push_back("end"); }
