// Modbus master: reads and writes another device's coils and registers in
// pieces that fit one frame, with time-outs and resends, and moves system
// variables to and from a slave as bytes.
#include "core/periph/modbus_master.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/machine/machine_state.h"
#include "core/periph/modbus_app.h"
#include "core/periph/modbus_sem.h"
#include "platform/clock.h"
#include "platform/convert.h"

namespace {

// Turns a call for many bits or bytes into a run of request and reply exchanges on one port. The
// read and write entry points pick the function code, RunPieces takes the port's request
// semaphore, loads the port record with slave, function, start and count for a piece, and hands it
// to a transaction, which builds the request, passes it to Exchange and checks the reply. The
// record and the saved request are shared per port, so the transactions need that semaphore held
// by their caller. An error ends the run at the piece that failed.
constexpr int64_t kFailedSendPauseMs = 100;
// One byte per system variable, both ends included: 2499 - 1500 + 1 = 1000.
constexpr size_t kVarBytesMax = SYSVAR_LAST - SYSVAR_FIRST + 1;

// The last request of each port, kept for resending. Used only under the
// port's request semaphore.
struct MasterRequest {
  std::array<uint8_t, MODBUS_RTU_MAX> bytes{};
  size_t length = 0;
};
std::array<MasterRequest, MODBUS_PORT_COUNT> gLastRequest;

void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A started master port, or null.
ModbusPort* MasterPort(int port) {
  ModbusPort* rec = Modbus_GetPort(port);
  if (!rec || Modbus_LoadField(rec->role) != MODBUS_ROLE_MASTER) return nullptr;
  // RunPieces ignores the error of its wait on the request semaphore, and Modbus_SemPend returns
  // at once on a null one, so a port without its semaphores has to be turned away here or callers
  // would run unserialised.
  const ModbusPortSems& s = gModbusPortSems[static_cast<size_t>(port)];
  if (!s.frame.load() || !s.request.load() || !s.response.load()) return nullptr;
  return rec;
}

// Sends the request and waits for a reply in the same framing, resending up
// to the port's retry count. 0 with the reply copied, or 255.
int Exchange(ModbusPort* rec, uint8_t framing, const uint8_t* request, size_t length, uint8_t* reply,
             size_t room, size_t* replyLength) {
  int port = Modbus_LoadField(rec->port);
  if (port < 0 || port >= MODBUS_PORT_COUNT) return MODBUS_ERR_PORT;
  MasterRequest& saved = gLastRequest[static_cast<size_t>(port)];
  // Resends go out from this copy; a request longer than the array is cut to the array's size.
  saved.length = std::min(length, saved.bytes.size());
  std::copy_n(request, saved.length, saved.bytes.begin());
  ModbusSem* response = gModbusPortSems[static_cast<size_t>(port)].response.load();
  uint8_t retries = 0;
  uint16_t timeout = Modbus_GetTimeout(port, &retries);
  // The first send is attempt 0, so a retry count of 2 gives up to three sends.
  for (int attempt = 0;; ++attempt) {
    uint8_t err = 0;
    // Cleared before the send: a reply that comes back at once must count.
    Modbus_SemSet(response, 0, &err);
    if (Modbus_SendBytes(rec, framing, saved.bytes.data(), saved.length) != 0) {
      Clock_SleepMs(kFailedSendPauseMs);
    } else {
      // The wait is in ticks of 10 ms, and a timeout of 0 would mean no limit at all.
      Modbus_SemPend(response, timeout, &err);
      if (err == 0) {
        uint8_t got = 0;
        size_t n = Modbus_CopyFrame(rec, reply, room, &got);
        // A frame that arrived in another framing counts as a failed attempt and leads to a
        // resend, not to an error of its own.
        if (got == framing) {
          *replyLength = n;
          return 0;
        }
      }
    }
    // Port 2 gets a single attempt whatever its retry count says.
    if (attempt >= retries || port == 2) return MODBUS_ERR_TIMEOUT;
  }
}

// Functions 1, 2 and 15 carry packed bits; the transactions use this to size the data and to
// decide whether byte pairs are swapped.
bool IsBits(uint8_t function) { return function == 1 || function == 2 || function == 15; }

}  // namespace

