// Modbus link layer: port records and line settings, RTU/ASCII framing, the
// receive buffer of each port with its T3.5 frame cutting, and the port tasks
// that hand each received frame to the slave or to a waiting master request.
#include "core/periph/modbus_link.h"

#include <termios.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "core/periph/modbus_app.h"
#include "core/periph/modbus_sem.h"
#include "core/periph/modbus_slave.h"
#include "core/periph/serial.h"
#include "platform/clock.h"

namespace {

// Turns serial bytes into checked Modbus frames and back. A port's receive thread polls the device
// into a buffer and, after a long enough silence, posts the frame semaphore. The port's task then
// decodes that buffer into the port record and either lets the slave answer or wakes a waiting
// master. Sending runs the other way: encode, copy under the transmit lock, write. The line
// settings must be checked before the threads run, because that check sets the silence time, and
// frames go out only after the task has set the record's state to 0.
constexpr ModbusPort InitialPort() {
  ModbusPort r{};
  r.state = 0xFF;
  r.port = 0xFF;
  r.role = MODBUS_ROLE_SLAVE;
  r.framing = MODBUS_RTU;
  r.address = 1;
  // Every area as large as a 16-bit address allows: the register image
  // decides what holds data.
  r.inputBits = r.inputRegisters = r.coils = r.holdingRegisters = 65536;
  r.timeout = 100;
  r.retries = 10;
  return r;
}

}  // namespace

std::array<ModbusPort, MODBUS_PORT_COUNT> gModbusPorts{InitialPort(), InitialPort(), InitialPort(), InitialPort()};
std::array<ModbusPortSems, MODBUS_PORT_COUNT> gModbusPortSems;
std::atomic<int> gModbusDebugDump{1};
std::atomic<int> gModbusStop{0};

