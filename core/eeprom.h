// The EEPROM image: breakpoint records, axis positions, program path,
// passwords and counters, kept in the board's I2C EEPROM.
#pragma once

inline constexpr int EEPROM_STOP_LINE_OFFSET = 972;  // uint32 gStopLine

// Seeks to offset and writes length bytes of data: 0 when done, -1 when the
// seek or the write fails. Any thread; blocks for the transfer.
int Eeprom_Write(const void* data, int offset, int length);

// SIGIO handler of the motion device's power-fail signal: saves positions and
// counters into the EEPROM. Card_Open installs it.
void Eeprom_PowerFailHandler(int sig);