// The reply is checked for address, function, byte count and length before the buffer is touched,
// so on an error the buffer keeps its contents and received stays 0.
int Modbus_MasterReadTransaction(uint8_t framing, ModbusPort* rec, uint8_t* buffer, size_t room, size_t* received) {
  if (received) *received = 0;
  uint8_t function = rec->function;
  if (function < 1 || function > 4) return MODBUS_EXC_FUNCTION;
  uint8_t target = Modbus_LoadField(rec->address);
  std::array<uint8_t, 6> request{target, function};
  PutBe16(&request[2], rec->start);
  PutBe16(&request[4], rec->count);
  std::array<uint8_t, MODBUS_RTU_MAX> reply{};
  size_t n = 0;
  if (int rc = Exchange(rec, framing, request.data(), request.size(), reply.data(), reply.size(), &n)) return rc;
  if (n < 2 || reply[0] != target) return MODBUS_ERR_FRAME;
  // An exception reply has the top bit set in its function byte, so it ends here too: a request
  // with function 3 answered with 0x83 returns MODBUS_EXC_FUNCTION, and the slave's own code is
  // not passed on.
  if (reply[1] != function) return MODBUS_EXC_FUNCTION;
  // Bits round up to whole bytes, so 10 bits need 2 bytes, while 10 registers need 20.
  size_t expected = IsBits(function) ? (rec->count + 7u) / 8u : rec->count * 2u;
  if (n < 3 || reply[2] != expected || n < 3 + expected) return MODBUS_EXC_VALUE;
  // An odd byte count makes room one less than the register data: one register brings 2 bytes, and
  // with room 1 just its low byte is kept.
  size_t copy = std::min(expected, room);
  const uint8_t* data = &reply[3];
  for (size_t i = 0; i < copy; ++i)
    buffer[i] = IsBits(function) ? data[i] : data[i ^ 1u];  // registers: high byte first on the wire
  if (received) *received = copy;
  return 0;
}

int Modbus_MasterWriteTransaction(uint8_t framing, ModbusPort* rec, const uint8_t* data, size_t dataBytes) {
  uint8_t function = rec->function;
  if (function != 15 && function != 16) return MODBUS_EXC_FUNCTION;
  uint8_t target = Modbus_LoadField(rec->address);
  size_t bytes = function == 15 ? (rec->count + 7u) / 8u : rec->count * 2u;
  // Keeps the 7 header bytes and the data inside the request array, and must come before the copy
  // loop.
  if (bytes > MODBUS_DATA_SIZE - 6) return MODBUS_EXC_VALUE;
  std::array<uint8_t, MODBUS_RTU_MAX> request{target, function};
  PutBe16(&request[2], rec->start);
  PutBe16(&request[4], rec->count);
  request[6] = static_cast<uint8_t>(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    // i ^ 1 swaps the neighbours of a pair. With 3 data bytes d0 d1 d2 for two registers the wire
    // order is d1 d0 0 d2, the missing fourth byte going out as 0.
    size_t from = function == 15 ? i : (i ^ 1u);  // registers high byte first
    request[7 + i] = from < dataBytes ? data[from] : 0;
  }
  std::array<uint8_t, MODBUS_RTU_MAX> reply{};
  size_t n = 0;
  if (int rc = Exchange(rec, framing, request.data(), 7 + bytes, reply.data(), reply.size(), &n)) return rc;
  if (n < 1 || reply[0] != target) return MODBUS_ERR_FRAME;
  if (n < 2 || reply[1] != function) return MODBUS_EXC_FUNCTION;
  // A good write reply repeats start and count, so a reply that belongs to another request of the
  // same function is told apart by these two fields.
  if (n < 4 || Be16(&reply[2]) != rec->start) return MODBUS_EXC_ADDRESS;
  if (n < 6 || Be16(&reply[4]) != rec->count) return MODBUS_EXC_VALUE;
  return 0;
}