namespace {

constexpr const char* kModbusVersion = "Ver 1.04";
constexpr uint32_t kT35FastUs = 1750;  // fixed above 19200 baud
// Only port 1 carries the stack: port 0 belongs to the line receiver and the
// label printer, ports 2 and 3 have no device.
constexpr std::array<bool, MODBUS_PORT_COUNT> kPortEnabled{false, true, false, false};

// Per-port transport state next to the record.
struct PortIo {
  std::mutex rxLock;  // receive buffer, and the record's frame while it is filled
  std::array<uint8_t, MODBUS_FRAME_SIZE> rx{};
  size_t rxLen = 0;
  // Held over both the copy into tx and the device write, so two senders on one port cannot mix
  // their bytes.
  std::mutex txLock;
  std::array<uint8_t, MODBUS_FRAME_SIZE> tx{};
  size_t txLen = 0;
  // Written by Modbus_CheckPortConfig and read by the receive thread, hence atomic. It is 0 until
  // a configuration has passed the check.
  std::atomic<uint32_t> t35Us{0};
  std::atomic<uint32_t> framesEnded{0};  // silences seen after bytes (diagnostics, tests)
  // Receive thread only.
  bool inFrame = false;
  // Monotonic time of the last pass that read bytes; the silence is measured from here.
  int64_t lastByteUs = 0;
};

std::array<PortIo, MODBUS_PORT_COUNT> gIo;

// Guards the count of the stack's threads, which Modbus_WaitThreadsLeft watches through the
// condition variable.
std::mutex gLiveLock;
std::condition_variable gLiveChanged;
int gLive = 0;  // under gLiveLock

bool ValidPort(int port) { return port >= 0 && port < MODBUS_PORT_COUNT; }
// Does not check the index: callers must have validated the port first.
PortIo& Io(int port) { return gIo[static_cast<size_t>(port)]; }

// ---- CRC-16/MODBUS in its two-table form ------------------------------------------
// Table entry i is the reflected CRC (polynomial 0xA001) of byte i; the
// first table holds its low byte, the second its high byte.
constexpr uint16_t CrcEntry(unsigned i) {
  uint16_t c = static_cast<uint16_t>(i);
  // One step per bit: shift right, and xor in the polynomial when a 1 falls out. Byte 0x01 ends as
  // 0xC0C1, so the low table holds 0xC1 and the high table 0xC0 at index 1.
  for (int b = 0; b < 8; ++b) c = (c & 1u) ? static_cast<uint16_t>((c >> 1) ^ 0xA001u) : static_cast<uint16_t>(c >> 1);
  return c;
}
constexpr std::array<uint8_t, 256> MakeCrcTable(bool high) {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(high ? CrcEntry(i) >> 8 : CrcEntry(i) & 0xFFu);
  return t;
}
constexpr std::array<uint8_t, 256> kCrcLowTable = MakeCrcTable(false);
constexpr std::array<uint8_t, 256> kCrcHighTable = MakeCrcTable(true);

constexpr bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
// Expects a character that IsHexDigit has accepted; anything else gives a meaningless value.
constexpr uint8_t HexValue(uint8_t c) { return c <= '9' ? static_cast<uint8_t>(c - '0') : static_cast<uint8_t>(c - 'A' + 10); }

// Frame dumps: formatted into a stack buffer and handed to the discarding
// printer. Task and master threads; no allocation.
void DumpFrame(const char* title, const uint8_t* bytes, size_t length) {
  if (gModbusDebugDump.load(std::memory_order_relaxed) == 0) return;
  // Three characters per byte ("XX ") plus 64 for the title, so a full 513-byte frame fits.
  std::array<char, 64 + MODBUS_FRAME_SIZE * 3> text{};
  // The title is itself the format string and must contain exactly one %d, which receives the
  // length.
  int at = std::snprintf(text.data(), text.size(), title, static_cast<int>(length));
  for (size_t i = 0; i < length && at > 0 && static_cast<size_t>(at) + 4 < text.size(); ++i)
    at += std::snprintf(text.data() + at, text.size() - static_cast<size_t>(at), "%2.2X ", bytes[i]);
  Modbus_DebugPrint(text.data());
}

// The 0 for an unknown speed equals B0 on Linux, which means hang up. It must therefore be
// rejected before it reaches cfsetispeed or cfsetospeed, as both callers do.
speed_t SpeedCode(uint32_t speed) {
  switch (speed) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

// Body shared by the port tasks. The thread was counted before it started, so both ways out must
// call Modbus_ThreadLeft, or the shutdown would wait until its time-out. enterText is a printf
// format with one %s for the version.
void TaskLoop(int port, const char* enterText, const char* errorText) {
  ModbusPort* rec = Modbus_GetPort(port);
  ModbusPortSems* sems = ValidPort(port) ? &gModbusPortSems[static_cast<size_t>(port)] : nullptr;
  if (!rec || !sems) {
    std::printf("%s\n", errorText);
    Modbus_ThreadLeft();
    return;
  }
  // The port number goes in before state becomes 0: a sender that sees state 0 goes on to use the
  // port number and must not find 0xFF there.
  Modbus_StoreField(rec->port, static_cast<uint8_t>(port));
  Modbus_StoreField(rec->state, static_cast<uint8_t>(0));
  std::printf(enterText, kModbusVersion);
  Modbus_SemPost(sems->spare.load());  // the start waits for the record to be taken
  ModbusSem* frameSem = sems->frame.load();
  ModbusSem* responseSem = sems->response.load();
  while (gModbusStop.load(std::memory_order_acquire) == 0) {
    uint8_t err = 0;
    Modbus_SemPend(frameSem, 0, &err);
    // The shutdown posts this semaphore only to wake the task, so the stop word is checked again
    // before the wake-up is taken for a frame.
    if (gModbusStop.load(std::memory_order_acquire) != 0) break;
    // A bad frame is dropped here without a post, so a master waiting for its reply keeps waiting.
    if (err != 0 || Modbus_ReceiveFrame(rec) != 0) continue;
    // The role is read anew for each frame, so Modbus_SetRole takes effect from the next frame
    // without a restart.
    if (Modbus_LoadField(rec->role) == MODBUS_ROLE_SLAVE)
      Modbus_SlaveDispatch(rec);
    else
      Modbus_SemPost(responseSem);
  }
  Modbus_ThreadLeft();
}

}  // namespace

// ---- configuration ----------------------------------------------------------------

ModbusPort* Modbus_GetPort(int port) { return ValidPort(port) ? &gModbusPorts[static_cast<size_t>(port)] : nullptr; }

// True only when both numbers name the same enabled port, so a caller can ask "is p the port k,
// and usable?" in one call.
int Modbus_IsPortEnabled(int p, int k) {
  return (p == k && ValidPort(k) && kPortEnabled[static_cast<size_t>(k)]) ? 1 : 0;
}

int Modbus_SetRole(int port, uint8_t role) {
  ModbusPort* r = Modbus_GetPort(port);
  if (!r) return 0;
  Modbus_StoreField(r->role, role);
  return 1;
}

uint8_t Modbus_GetRole(int port) {
  ModbusPort* r = Modbus_GetPort(port);
  return r ? Modbus_LoadField(r->role) : 255;
}

int Modbus_SetTimeout(int port, uint16_t ticks, uint8_t retries) {
  ModbusPort* r = Modbus_GetPort(port);
  if (!r) return 0;
  Modbus_StoreField(r->timeout, ticks);
  Modbus_StoreField(r->retries, retries);
  return 1;
}

uint16_t Modbus_GetTimeout(int port, uint8_t* retries) {
  ModbusPort* r = Modbus_GetPort(port);
  // retries may be null when only the time-out is wanted; for a port that does not exist it is set
  // to 0.
  if (retries) *retries = r ? Modbus_LoadField(r->retries) : 0;
  return r ? Modbus_LoadField(r->timeout) : 0;
}

int Modbus_SetAddress(int port, uint8_t address) {
  ModbusPort* r = Modbus_GetPort(port);
  if (!r) return 0;
  Modbus_StoreField(r->address, address);
  return 1;
}

uint8_t Modbus_GetAddress(int port) {
  ModbusPort* r = Modbus_GetPort(port);
  return r ? Modbus_LoadField(r->address) : 0;
}

int Modbus_SetInputLimits(int port, uint32_t inputBits, uint32_t inputRegisters) {
  ModbusPort* r = Modbus_GetPort(port);
  if (!r) return 0;
  Modbus_StoreField(r->inputBits, inputBits);
  Modbus_StoreField(r->inputRegisters, inputRegisters);
  return 1;
}

int Modbus_SetOutputLimits(int port, uint32_t coils, uint32_t holdingRegisters) {
  ModbusPort* r = Modbus_GetPort(port);
  if (!r) return 0;
  Modbus_StoreField(r->coils, coils);
  Modbus_StoreField(r->holdingRegisters, holdingRegisters);
  return 1;
}

void Modbus_InitPorts() {
  // Plain assignment, not the atomic field access used elsewhere, so it belongs to a time when no
  // task is using the records. The state returns to 0xFF, which blocks sending until a task takes
  // the record again.
  for (ModbusPort& r : gModbusPorts) r = InitialPort();
}

// The checks run in the order of their codes and the first failure is returned: 9600 baud with 7
// data bits and parity 1 gives 2, not 3. The buffer and the silence time change only after all
// checks have passed.
int Modbus_CheckPortConfig(int port, uint32_t speed, int dataBits, int parity, int stopCode) {
  if (speed < 9600 || speed > 115200 || SpeedCode(speed) == 0) return 1;
  if (dataBits != 8) return 2;
  if (parity != 0 && parity != 2) return 3;
  if (stopCode < 0 || stopCode > 2) return 4;
  // Besides testing the enable table, this limits port to 0 or 1, which makes the unchecked
  // Io(port) below valid.
  if (!Modbus_IsPortEnabled(port, 0) && !Modbus_IsPortEnabled(port, 1)) return 5;
  PortIo& io = Io(port);
  {
    std::lock_guard g(io.rxLock);
    // Bytes left from before the new settings must not become the head of the next frame.
    io.rxLen = 0;
  }
  uint32_t t35 = kT35FastUs;
  if (speed <= 19200) {
    // Bits counted per character: eight data bits and one more, plus one for even parity and one
    // for a second stop bit. Even parity with one stop bit at 19200 baud gives 10 bits: 10 x 3.5 x
    // 1e6 / 19200 = 1822.9 -> 1823 us.
    int bits = 8 + 1 + (parity == 2 ? 1 : 0) + (stopCode != 0 ? 1 : 0);
    // 9 bits at 9600 baud: 9 x 3.5 x 1e6 / 9600 = 3281.25 -> 3281 us.
    t35 = static_cast<uint32_t>(bits * 3.5 * 1'000'000.0 / speed + 0.5);
  }
  io.t35Us.store(t35, std::memory_order_release);
  return 0;
}

int Modbus_ConfigPort(uint8_t port, uint32_t speed, uint8_t dataBits, uint8_t parity, uint8_t stopCode) {
  return Modbus_CheckPortConfig(port, speed, dataBits, parity, stopCode);
}

int Modbus_SetPortConfig(uint8_t port, uint32_t speed, uint8_t dataBits, uint8_t parity, uint8_t stopCode) {
  Modbus_ConfigPort(port, speed, dataBits, parity, stopCode);
  return 1;
}

uint32_t Modbus_T35Us(int port) { return ValidPort(port) ? Io(port).t35Us.load(std::memory_order_acquire) : 0; }

int Modbus_BuildLineRecord(termios& t, uint32_t speed, int parity, int stopCode) {
  speed_t code = SpeedCode(speed);
  if (code == 0) return 1;
  // Stop codes 1 and 2 both select two stop bits; only code 0 selects one.
  if (!Serial_BuildSetupRecord(t, static_cast<int>(speed), 0, 8, stopCode == 0 ? 1 : 2, parity == 2 ? 'E' : 'N'))
    return 1;
  // Frames are binary: no byte may be translated, stripped or swallowed.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  // With IEXTEN set, the terminal driver may treat a byte such as 0x16 (literal next) as a control
  // character instead of data.
  t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
  return 0;
}

int Modbus_PortFd(int port) {
  if (port == 0) return gSerialFd0.load(std::memory_order_acquire);
  if (port == 1) return gSerialFd1.load(std::memory_order_acquire);
  return -1;
}

// Starts from the device's present termios record and changes it for Modbus. Modbus_StartPort
// calls this before it creates semaphores or threads, so a refusal here leaves none of them
// behind.
int Modbus_ApplyLine(int port, uint32_t speed, int parity, int stopCode) {
  int fd = Modbus_PortFd(port);
  if (fd < 0) return 5;
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return 5;
  int rc = Modbus_BuildLineRecord(t, speed, parity, stopCode);
  if (rc != 0) return rc;
  ::tcflush(fd, TCIFLUSH);
  // Waiting input was flushed just before, so bytes received under the old settings are not read
  // as part of a frame.
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return 5;
  return 0;
}

// ---- framing ------------------------------------------------------------------------

uint16_t Modbus_Crc16(const uint8_t* bytes, size_t length) {
  uint8_t lo = 0xFF;
  uint8_t hi = 0xFF;
  for (size_t i = 0; i < length; ++i) {
    // The low half of the running CRC picks the table entry. The old high half then moves down
    // into lo, xored with the entry's low byte, and the entry's high byte becomes the new hi; this
    // is the byte-wise form of eight shifts.
    uint8_t idx = static_cast<uint8_t>(lo ^ bytes[i]);
    lo = static_cast<uint8_t>(hi ^ kCrcLowTable[idx]);
    hi = kCrcHighTable[idx];
  }
  return static_cast<uint16_t>((hi << 8) | lo);
}

uint8_t Modbus_Lrc(const uint8_t* bytes, size_t length) {
  uint8_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  // Adding the LRC to the sum gives 0 modulo 256. For 01 03 00 00 00 01 the sum is 5 and the LRC
  // 0xFB.
  return static_cast<uint8_t>(-sum);
}

// Writes no terminator; the returned pointer lets calls be chained, as Modbus_AsciiEncode does.
char* Modbus_ByteToHex(uint8_t value, char* out) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out[0] = kDigits[value >> 4];
  out[1] = kDigits[value & 0x0F];
  return out + 2;
}

