// Hand-held code reader that types like a USB keyboard: its key events on
// "/dev/input/event1" are collected until Enter, mapped to characters and put
// into the open text input.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Descriptor of the reader's event device, opened by the key input thread;
// below 1 means no reader.
extern std::atomic<int> gCodeReaderFd;
// 1 while CodeReader_ReadLine collects codes.
extern std::atomic<int> gCodeReaderBusy;
// Set to 1 or 2 by the key input thread to end a scan; cleared by the scan
// that ends on it.
extern std::atomic<int> gCodeReaderAbort;

struct CodeReaderKey {
  int32_t code;  // key code; a shifted key is its code + 200
  int32_t ch;    // character
};
inline constexpr size_t CODE_READER_KEYMAP_SIZE = 81;
extern const std::array<CodeReaderKey, CODE_READER_KEYMAP_SIZE> gCodeReaderKeymap;

inline constexpr int CODE_READER_KEY_ENTER = 28;
inline constexpr int CODE_READER_KEY_SHIFT = 42;
inline constexpr int CODE_READER_SHIFT_OFFSET = 200;
inline constexpr int CODE_READER_TEXT_SIZE = 100;  // at most 99 codes and a terminator

// GUI thread: blocks (1 ms pauses) until the reader's Enter, an abort or the
// reader going away; allocates nothing. The text read goes to the call set
// here (the text pop-up's Popup_SetText, set at start-up); none: dropped.
void CodeReader_ReadLine();
void CodeReader_SetTextHook(void (*show)(const char* text));
// Character of a key code, 0 when the code is not in the table.
int CodeReader_MapKey(int code);