namespace {

// The pieces of one master call: bits in 1920s, registers in 120s. Holds
// the port's request semaphore throughout and restores the own address.
template <class Piece>
int RunPieces(int port, uint8_t slave, uint16_t start, uint16_t count, uint32_t options, uint8_t bitFunction,
              uint8_t registerFunction, Piece piece) {
  ModbusPort* rec = MasterPort(port);
  if (!rec) return MODBUS_ERR_PORT;
  uint8_t kind = static_cast<uint8_t>(options & 0xFF);
  uint8_t framing = static_cast<uint8_t>(options >> 16 & 0xFF);
  // A bitFunction of 0 is the callers' mark for an area they do not serve. It is tested for
  // registers as well, so a register write to the input area also stops here.
  if (kind > MODBUS_KIND_BITS || framing > MODBUS_ASCII || bitFunction == 0) return MODBUS_EXC_FUNCTION;
  bool bits = kind == MODBUS_KIND_BITS;
  // 241 bytes become 121 registers, sent as pieces of 120 and 1.
  uint32_t units = bits ? count : (count + 1u) / 2u;  // registers: count is in bytes
  uint32_t step = bits ? MODBUS_BIT_PIECE : MODBUS_REGISTER_PIECE;
  ModbusSem* request = gModbusPortSems[static_cast<size_t>(port)].request.load();
  uint8_t err = 0;
  // Waits with no limit. From here to the post there must be no early return, or the port would
  // stay locked for later callers.
  Modbus_SemPend(request, 0, &err);
  uint8_t own = Modbus_LoadField(rec->address);
  int rc = 0;
  for (uint32_t done = 0; done < units && rc == 0; done += step) {
    uint32_t n = std::min(step, units - done);
    // The transactions take the target from the record's address, so the slave number stands in
    // for the port's own address while the pieces run.
    Modbus_StoreField(rec->address, slave);
    rec->function = bits ? bitFunction : registerFunction;
    rec->start = static_cast<uint16_t>(start + done);
    rec->count = static_cast<uint16_t>(n);
    // Byte position of the piece in the caller's buffer and the bytes left.
    size_t at = bits ? done / 8u : done * 2u;
    // The bit piece of 1920 is a multiple of 8, so a piece starts on a whole byte. For 2000 bits
    // the second piece has 80 bits, at = 240 and 250 - 240 = 10 bytes left.
    size_t total = bits ? (count + 7u) / 8u : count;
    rc = piece(framing, rec, at, total - at);
  }
  // The own address goes back before the semaphore is posted; otherwise the next caller could save
  // this slave's number as the port's own.
  Modbus_StoreField(rec->address, own);
  Modbus_SemPost(request);
  return rc;
}

}  // namespace

int Modbus_MasterRead(int port, uint8_t slave, uint16_t start, uint8_t* buffer, uint16_t count, uint32_t options) {
  // The options word holds the kind in bits 0 to 7, the area in bits 8 to 15 and the framing in
  // bits 16 to 23.
  uint8_t area = static_cast<uint8_t>(options >> 8 & 0xFF);
  uint8_t bitFn = area == MODBUS_AREA_INPUT ? 2 : area == MODBUS_AREA_OUTPUT ? 1 : 0;
  uint8_t regFn = area == MODBUS_AREA_INPUT ? 4 : 3;
  // A null buffer passes with count 0 alone, where RunPieces has no piece to run and returns 0 if
  // port and options are valid.
  if (!buffer && count > 0) return MODBUS_EXC_VALUE;
  return RunPieces(port, slave, start, count, options, bitFn, regFn,
                   [buffer](uint8_t framing, ModbusPort* rec, size_t at, size_t room) {
                     size_t got = 0;
                     return Modbus_MasterReadTransaction(framing, rec, buffer + at, room, &got);
                   });
}

int Modbus_MasterWrite(int port, uint8_t slave, uint16_t start, const uint8_t* buffer, uint16_t count,
                       uint32_t options) {
  uint8_t area = static_cast<uint8_t>(options >> 8 & 0xFF);
  uint8_t bitFn = area == MODBUS_AREA_OUTPUT ? 15 : 0;  // inputs cannot be written
  if (!buffer && count > 0) return MODBUS_EXC_VALUE;
  // Function 16 is used even for a single register, as the write transaction knows just 15 and 16.
  return RunPieces(port, slave, start, count, options, bitFn, 16,
                   [buffer](uint8_t framing, ModbusPort* rec, size_t at, size_t room) {
                     return Modbus_MasterWriteTransaction(framing, rec, buffer + at, room);
                   });
}