int Modbus_HexToByte(const uint8_t* two, uint8_t* out) {
  // Lower-case digits are refused as well, and out is left untouched then.
  if (!IsHexDigit(two[0]) || !IsHexDigit(two[1])) return -1;
  *out = static_cast<uint8_t>((HexValue(two[0]) << 4) | HexValue(two[1]));
  return 0;
}

size_t Modbus_AsciiEncode(const uint8_t* bytes, size_t length, uint8_t* out, size_t room) {
  // Counts the colon and the digits only; room for the LRC and CR LF is checked by
  // Modbus_EncodeFrame.
  size_t need = 1 + 2 * length;
  if (need > room) return 0;
  out[0] = ':';
  char* at = reinterpret_cast<char*>(out + 1);
  for (size_t i = 0; i < length; ++i) at = Modbus_ByteToHex(bytes[i], at);
  return need;
}

int Modbus_AsciiDecode(const uint8_t* text, size_t length, uint8_t* out, size_t room) {
  // The length test comes first because the following tests index from the end of the text.
  if (length < 3 || text[0] != ':' || text[length - 2] != '\r' || text[length - 1] != '\n') return -1;
  // Everything except ':' and CR LF. The LRC pair is decoded like data and left as the last byte
  // for the caller to check. On a bad digit, the pairs before it have already been written to out.
  size_t digits = length - 3;
  if (digits % 2 != 0 || digits / 2 > room) return -1;
  for (size_t i = 0; i < digits / 2; ++i)
    if (Modbus_HexToByte(text + 1 + 2 * i, &out[i]) != 0) return -1;
  return static_cast<int>(digits / 2);
}

