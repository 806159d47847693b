// Command frames of the label printer on the first serial port. Each call
// sends one frame at once with Serial_Write on gSerialFd0; a short write
// discards the port's output queue and nothing is reported. The label layout
// (which fields go where) belongs to the #1619 effect of the variable writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t PRINTER_FRAME_SIZE = 512;
inline constexpr size_t PRINTER_TEXT_MAX = 500;  // text frame header, text and terminator fit 512

using PrinterFrame = std::array<uint8_t, PRINTER_FRAME_SIZE>;

// Frame builders: fill the frame and return its length. A text longer than
// 500 characters is cut to its first 500.
size_t Printer_BuildBeginPage(PrinterFrame& f, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
size_t Printer_BuildText(PrinterFrame& f, uint16_t x, uint16_t y, uint16_t size, std::string_view text);
size_t Printer_BuildCode(PrinterFrame& f, uint16_t x, uint16_t y, uint8_t a, uint8_t b, std::string_view text);
size_t Printer_BuildEndPage(PrinterFrame& f);

// Program-run thread: write to a non-blocking port, no allocation.
void Printer_BeginPage(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void Printer_Text(uint16_t x, uint16_t y, uint16_t size, std::string_view text);
void Printer_Code(uint16_t x, uint16_t y, uint8_t a, uint8_t b, std::string_view text);
void Printer_EndPage();
