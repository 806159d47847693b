// Modbus slave: request dispatch, the function handlers with their limits and
// exception codes, and the register image that mirrors parameters 0..499 and
// the measured feed, with the checks that guard remote parameter writes.
#include "core/periph/modbus_slave.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/control/control_loop.h"
#include "core/periph/modbus_app.h"
#include "core/machine/param_table.h"
#include "core/periph/modbus_sem.h"
#include "platform/convert.h"
#include "platform/kit/WM.h"

// Answers a master's requests out of an image of floats seen as pairs of 16-bit registers.
// Modbus_SlaveDispatch picks a handler by function code; the handler checks lengths, counts and
// address range, fills a ModbusAccess and goes through the read or write access function to
// Modbus_BitAccess or Modbus_RegisterAccess. The latter takes the image semaphore, refreshes the
// addressed part from the parameter table and then copies out or writes through WriteParams. A
// handler sends its own reply and returns 0; a code other than 0 travels back to the dispatcher,
// which sends it as an exception.
ModbusRegisterMap gModbusRegisterMap{};
// Guards gModbusRegisterMap. While this is null, unlocked register accesses fail with
// MODBUS_EXC_DEVICE, because the wait reports an error at once.
std::atomic<ModbusSem*> gModbusRegisterSem{nullptr};
std::atomic<ModbusSem*> gModbusRegisterSpareSem{nullptr};