int Modbus_CheckFrame(const uint8_t* bytes, size_t length) {
  if (length < 2) return MODBUS_ERR_CHECKSUM;
  uint16_t crc = Modbus_Crc16(bytes, length - 2);
  bool ok = bytes[length - 2] == (crc & 0xFF) && bytes[length - 1] == (crc >> 8);
  return ok ? 0 : MODBUS_ERR_CHECKSUM;
}

size_t Modbus_EncodeFrame(uint8_t framing, const uint8_t* bytes, size_t length, uint8_t* out, size_t room) {
  if (framing == MODBUS_ASCII) {
    size_t n = Modbus_AsciiEncode(bytes, length, out, room);
    // Four more characters follow the encoded bytes: two LRC digits, CR and LF. Six bytes become
    // 13 + 4 = 17 characters.
    if (n == 0 || n + 4 > room) return 0;
    Modbus_ByteToHex(Modbus_Lrc(bytes, length), reinterpret_cast<char*>(out + n));
    out[n + 2] = '\r';
    out[n + 3] = '\n';
    return n + 4;
  }
  // With the two CRC bytes the frame may not pass 256 bytes, so at most 254 bytes of address and
  // PDU fit, however large room is.
  if (length + 2 > room || length + 2 > MODBUS_RTU_MAX) return 0;
  std::copy(bytes, bytes + length, out);
  uint16_t crc = Modbus_Crc16(bytes, length);
  out[length] = static_cast<uint8_t>(crc & 0xFF);
  out[length + 1] = static_cast<uint8_t>(crc >> 8);
  return length + 2;
}

