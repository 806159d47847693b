// Program listing: the five lines of the program around the current line,
// with their line numbers, that the production screen shows.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

inline constexpr int LISTING_ROWS = 5;
inline constexpr int LISTING_TEXT_SIZE = 80;  // "%d:%s", 79 characters and the terminator

using ListingLines = std::array<std::array<char, LISTING_TEXT_SIZE>, LISTING_ROWS>;

// Rows 1..5 top to bottom, and the row (1..5, 0 = none) of the current line.
// The control loop builds them while the GUI shows and clears them, so they
// are only written and read through the calls below, whole, under one lock.
extern ListingLines gListingLines;
extern int32_t gListingRow;

// Rebuilds the listing from the open program file around the line at byte
// offset, numbered line; moves the file's read position. An offset past the
// end of the file (an edited file, a stale offset) leaves the listing empty.
// Control-loop and GUI threads; reads the file, takes the listing lock
// briefly; no allocation.
void GcProg_BuildListing(std::FILE* file, int32_t offset, int32_t line);

// Copies the listing and its current row. Any thread; takes the lock briefly.
void GcProg_CopyListing(ListingLines& lines, int32_t& row);

// Empties the listing (row 0). Any thread.
void GcProg_ClearListing();