// ---- system variables -------------------------------------------------------------------

namespace {

bool VarsInRange(int first, long count) {
  // The last variable is included: #2499 with count 1 passes, with count 2 it fails.
  return count >= 1 && first >= SYSVAR_FIRST && first + count - 1 <= SYSVAR_LAST;
}

uint8_t VarByte(int n) { return Conv_Trunc<uint8_t>(SysVar_Get(n)); }

}  // namespace

int Modbus_WriteVarsToSlave(int port, int variable, int count, uint8_t slave, uint16_t start, uint32_t options) {
  if (!VarsInRange(variable, count)) return 2;
  std::array<uint8_t, kVarBytesMax> bytes{};
  // The values are gathered before the port is locked, so a long wait for the port sends them as
  // they were at the call.
  for (int i = 0; i < count; ++i) bytes[static_cast<size_t>(i)] = VarByte(variable + i);
  return Modbus_MasterWrite(port, slave, start, bytes.data(), static_cast<uint16_t>(count), options);
}

int Modbus_ReadVarsFromSlave(int port, int variable, int count, uint8_t slave, uint16_t start, uint32_t options) {
  if (count < 1 || count > UINT16_MAX) return 2;
  bool bits = (options & 0xFF) == MODBUS_KIND_BITS;
  // 20 bits arrive packed in 3 bytes and so fill 3 variables.
  long bytes = bits ? (count + 7L) / 8L : count;
  // This also bounds the local buffer, since a range that passes has at most 1000 bytes.
  if (!VarsInRange(variable, bytes)) return 2;
  std::array<uint8_t, kVarBytesMax> buffer{};
  int rc = Modbus_MasterRead(port, slave, start, buffer.data(), static_cast<uint16_t>(count), options);
  if (rc != 0) return rc;
  // Variables are set after the whole read has succeeded; a failure in a later piece leaves them
  // as they were.
  for (long i = 0; i < bytes; ++i) SysVar_Set(variable + static_cast<int>(i), buffer[static_cast<size_t>(i)]);
  return 0;
}

int Modbus_FloatConvert(int target, int source, int count, int mode) {
  constexpr std::array<int, 5> kSize{4, 2, 2, 4, 4};
  // The count must equal the mode's byte size, so modes 1 and 2 take 2 variables and the others 4.
  if (mode < 0 || mode >= static_cast<int>(kSize.size()) || count != kSize[static_cast<size_t>(mode)]) return 2;
  if (!VarsInRange(source, count) || !VarsInRange(target, 1)) return 2;
  uint32_t word = 0;
  // Starts at the highest byte, so variables holding 0, 0, 128, 63 build 0x3F800000, which mode 0
  // reads as 1.0.
  for (int i = count - 1; i >= 0; --i) word = word << 8 | VarByte(source + i);  // low byte first
  double value = 0;
  switch (mode) {
    case 0: {
      float f = 0;
      std::memcpy(&f, &word, sizeof f);
      value = f;
      break;
    }
    // The cast to 16 bits brings in the sign: bytes 255, 255 give -1 here and 65535 in mode 2.
    case 1: value = static_cast<int16_t>(word); break;
    case 2: value = static_cast<uint16_t>(word); break;
    case 3: value = static_cast<int32_t>(word); break;
    default: value = word; break;
  }
  SysVar_Set(target, value);
  return 0;
}

// A count of 1 byte still requests one register and keeps its low byte, so a register of 0x1234
// prints [52]. After an error the buffer is still zero and [0] is printed.
void Modbus_MasterTest() {
  std::array<uint8_t, 2> buf{};
  int rc = Modbus_MasterRead(1, 1, 100, buf.data(), 1, Modbus_Options(MODBUS_KIND_REGISTERS, MODBUS_AREA_OUTPUT, MODBUS_RTU));
  if (rc != 0) std::printf("err:%d\n", rc);
  std::printf("[%d]\n", buf[0]);
}