// Runs on the port's task. The receive lock is held throughout, so the receive thread cannot
// append while the buffer is decoded, and Modbus_CopyFrame cannot see a half-written frame.
int Modbus_ReceiveFrame(ModbusPort* rec) {
  if (!rec || rec->port >= MODBUS_PORT_COUNT) return MODBUS_ERR_PORT;
  PortIo& io = Io(rec->port);
  std::lock_guard g(io.rxLock);
  size_t n = io.rxLen;
  // Four bytes is the least an RTU frame can have: address, function and two CRC bytes.
  if (n < 4 || n > MODBUS_FRAME_SIZE) {
    io.rxLen = 0;
    return MODBUS_ERR_FRAME;
  }
  const uint8_t* raw = io.rx.data();
  // ':' is 0x3A, which is also a possible RTU address (58), so the first byte alone does not
  // decide. The length must also be odd, as ':' plus digit pairs plus CR LF always is, and the
  // text must end in CR LF.
  if (raw[0] == ':' && n % 2 == 1 && raw[n - 2] == '\r' && raw[n - 1] == '\n') {
    int k = Modbus_AsciiDecode(raw, n, rec->frame.data(), rec->frame.size());
    if (k >= 1) {
      rec->framing = MODBUS_ASCII;
      // The last decoded byte is the LRC. For a 17-character frame k is 7, so six bytes are
      // checked and kept.
      size_t len = static_cast<size_t>(k) - 1;
      if (Modbus_Lrc(rec->frame.data(), len) == rec->frame[len]) {
        io.rxLen = 0;
        rec->frameLength = static_cast<uint16_t>(len);
        DumpFrame("ASCII: Receive len is %d -> ", rec->frame.data(), len);
        return 0;
      }
    }
    // Not a good ASCII frame: the raw bytes are judged as RTU below.
  }
  // Cleared before the verdict, so a bad frame is discarded too and cannot become the head of the
  // next one.
  io.rxLen = 0;
  if (n > MODBUS_RTU_MAX) return MODBUS_ERR_FRAME;
  // Copies from the raw buffer again because a failed ASCII attempt may have overwritten the
  // record's frame.
  std::copy(raw, raw + n, rec->frame.begin());
  rec->framing = MODBUS_RTU;
  if (Modbus_CheckFrame(rec->frame.data(), n) != 0) return MODBUS_ERR_CHECKSUM;
  rec->frameLength = static_cast<uint16_t>(n - 2);
  DumpFrame("RTU: Receive  len is %d -> ", rec->frame.data(), n - 2);
  return 0;
}

