// Stored-file writers with a torn-write seam (fake_files.cpp).
#pragma once
// Bytes after which the next whole-file writes fail (-1: never fail).
extern long gFakeWriteWholeFailAfter;
extern int gFakeWriteWholeCalls;
