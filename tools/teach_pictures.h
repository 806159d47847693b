// The pictures of the teach instructions that the instruction page shows
// beside the instruction's values ("/mnt/nand1-1/cam<type>.bmp"): simple
// line drawings of each type the operator can create, drawn here and written
// into the NAND by the installer, so the repository holds no binary pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Types that have a picture: 0..6 and 10..12.
bool TeachPicture_Has(int type);

// The picture of a type as the controller reads it: a 24-bit BMP of 360 x
// 180 pixels whose first row of pixel data is the top row. Empty for a type
// without a picture.
std::vector<uint8_t> TeachPicture_Bmp(int type);

// Writes cam<type>.bmp for every type with a picture into the NAND folder.
// Lines printed for what could not be written; false when any failed.
bool TeachPictures_Write(const std::string& nandFolder);