int Modbus_SendBytes(ModbusPort* rec, uint8_t framing, const uint8_t* bytes, size_t length) {
  // State 0 also means the task has stored the port number that the write below uses.
  if (!rec || Modbus_LoadField(rec->state) != 0) return MODBUS_ERR_NOT_READY;
  std::array<uint8_t, MODBUS_FRAME_SIZE> out{};
  size_t n = Modbus_EncodeFrame(framing, bytes, length, out.data(), out.size());
  if (n == 0) return MODBUS_ERR_NOT_READY;
  DumpFrame(framing == MODBUS_ASCII ? "ASCII: Send len is %d -> " : "RTU: Send len is %d -> ", out.data(), n);
  return Modbus_UartWrite(Modbus_LoadField(rec->port), out.data(), n);
}

int Modbus_SendFrame(ModbusPort* rec) {
  if (!rec) return MODBUS_ERR_NOT_READY;
  // Answers in the framing of the last frame received, so an ASCII request gets an ASCII reply.
  // The length is capped at the size of the frame array.
  return Modbus_SendBytes(rec, rec->framing, rec->frame.data(), std::min<size_t>(rec->frameLength, rec->frame.size()));
}

int Modbus_UartWrite(int port, const uint8_t* bytes, size_t length) {
  if (!ValidPort(port) || length > MODBUS_FRAME_SIZE) return MODBUS_ERR_NOT_READY;
  PortIo& io = Io(port);
  std::lock_guard g(io.txLock);
  std::copy(bytes, bytes + length, io.tx.begin());
  io.txLen = length;
  int fd = Modbus_PortFd(port);
  if (fd < 0) return MODBUS_ERR_NOT_READY;
  // A partial write counts as a failure, and the remainder is not sent later.
  return Serial_Write(fd, io.tx.data(), length) == static_cast<int>(length) ? 0 : MODBUS_ERR_NOT_READY;
}

size_t Modbus_CopyFrame(const ModbusPort* rec, uint8_t* out, size_t room, uint8_t* framing) {
  if (!rec) return 0;
  int port = Modbus_LoadField(rec->port);
  // Until a task has taken the record its port is 0xFF, so this returns 0 bytes.
  if (!ValidPort(port)) return 0;
  std::lock_guard g(Io(port).rxLock);
  size_t n = std::min<size_t>({rec->frameLength, rec->frame.size(), room});
  std::copy(rec->frame.begin(), rec->frame.begin() + static_cast<long>(n), out);
  if (framing) *framing = rec->framing;
  return n;
}

// ---- receiving ------------------------------------------------------------------------

size_t Modbus_RxAppend(int port, const uint8_t* bytes, size_t length) {
  if (!ValidPort(port)) return 0;
  PortIo& io = Io(port);
  std::lock_guard g(io.rxLock);
  if (io.rxLen >= MODBUS_FRAME_SIZE) io.rxLen = 0;
  // Example: with 500 bytes held and 20 offered, 13 are kept and 7 dropped; the next call finds
  // the buffer full and restarts at 0.
  size_t n = std::min(length, MODBUS_FRAME_SIZE - io.rxLen);
  std::copy(bytes, bytes + n, io.rx.begin() + static_cast<long>(io.rxLen));
  io.rxLen += n;
  return n;
}

uint32_t Modbus_FramesEnded(int port) {
  return ValidPort(port) ? Io(port).framesEnded.load(std::memory_order_acquire) : 0;
}

size_t Modbus_RxLength(int port) {
  if (!ValidPort(port)) return 0;
  std::lock_guard g(Io(port).rxLock);
  return Io(port).rxLen;
}

