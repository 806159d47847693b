// Modbus serial-line link layer: the four port records and their line
// settings, the stack's counting semaphores, RTU and ASCII framing, and the
// receive and task threads that turn the bytes of "/dev/ttySPk" into frames
// for the slave and the master (core/modbus_app.h).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

struct termios;

inline constexpr int MODBUS_PORT_COUNT = 4;
inline constexpr size_t MODBUS_FRAME_SIZE = 513;  // ':' + 255 bytes as hex + CR LF
inline constexpr size_t MODBUS_DATA_SIZE = 252;   // data bytes of one PDU
inline constexpr size_t MODBUS_RTU_MAX = 256;     // address + PDU + CRC
inline constexpr uint16_t MODBUS_TICK_MS = 10;    // semaphore and time-out tick
inline constexpr int MODBUS_SEM_POOL_SIZE = 20;

// Result codes of the link layer (the handlers' exception codes are 1..4).
inline constexpr int MODBUS_ERR_CHECKSUM = 8;    // CRC or LRC does not match
inline constexpr int MODBUS_ERR_FRAME = 224;     // bad length, another address
inline constexpr int MODBUS_ERR_PORT = 225;      // no such port, or not usable so
inline constexpr int MODBUS_ERR_TIMEOUT = 255;   // master: no reply after the retries
inline constexpr int MODBUS_STARTED = 0xFF;      // Modbus_StartPort's success
inline constexpr int MODBUS_ERR_NOT_READY = 4;   // send outside state 0

inline constexpr uint8_t MODBUS_ROLE_SLAVE = 1;
inline constexpr uint8_t MODBUS_ROLE_MASTER = 2;
inline constexpr uint8_t MODBUS_RTU = 0;
inline constexpr uint8_t MODBUS_ASCII = 1;

// One port. Configuration fields (role, address, sizes, time-out) may be set
// from any thread and are read by the port's task: they go through
// Modbus_LoadField/Modbus_StoreField. The request and frame fields belong to
// the thread that serves the port (the task for a slave, the caller of a
// master request); the frame is written under the port's receive lock.
struct ModbusPort {
  uint8_t state;      // 0 ready (frames are sent only then); 0xFF until a task takes it
  uint8_t port;       // 0..3; 0xFF until a task takes it
  uint8_t role;       // MODBUS_ROLE_SLAVE (initial) or MODBUS_ROLE_MASTER
  uint8_t framing;    // framing of the last frame received
  uint8_t address;    // own address as slave
  uint8_t function;   // function of the current request
  uint16_t start;     // first coil or register of the request
  uint16_t count;     // coils or registers of the request
  uint8_t byteCount;  // byte count of the request's data
  std::array<uint8_t, MODBUS_DATA_SIZE> data;
  uint8_t replyCount;
  std::array<uint8_t, MODBUS_DATA_SIZE> replyData;
  uint16_t frameLength;
  std::array<uint8_t, MODBUS_FRAME_SIZE> frame;  // bytes after ASCII decoding
  uint32_t inputBits;
  uint32_t inputRegisters;
  uint32_t coils;
  uint32_t holdingRegisters;
  uint16_t timeout;  // master reply time-out in 10 ms ticks
  uint8_t retries;   // master resends
};

extern std::array<ModbusPort, MODBUS_PORT_COUNT> gModbusPorts;

