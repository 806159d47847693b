// The machine panel of the simulated card as seen from outside the process:
// a viewer (tools/fbview) presses panel keys, driver-panel keys and external
// key inputs, turns the handwheel and sets its selector by writing 8-byte
// records to the FIFO <root>/sim/panel. Each record maps onto the existing
// panel entry points (SimPanel_*, SimCard_*, SimIo_*); there is no second path.
//
// Record (8 bytes, little-endian): u8 kind, u8 index, i16 value, u32 reserved
// (must be 0).
//   kind 1 matrix key       index 0..79 (row = index / 8, column = index % 8),
//                           value 1 down, 0 up
//   kind 2 driver-panel key index 1..127, value 1/0; the byte
//                           (value << 7 | index) joins the driver key queue
//                           (request 0x4628); a full queue drops it (counted)
//   kind 3 external input   index 0..7, value 1 active, 0 not: bit index of
//                           read register 27
//   kind 4 handwheel        index 0, value signed counts, added to the
//                           handwheel counter (read 8/9) and to the driver's
//                           encoder delta (request 0x4625): one wheel
//                           serves both
//   kind 5 selector         index 0, value the 16-bit word of read register
//                           28 (active low; 0xFFFF = nothing selected)
//   kind 6 supply failure   index 0, value the 16-bit power-fail state of
//                           read register 244: SimCard_InjectPowerFail (the
//                           driver's SIGIO; the card's kept counters are
//                           lost with the supply, platform/sim_keep.h)
// Any other field value drops the record whole: it is counted, logged in one
// line and never applied.
//
// The FIFO: SimCard_OpenPanelChannel makes it (0600, an existing FIFO is
// kept), holds it open read-write and non-blocking (a writer that leaves
// causes no end-of-file; while nobody reads, a writer's open fails with
// ENXIO) and registers the drain as the card's input pump: whole records are
// applied at the start of every request, outside the card's lock; a partial
// record waits for its rest. Virtual-time tests call SimCard_PanelApply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct PanelRecord {
  uint8_t kind = 0;
  uint8_t index = 0;
  int16_t value = 0;
  uint32_t reserved = 0;
};
static_assert(sizeof(PanelRecord) == 8);

inline constexpr size_t PANEL_RECORD_BYTES = 8;
inline constexpr uint8_t PANEL_KIND_MATRIX_KEY = 1;
inline constexpr uint8_t PANEL_KIND_DRIVER_KEY = 2;
inline constexpr uint8_t PANEL_KIND_EXT_INPUT = 3;
inline constexpr uint8_t PANEL_KIND_HANDWHEEL = 4;
inline constexpr uint8_t PANEL_KIND_SELECTOR = 5;
inline constexpr uint8_t PANEL_KIND_SUPPLY_FAIL = 6;
inline constexpr int PANEL_MATRIX_KEYS = 80;
inline constexpr int PANEL_DRIVER_INDEX_MAX = 127;
inline constexpr int PANEL_EXT_INPUTS = 8;
inline constexpr const char* PANEL_FIFO_PATH = "/sim/panel";

using PanelBytes = std::array<uint8_t, PANEL_RECORD_BYTES>;

constexpr PanelBytes PanelRecord_Encode(const PanelRecord& r) {
  const auto v = static_cast<uint16_t>(r.value);
  return PanelBytes{r.kind,
                    r.index,
                    static_cast<uint8_t>(v & 0xFF),
                    static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(r.reserved & 0xFF),
                    static_cast<uint8_t>((r.reserved >> 8) & 0xFF),
                    static_cast<uint8_t>((r.reserved >> 16) & 0xFF),
                    static_cast<uint8_t>(r.reserved >> 24)};
}

constexpr PanelRecord PanelRecord_Decode(const PanelBytes& b) {
  PanelRecord r;
  r.kind = b[0];
  r.index = b[1];
  r.value = static_cast<int16_t>(static_cast<uint16_t>(b[2] | (b[3] << 8)));
  r.reserved = static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 8) |
               (static_cast<uint32_t>(b[6]) << 16) | (static_cast<uint32_t>(b[7]) << 24);
  return r;
}

// True when every field is in range for its kind.
bool PanelRecord_Valid(const PanelRecord& r);

// Applies one record; false (counted, logged) when it is dropped. Takes the
// card's lock through the entry points: never call it inside a model hook.
bool SimCard_PanelApply(const PanelRecord& r);

struct PanelChannelCounts {
  long applied = 0;          // records applied
  long dropped = 0;          // bad records dropped
  long driverKeysLost = 0;   // driver-panel keys dropped by a full queue
};
PanelChannelCounts SimCard_PanelCounts();
void SimCard_ResetPanelCounts();

// Makes <root>/sim/panel (mapped through Path_Map) and starts draining it.
// 0, or -1 with one line printed.
int SimCard_OpenPanelChannel();
// Stops draining and closes the FIFO (the file stays: a writer then gets
// ENXIO). A partial record is discarded.
void SimCard_ClosePanelChannel();