// Receive thread: never blocks (the device is polled), no allocation.
void Modbus_RxStep(int port) {
  if (!ValidPort(port)) return;
  PortIo& io = Io(port);
  size_t room = 0;
  {
    std::lock_guard g(io.rxLock);
    // The same restart as in Modbus_RxAppend, done before the read so that room is never 0. The
    // lock is released during the device read; a task can only empty the buffer meanwhile, so the
    // room found stays available.
    if (io.rxLen >= MODBUS_FRAME_SIZE) io.rxLen = 0;
    room = MODBUS_FRAME_SIZE - io.rxLen;
  }
  std::array<uint8_t, MODBUS_FRAME_SIZE> buf{};
  int fd = Modbus_PortFd(port);
  int n = fd >= 0 ? Serial_PollRead(fd, buf.data(), room) : 0;
  int64_t now = Clock_MonoUs();
  if (n > 0) {
    Modbus_RxAppend(port, buf.data(), static_cast<size_t>(n));
    io.lastByteUs = now;
    io.inFrame = true;
    return;
  }
  // inFrame makes one silence count once: later quiet passes do nothing until new bytes arrive.
  // With passes about 2 ms apart, 1750 us is exceeded on the first quiet pass and 3281 us on the
  // second.
  if (io.inFrame && now - io.lastByteUs > static_cast<int64_t>(io.t35Us.load(std::memory_order_acquire))) {
    io.inFrame = false;
    io.framesEnded.fetch_add(1, std::memory_order_release);
    // Raise the frame count to 1: a frame the task has not taken yet is
    // covered by the same post.
    ModbusSem* frameSem = gModbusPortSems[static_cast<size_t>(port)].frame.load();
    if (Modbus_SemAccept(frameSem) <= 1) Modbus_SemPost(frameSem);
  }
}

// SCHED_FIFO 92, one per started port; polls its device every 2 ms.
void* Modbus_RxThread(void* arg) {
  // The port number travels in the pointer value itself, so there is no memory behind arg to read
  // or free.
  int port = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  // The sleep is short, so the stop word is noticed after one pass; unlike the tasks, this thread
  // needs no wake-up post.
  while (gModbusStop.load(std::memory_order_acquire) == 0) {
    Modbus_RxStep(port);
    Clock_SleepMs(2);
  }
  Modbus_ThreadLeft();
  return nullptr;
}

void* Modbus_Uart0Task(void*) {
  TaskLoop(0, "Enter Uart0 modbus communication %s\n", "Uart0 modbus parameter address err!");
  return nullptr;
}

void* Modbus_Uart1Task(void*) {
  TaskLoop(1, "Enter Uart1 Modbus Communication %s\n", "Uart1 modbus parameter address err!");
  return nullptr;
}

// DumpFrame still formats its text while gModbusDebugDump is not 0; setting the flag to 0 saves
// that work.
void Modbus_DebugPrint(const char*) {}

// ---- thread bookkeeping -----------------------------------------------------------------

void Modbus_ThreadEntered() {
  std::lock_guard g(gLiveLock);
  // Counted by the starter before the thread exists, so a waiter cannot see 0 while a thread is
  // still coming up. A failed start takes the count back through Modbus_ThreadLeft.
  ++gLive;
}

void Modbus_ThreadLeft() {
  // Notified under the lock: once the waiter sees 0, this thread no longer
  // touches the condition variable (the process may be ending).
  std::lock_guard g(gLiveLock);
  --gLive;
  gLiveChanged.notify_all();
}

int Modbus_LiveThreads() {
  std::lock_guard g(gLiveLock);
  return gLive;
}

int Modbus_WaitThreadsLeft(int timeoutMs) {
  std::unique_lock g(gLiveLock);
  // The predicate covers a count that is already 0 and spurious wake-ups; the result is 0 when the
  // time-out passes with threads still counted.
  return gLiveChanged.wait_for(g, std::chrono::milliseconds(timeoutMs), [] { return gLive == 0; }) ? 1 : 0;
}

// For use after the threads have left: inFrame and lastByteUs belong to the receive thread and
// have no lock, and a running task would lose its semaphores. framesEnded is not reset, so it
// keeps counting across a test shutdown.
void Modbus_ResetLinkState() {
  for (size_t p = 0; p < gIo.size(); ++p) {
    PortIo& io = gIo[p];
    {
      std::lock_guard g(io.rxLock);
      io.rxLen = 0;
    }
    {
      std::lock_guard g(io.txLock);
      io.txLen = 0;
    }
    io.t35Us.store(0);
    io.inFrame = false;
    io.lastByteUs = 0;
    // Dropped together with the pool reset in Modbus_TestShutdown; the next Modbus_StartPort
    // creates new ones.
    gModbusPortSems[p].frame.store(nullptr);
    gModbusPortSems[p].spare.store(nullptr);
    gModbusPortSems[p].request.store(nullptr);
    gModbusPortSems[p].response.store(nullptr);
  }
}