template <class T>
T Modbus_LoadField(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}
template <class T>
void Modbus_StoreField(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

// ---- configuration ------------------------------------------------------------
ModbusPort* Modbus_GetPort(int port);       // 0..3, else nullptr
int Modbus_IsPortEnabled(int p, int k);     // 1 when p == k and port k is enabled
// Setters return 1 when the port exists, else 0; getters 0 (role 255) then.
int Modbus_SetRole(int port, uint8_t role);
uint8_t Modbus_GetRole(int port);
int Modbus_SetTimeout(int port, uint16_t ticks, uint8_t retries);
uint16_t Modbus_GetTimeout(int port, uint8_t* retries = nullptr);
int Modbus_SetAddress(int port, uint8_t address);
uint8_t Modbus_GetAddress(int port);
int Modbus_SetInputLimits(int port, uint32_t inputBits, uint32_t inputRegisters);
int Modbus_SetOutputLimits(int port, uint32_t coils, uint32_t holdingRegisters);
void Modbus_InitPorts();  // all four records to their initial values

// 0, or 1 speed (9600, 19200, 38400, 57600, 115200), 2 data bits (8),
// 3 parity (0 none, 2 even), 4 stop-bit code (0 one, 1 or 2 two), 5 port not
// enabled. On 0 the port's receive buffer is cleared and its T3.5 set.
int Modbus_CheckPortConfig(int port, uint32_t speed, int dataBits, int parity, int stopCode);
int Modbus_ConfigPort(uint8_t port, uint32_t speed, uint8_t dataBits, uint8_t parity, uint8_t stopCode);
int Modbus_SetPortConfig(uint8_t port, uint32_t speed, uint8_t dataBits, uint8_t parity, uint8_t stopCode);
uint32_t Modbus_T35Us(int port);  // inter-frame silence of the port

// The termios record of a checked configuration, built from t as SetupSerial
// builds its record (8 data bits, parity none or even, one or two stop bits,
// raw) with the speed set. 0, or 1 for a speed without a termios code.
int Modbus_BuildLineRecord(termios& t, uint32_t speed, int parity, int stopCode);
// Applies the line settings to the port's device ("/dev/ttySPk": gSerialFd0
// or gSerialFd1). 0, 1 for a speed without a code, 5 when the device is not
// open or refuses the settings.
int Modbus_ApplyLine(int port, uint32_t speed, int parity, int stopCode);
int Modbus_PortFd(int port);  // descriptor of the port's device, -1 without one

// ---- semaphores -------------------------------------------------------------------
// Counting semaphores from a fixed pool of 20, never freed. A count is an
// unsigned 16-bit word; waits count 10 ms ticks on the monotonic clock.
struct ModbusSem;

// The four semaphores of a port, created by the port's first start; null
// before it. frame: a frame has arrived; spare: the task took its record;
// request: serialises master requests; response: a reply has arrived.
struct ModbusPortSems {
  std::atomic<ModbusSem*> frame{nullptr};
  std::atomic<ModbusSem*> spare{nullptr};
  std::atomic<ModbusSem*> request{nullptr};
  std::atomic<ModbusSem*> response{nullptr};
};
extern std::array<ModbusPortSems, MODBUS_PORT_COUNT> gModbusPortSems;

// ---- framing ----------------------------------------------------------------------
// CRC-16/MODBUS; a frame carries the low byte first (01 03 00 00 00 01 -> 84 0A).
uint16_t Modbus_Crc16(const uint8_t* bytes, size_t length);
uint8_t Modbus_Lrc(const uint8_t* bytes, size_t length);  // two's complement of the sum
char* Modbus_ByteToHex(uint8_t value, char* out);         // two upper-case digits; returns out + 2
int Modbus_HexToByte(const uint8_t* two, uint8_t* out);   // 0, or -1 for a non-digit
// ':' and two digits per byte. Characters written, 0 when they do not fit.
size_t Modbus_AsciiEncode(const uint8_t* bytes, size_t length, uint8_t* out, size_t room);
// The digit pairs between ':' and the final CR LF. Bytes decoded, or -1 when
// the text is not such a frame or does not fit.
int Modbus_AsciiDecode(const uint8_t* text, size_t length, uint8_t* out, size_t room);
int Modbus_CheckFrame(const uint8_t* bytes, size_t length);  // 0 when the last two bytes are the CRC, else 8
// The bytes on the line for a frame: RTU appends the CRC, ASCII encodes and
// appends the LRC and CR LF. Bytes written, 0 when the frame does not fit.
size_t Modbus_EncodeFrame(uint8_t framing, const uint8_t* bytes, size_t length, uint8_t* out, size_t room);

// Task thread: takes the port's received bytes as one frame into the record
// (checksum dropped). 0, 8, 224 or 225; the receive buffer is cleared. No
// allocation, takes the port's receive lock.
int Modbus_ReceiveFrame(ModbusPort* rec);
// Task or master caller: sends the record's frame in its framing; 0, or 4
// outside state 0 or when the device did not take the bytes. No allocation.
int Modbus_SendFrame(ModbusPort* rec);
int Modbus_SendBytes(ModbusPort* rec, uint8_t framing, const uint8_t* bytes, size_t length);
// Task or master caller: copies the bytes into the port's transmit copy and
// writes them to its device (non-blocking descriptor; no allocation). 0, or
// 4 when not all were written.
int Modbus_UartWrite(int port, const uint8_t* bytes, size_t length);
// Copies the record's last received frame under the receive lock (master
// replies arrive on the task thread). Bytes copied.
size_t Modbus_CopyFrame(const ModbusPort* rec, uint8_t* out, size_t room, uint8_t* framing);

// ---- receiving --------------------------------------------------------------------
// Receive thread: appends bytes to the port's receive buffer (restarting at 0
// when it is full; what does not fit is dropped). Bytes appended. Takes the
// receive lock briefly; no allocation.
size_t Modbus_RxAppend(int port, const uint8_t* bytes, size_t length);
size_t Modbus_RxLength(int port);
// Frames the receive thread has ended by silence on the port since start-up.
uint32_t Modbus_FramesEnded(int port);
// One pass of the receive thread of the port: reads what waits on its device
// (at most the room left), or after T3.5 of silence ends the frame and raises
// the frame semaphore to 1. Receive thread; never blocks; no allocation.
void Modbus_RxStep(int port);

// Thread bodies; arg is the port number as an intptr_t for the receive thread.
// The receive thread (SCHED_FIFO 92) sleeps 2 ms per pass; a task (SCHED_FIFO
// at the start's priority) blocks on its frame semaphore; neither allocates.
void* Modbus_RxThread(void* arg);
void* Modbus_Uart0Task(void* arg);
void* Modbus_Uart1Task(void* arg);

// Frame dumps of the receive and send paths go here when the flag is set;
// the routine discards them.
extern std::atomic<int> gModbusDebugDump;
void Modbus_DebugPrint(const char* text);

// ---- thread bookkeeping (used by Modbus_StartPort and the test shutdown) ----------
extern std::atomic<int> gModbusStop;  // test-only stop word; the controller never sets it
void Modbus_ThreadEntered();
void Modbus_ThreadLeft();
int Modbus_LiveThreads();
// Blocks until every thread of the stack has left (bounded by timeoutMs). 1 when they did.
int Modbus_WaitThreadsLeft(int timeoutMs);
void Modbus_ResetLinkState();  // receive buffers, transmit copies, T3.5, port semaphores
