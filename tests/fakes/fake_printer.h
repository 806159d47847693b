// Recording fake of the label printer frames (fake_printer.cpp).
#pragma once
#include <string>
#include <vector>

// One line per frame call: "begin x y w h", "text x y size <text>",
// "code x y a b <text>", "end".
extern std::vector<std::string> gFakePrinterFrames;