namespace {

constexpr uint16_t kImageLockTicks = 2000;  // 20 s
// A parameter is a 4-byte float and takes two registers.
constexpr int kParamsMirrored = (MODBUS_PARAM_REG_LAST - MODBUS_PARAM_REG_FIRST + 1) / 2;  // 500
// Byte position of the first status value, at 4 bytes per image entry.
constexpr size_t kStatusByte = MODBUS_STATUS_ENTRY * 4;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Byte view of the floats. The pair order used by PutRegisters and TakeRegisters expects the low
// byte of a register first in memory.
uint8_t* ImageBytes() { return reinterpret_cast<uint8_t*>(gModbusRegisterMap.entry.data()); }

// Byte offset of register r in the image, or -1 where it holds nothing.
long ImageOffset(long r) {
  if (r >= MODBUS_PARAM_REG_FIRST && r <= MODBUS_PARAM_REG_LAST) return (r - MODBUS_PARAM_REG_FIRST) * 2;
  if (r >= MODBUS_STATUS_REG_FIRST && r <= MODBUS_STATUS_REG_LAST)
    return static_cast<long>(kStatusByte) + (r - MODBUS_STATUS_REG_FIRST) * 2;
  return -1;
}

// Double to float without leaving the float range (NaN stays NaN).
float ToFloat(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Parameters whose registers lie in [first, last] (inclusive), or an empty
// range (pLast < pFirst).
void ParamSpan(long first, long last, int& pFirst, int& pLast) {
  long lo = std::max<long>(first, MODBUS_PARAM_REG_FIRST);
  long hi = std::min<long>(last, MODBUS_PARAM_REG_LAST);
  pFirst = 0;
  pLast = -1;
  if (lo > hi) return;
  pFirst = static_cast<int>((lo - MODBUS_PARAM_REG_FIRST) / 2);
  pLast = static_cast<int>((hi - MODBUS_PARAM_REG_FIRST) / 2);
}

// Every addressed parameter and status value fresh in the image, so a read
// or a half-register write never meets a stale half. Image lock held.
void RefreshImage(long first, long last) {
  int pFirst = 0;
  int pLast = -1;
  ParamSpan(first, last, pFirst, pLast);
  for (int p = pFirst; p <= pLast; ++p)
    gModbusRegisterMap.entry[static_cast<size_t>(p)] = ToFloat(gParamTable[static_cast<size_t>(p)].value.load());
  // The status pair is refreshed as a whole when the request overlaps any of its registers.
  if (first <= MODBUS_STATUS_REG_LAST && last >= MODBUS_STATUS_REG_FIRST) {
    // The feed is cut to a whole number toward zero: 12.9 is shown as 12.0.
    gModbusRegisterMap.entry[MODBUS_STATUS_ENTRY] = ToFloat(std::trunc(gMeasuredFeed.load()));
    gModbusRegisterMap.entry[MODBUS_STATUS_ENTRY + 1] = 0.0f;
  }
}

// Carries a key out of WriteParams, so that Modbus_RegisterAccess can post it after giving the
// image semaphore back.
struct KeyPost {
  bool wanted = false;
  int code = 0;
  int state = 0;
};

// A write into the parameter window: checked whole, then stored into the
// image and the table. Status registers and unmapped addresses are dropped.
// Image lock held.
int WriteParams(long first, long last, const uint8_t* data, KeyPost& key) {
  int pFirst = 0;
  int pLast = -1;
  ParamSpan(first, last, pFirst, pLast);
  // A write that misses the window, such as one to status registers alone, is accepted with no
  // effect.
  if (pLast < pFirst) return 0;
  // At most 123 registers per request: 63 parameters.
  std::array<float, 64> candidate{};
  // Keeps the copy below inside the candidate array.
  size_t span = static_cast<size_t>(pLast - pFirst + 1);
  if (span > candidate.size()) return MODBUS_EXC_VALUE;
  // Gives half-written parameters their other half. With 1.0 (0x3F800000) in the table, writing
  // 0x4000 to the upper register makes 0x40000000, which is 2.0. A float sent as two single writes
  // is therefore checked and stored after the first half too.
  std::memcpy(candidate.data(), &gModbusRegisterMap.entry[static_cast<size_t>(pFirst)], span * 4);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(candidate.data());
  for (long r = first; r <= last; ++r) {
    if (r < MODBUS_PARAM_REG_FIRST || r > MODBUS_PARAM_REG_LAST) continue;
    // Offset within the candidates, which begin at pFirst. A write starting at window register 3
    // has pFirst 1, so its first byte lands at 6 - 4 = 2, the upper half of candidate 0.
    size_t at = static_cast<size_t>((r - MODBUS_PARAM_REG_FIRST) * 2 - pFirst * 4);
    // Counted from the request's own first register, so data for skipped registers is passed over
    // and the rest stays aligned.
    size_t from = static_cast<size_t>((r - first) * 2);
    bytes[at] = data[from];
    bytes[at + 1] = data[from + 1];
  }
  // Holds just for a request that starts at the key register; a longer write that merely runs
  // across it is treated as an ordinary setting, limits included.
  bool keyWrite = first == MODBUS_KEY_REG;
  for (int p = pFirst; p <= pLast; ++p) {
    const ParamRecord& rec = gParamTable[static_cast<size_t>(p)];
    double v = candidate[static_cast<size_t>(p - pFirst)];
    // NaN has to be caught here, since both limit comparisons below are false for it.
    if (!std::isfinite(v) || rec.level > MODBUS_WRITE_LEVEL) return MODBUS_EXC_VALUE;
    // The key register carries a key code, not a setting: its limits do not apply.
    bool isKey = keyWrite && p == MODBUS_KEY_PARAM;
    if (!isKey && (v < rec.min || v > rec.max)) return MODBUS_EXC_VALUE;
  }
  // A second loop, so that nothing is stored until the last candidate has passed.
  for (int p = pFirst; p <= pLast; ++p) {
    float v = candidate[static_cast<size_t>(p - pFirst)];
    gModbusRegisterMap.entry[static_cast<size_t>(p)] = v;
    gParamTable[static_cast<size_t>(p)].value.store(static_cast<double>(v));
  }
  if (keyWrite) {
    // 65549.0 = 0x1000D: key 13 (Enter), pressed.
    uint32_t word = Conv_TruncU32(static_cast<double>(gModbusRegisterMap.entry[MODBUS_KEY_PARAM]));
    // The low 16 bits are the code and the rest the state. A float holds whole numbers exactly up
    // to 2^24, so states up to 255 come through with their code intact.
    key = KeyPost{true, static_cast<int>(word & 0xFFFFu), static_cast<int>(word >> 16)};
  }
  return 0;
}

// Reply helpers. The reply is built in the record's frame and sent in the
// framing of the request.
int Reply(ModbusPort* rec, size_t length) {
  rec->frameLength = static_cast<uint16_t>(length);
  Modbus_SendFrame(rec);
  return 0;
}

// Registers from the image's little-endian pairs onto the wire, high byte first.
void PutRegisters(uint8_t* out, const uint8_t* le, size_t registers) {
  for (size_t i = 0; i < registers; ++i) {
    out[2 * i] = le[2 * i + 1];
    out[2 * i + 1] = le[2 * i];
  }
}

// The reverse of PutRegisters: wire bytes 12 34 are stored as 34 12.
void TakeRegisters(uint8_t* le, const uint8_t* wire, size_t registers) {
  for (size_t i = 0; i < registers; ++i) {
    le[2 * i] = wire[2 * i + 1];
    le[2 * i + 1] = wire[2 * i];
  }
}

// Start, count and the fields every request of functions 1..6, 15, 16, 23 has.
bool TakeHeader(ModbusPort* rec, size_t needed) {
  if (rec->frameLength < needed) return false;
  rec->start = Be16(&rec->frame[2]);
  rec->count = Be16(&rec->frame[4]);
  return true;
}

// The sum is taken in 64 bits so it cannot wrap. The size is a count, not a last address: start 99
// with count 1 fits a size of 100, start 100 does not.
bool Fits(uint32_t start, uint32_t count, uint32_t size) { return static_cast<uint64_t>(start) + count <= size; }

int ReadBits(ModbusPort* rec, uint8_t area, uint32_t size) {
  if (!TakeHeader(rec, 6)) return MODBUS_EXC_VALUE;
  // 2000 bits make 250 bytes, which still fits the one-byte length field of the reply.
  if (rec->count < 1 || rec->count > 2000) return MODBUS_EXC_VALUE;
  if (!Fits(rec->start, rec->count, size)) return MODBUS_EXC_ADDRESS;
  uint8_t bytes = static_cast<uint8_t>((rec->count + 7) / 8);
  ModbusAccess a{rec->port, area, MODBUS_KIND_BITS, rec->start, rec->count, bytes, rec->replyData.data()};
  if (int rc = Modbus_SlaveReadAccess(a)) return rc;
  rec->replyCount = bytes;
  rec->frame[2] = bytes;
  std::copy_n(rec->replyData.begin(), bytes, rec->frame.begin() + 3);
  return Reply(rec, 3u + bytes);
}

int ReadRegisters(ModbusPort* rec, uint8_t area, uint32_t size) {
  if (!TakeHeader(rec, 6)) return MODBUS_EXC_VALUE;
  // 125 registers make 250 bytes, again within the one-byte length field.
  if (rec->count < 1 || rec->count > 125) return MODBUS_EXC_VALUE;
  if (!Fits(rec->start, rec->count, size)) return MODBUS_EXC_ADDRESS;
  uint8_t bytes = static_cast<uint8_t>(rec->count * 2);
  ModbusAccess a{rec->port, area, MODBUS_KIND_REGISTERS, rec->start, rec->count, bytes, rec->replyData.data()};
  if (int rc = Modbus_SlaveReadAccess(a)) return rc;
  rec->replyCount = bytes;
  rec->frame[2] = bytes;
  // replyData holds low-byte-first pairs from the image; the swap to wire order happens while
  // copying into the frame.
  PutRegisters(&rec->frame[3], rec->replyData.data(), rec->count);
  return Reply(rec, 3u + bytes);
}

uint32_t Size(const uint32_t& field) { return Modbus_LoadField(field); }

}  // namespace

// ---- dispatch ---------------------------------------------------------------------------

int Modbus_SlaveDispatch(ModbusPort* rec) {
  // A frame that is too short or meant for another address gets no answer, not even an exception,
  // as other slaves may share the line.
  if (!rec || rec->frameLength < 2) return MODBUS_ERR_FRAME;
  if (rec->frame[0] != Modbus_LoadField(rec->address)) return MODBUS_ERR_FRAME;  // no broadcast address
  // Stored before the handler runs because Modbus_SlaveException builds its function byte from it.
  rec->function = rec->frame[1];
  // Stays in force for function codes without a case, so they are answered with
  // MODBUS_EXC_FUNCTION.
  int rc = MODBUS_EXC_FUNCTION;
  switch (rec->function) {
    case 1: rc = Modbus_SlaveReadCoils(rec); break;
    case 2: rc = Modbus_SlaveReadInputs(rec); break;
    case 3: rc = Modbus_SlaveReadHolding(rec); break;
    case 4: rc = Modbus_SlaveReadInputRegs(rec); break;
    case 5: rc = Modbus_SlaveWriteCoil(rec); break;
    case 6: rc = Modbus_SlaveWriteRegister(rec); break;
    case 15: rc = Modbus_SlaveWriteCoils(rec); break;
    case 16: rc = Modbus_SlaveWriteRegisters(rec); break;
    case 23: rc = Modbus_SlaveReadWriteRegs(rec); break;
    case 36:
    case 37: rc = Modbus_SlaveEcho(rec); break;
    default: break;
  }
  if (rc != 0) Modbus_SlaveException(rec, rc);
  return rc;
}

void Modbus_SlaveException(ModbusPort* rec, int code) {
  if (!rec || code == 0) return;
  rec->frame[0] = Modbus_LoadField(rec->address);
  // The top bit marks an exception: function 3 comes back as 0x83, followed by the code.
  rec->frame[1] = static_cast<uint8_t>(rec->function | 0x80);
  rec->frame[2] = static_cast<uint8_t>(code);
  Reply(rec, 3);
}

// ---- handlers (port task; may block on the image lock; no allocation) -------------------

int Modbus_SlaveReadCoils(ModbusPort* rec) { return ReadBits(rec, MODBUS_AREA_OUTPUT, Size(rec->coils)); }
int Modbus_SlaveReadInputs(ModbusPort* rec) { return ReadBits(rec, MODBUS_AREA_INPUT, Size(rec->inputBits)); }
int Modbus_SlaveReadHolding(ModbusPort* rec) {
  return ReadRegisters(rec, MODBUS_AREA_OUTPUT, Size(rec->holdingRegisters));
}
int Modbus_SlaveReadInputRegs(ModbusPort* rec) {
  return ReadRegisters(rec, MODBUS_AREA_INPUT, Size(rec->inputRegisters));
}

int Modbus_SlaveWriteCoil(ModbusPort* rec) {
  if (!TakeHeader(rec, 6)) return MODBUS_EXC_VALUE;
  uint16_t value = rec->count;  // bytes 4-5 carry the value here
  // 0xFF00 switches the coil on and 0x0000 off; other values are refused.
  if (value != 0xFF00 && value != 0x0000) return MODBUS_EXC_VALUE;
  if (!Fits(rec->start, 1, Size(rec->coils))) return MODBUS_EXC_ADDRESS;
  // The field held the coil value until now and is set to the real number of coils.
  rec->count = 1;
  rec->byteCount = 1;
  rec->data[0] = value ? 1 : 0;
  ModbusAccess a{rec->port, MODBUS_AREA_OUTPUT, MODBUS_KIND_BITS, rec->start, 1, 1, rec->data.data()};
  if (int rc = Modbus_SlaveWriteAccess(a)) return rc;
  // The first 6 bytes of the frame are still those of the request, so the reply is its echo.
  return Reply(rec, 6);
}

int Modbus_SlaveWriteRegister(ModbusPort* rec) {
  if (!TakeHeader(rec, 6)) return MODBUS_EXC_VALUE;
  if (!Fits(rec->start, 1, Size(rec->holdingRegisters))) return MODBUS_EXC_ADDRESS;
  rec->byteCount = 2;
  TakeRegisters(rec->data.data(), &rec->frame[4], 1);
  // Count 1 and 2 bytes are given as constants because rec->count holds the register value here.
  ModbusAccess a{rec->port, MODBUS_AREA_OUTPUT, MODBUS_KIND_REGISTERS, rec->start, 1, 2, rec->data.data()};
  if (int rc = Modbus_SlaveWriteAccess(a)) return rc;
  return Reply(rec, 6);
}

int Modbus_SlaveWriteCoils(ModbusPort* rec) {
  if (!TakeHeader(rec, 7)) return MODBUS_EXC_VALUE;
  uint8_t bytes = rec->frame[6];
  // The byte count must agree with the number of coils, so 10 coils need exactly 2 bytes; 1968
  // coils are 246 bytes.
  if (rec->count < 1 || rec->count > 1968 || bytes != (rec->count + 7) / 8) return MODBUS_EXC_VALUE;
  // Checked before the copy, so a frame that promises more data than it holds is refused.
  if (rec->frameLength < 7u + bytes) return MODBUS_EXC_VALUE;
  if (!Fits(rec->start, rec->count, Size(rec->coils))) return MODBUS_EXC_ADDRESS;
  rec->byteCount = bytes;
  std::copy_n(rec->frame.begin() + 7, bytes, rec->data.begin());
  ModbusAccess a{rec->port, MODBUS_AREA_OUTPUT, MODBUS_KIND_BITS, rec->start, rec->count, bytes, rec->data.data()};
  if (int rc = Modbus_SlaveWriteAccess(a)) return rc;
  // The reply is the request's first 6 bytes, up to and including the count.
  return Reply(rec, 6);
}

int Modbus_SlaveWriteRegisters(ModbusPort* rec) {
  if (!TakeHeader(rec, 7)) return MODBUS_EXC_VALUE;
  uint8_t bytes = rec->frame[6];
  // 123 registers take 246 bytes, which also keeps the span in WriteParams within its 64
  // candidates.
  if (rec->count < 1 || rec->count > 123 || bytes != rec->count * 2) return MODBUS_EXC_VALUE;
  if (rec->frameLength < 7u + bytes) return MODBUS_EXC_VALUE;
  if (!Fits(rec->start, rec->count, Size(rec->holdingRegisters))) return MODBUS_EXC_ADDRESS;
  rec->byteCount = bytes;
  TakeRegisters(rec->data.data(), &rec->frame[7], rec->count);
  ModbusAccess a{rec->port, MODBUS_AREA_OUTPUT, MODBUS_KIND_REGISTERS, rec->start, rec->count, bytes,
                 rec->data.data()};
  if (int rc = Modbus_SlaveWriteAccess(a)) return rc;
  return Reply(rec, 6);
}

int Modbus_SlaveReadWriteRegs(ModbusPort* rec) {
  if (!TakeHeader(rec, 11)) return MODBUS_EXC_VALUE;
  // The header's start and count describe the read; the write has its own start, count and byte
  // count in bytes 6 to 10.
  uint16_t writeStart = Be16(&rec->frame[6]);
  uint16_t writeCount = Be16(&rec->frame[8]);
  uint8_t bytes = rec->frame[10];
  if (rec->count < 1 || rec->count > 125 || writeCount < 1 || writeCount > 121 || bytes != writeCount * 2)
    return MODBUS_EXC_VALUE;
  if (rec->frameLength < 11u + bytes) return MODBUS_EXC_VALUE;
  uint32_t size = Size(rec->holdingRegisters);
  // Both ranges are checked before either access, so a bad write range is refused without touching
  // the image.
  if (!Fits(rec->start, rec->count, size) || !Fits(writeStart, writeCount, size)) return MODBUS_EXC_ADDRESS;
  uint8_t readBytes = static_cast<uint8_t>(rec->count * 2);
  ModbusAccess rd{rec->port, MODBUS_AREA_OUTPUT, MODBUS_KIND_REGISTERS, rec->start, rec->count, readBytes,
                  rec->replyData.data()};
  if (Modbus_SlaveReadAccess(rd) != 0) return MODBUS_EXC_ADDRESS;
  rec->byteCount = bytes;
  // Write data goes into rec->data and the values read stay in replyData, so the two do not
  // overwrite each other before the reply is built.
  TakeRegisters(rec->data.data(), &rec->frame[11], writeCount);
  ModbusAccess wr{rec->port, MODBUS_AREA_OUTPUT, MODBUS_KIND_REGISTERS, writeStart, writeCount, bytes,
                  rec->data.data()};
  if (int rc = Modbus_SlaveWriteAccess(wr)) return rc;
  rec->replyCount = readBytes;
  rec->frame[2] = readBytes;
  PutRegisters(&rec->frame[3], rec->replyData.data(), rec->count);
  return Reply(rec, 3u + readBytes);
}

int Modbus_SlaveEcho(ModbusPort* rec) {
  if (rec->frameLength < 4) return MODBUS_EXC_VALUE;
  uint8_t bytes = rec->frame[3];
  // Bounds both record buffers and makes sure the frame really holds the bytes it announces.
  if (bytes > MODBUS_DATA_SIZE || rec->frameLength < 4u + bytes) return MODBUS_EXC_VALUE;
  rec->byteCount = bytes;
  std::copy_n(rec->frame.begin() + 4, bytes, rec->data.begin());
  rec->replyCount = bytes;
  std::copy_n(rec->data.begin(), bytes, rec->replyData.begin());
  // Byte 2 is sent as 0 and the data goes back from byte 4 on: 3 data bytes make a reply of 7.
  rec->frame[2] = 0;
  rec->frame[3] = bytes;
  std::copy_n(rec->replyData.begin(), bytes, rec->frame.begin() + 4);
  return Reply(rec, 4u + bytes);
}

// ---- image access ------------------------------------------------------------------------

int Modbus_SlaveReadAccess(const ModbusAccess& req) {
  // The input area is refused here, so functions 2 and 4 end in MODBUS_EXC_VALUE even when their
  // count and range were accepted.
  if (req.unit >= MODBUS_PORT_COUNT || req.area != MODBUS_AREA_OUTPUT) return MODBUS_EXC_VALUE;
  if (req.kind == MODBUS_KIND_BITS) return Modbus_BitAccess(MODBUS_DIR_READ, req.start, req.count, req.data);
  if (req.kind == MODBUS_KIND_REGISTERS) return Modbus_RegisterAccess(MODBUS_DIR_READ, req.start, req.data, req.byteCount);
  return MODBUS_EXC_VALUE;
}

int Modbus_SlaveWriteAccess(const ModbusAccess& req) {
  if (req.unit >= MODBUS_PORT_COUNT || req.area != MODBUS_AREA_OUTPUT) return MODBUS_EXC_VALUE;
  if (req.kind == MODBUS_KIND_BITS) return Modbus_BitAccess(MODBUS_DIR_WRITE, req.start, req.count, req.data);
  if (req.kind == MODBUS_KIND_REGISTERS)
    return Modbus_RegisterAccess(MODBUS_DIR_WRITE, req.start, req.data, req.byteCount);
  return MODBUS_EXC_VALUE;
}

// Bits have no place in the image: a read gives zeros, 2 bytes for 10 bits, and a write reports
// success without storing anything.
int Modbus_BitAccess(uint8_t direction, uint16_t, uint16_t count, uint8_t* data) {
  if ((direction & 0x7F) == MODBUS_DIR_READ && data)
    std::fill_n(data, std::min<size_t>((count + 7u) / 8u, MODBUS_DATA_SIZE), uint8_t{0});
  return 0;
}

// Port task; blocks up to 20 s on the image lock; no allocation.
int Modbus_RegisterAccess(uint8_t direction, uint16_t start, uint8_t* data, uint16_t byteCount) {
  // Set by a caller that already holds the image semaphore. Waiting for it again would block until
  // the time-out, and posting it here would release it too early.
  bool locked = (direction & MODBUS_DIR_LOCKED) != 0;
  bool write = (direction & 0x7F) == MODBUS_DIR_WRITE;
  // An odd last byte is ignored, and a request without a whole register returns before the
  // semaphore is taken.
  long n = byteCount / 2;
  if (n == 0) return 0;
  ModbusSem* sem = gModbusRegisterSem.load();
  if (!locked) {
    uint8_t err = 0;
    Modbus_SemPend(sem, kImageLockTicks, &err);
    if (err != 0) return MODBUS_EXC_DEVICE;
  }
  long first = start;
  long last = first + n - 1;
  // Needed for writes as well, because WriteParams takes the halves that are not written from the
  // image.
  RefreshImage(first, last);
  int rc = 0;
  KeyPost key;
  if (write) {
    rc = WriteParams(first, last, data, key);
  } else {
    const uint8_t* image = ImageBytes();
    for (long i = 0; i < n; ++i) {
      long at = ImageOffset(first + i);
      // Registers outside the parameter and status ranges read as 0 rather than causing an error.
      data[2 * i] = at >= 0 ? image[at] : 0;
      data[2 * i + 1] = at >= 0 ? image[at + 1] : 0;
    }
  }
  // Reached with a failed write too; rc is kept until the end so that no error path skips the
  // post.
  if (!locked) Modbus_SemPost(sem);
  // Comes after the post, so an access that took the semaphore itself does not hold it during the
  // call into the user interface.
  if (key.wanted) GUI_StoreKeyMsg(key.code, key.state);
  return rc;
}

// Stops the build if the register window no longer covers 500 parameters, whose numbers are used
// directly as indexes into gParamTable and the image.
static_assert(kParamsMirrored == 500);
