// Start of the Modbus stack on a port: configuration and line settings,
// semaphores, and the port's receive and task threads; plus the test-only
// shutdown that brings the stack back to its state before the first start.
#include "core/periph/modbus_app.h"

#include <mutex>

#include "core/periph/modbus_sem.h"
#include "core/periph/modbus_slave.h"
#include "platform/threads.h"

namespace {

constexpr int kRxPriority = 92;
constexpr uint16_t kTakeRecordTicks = 100;  // 1 s for a new task to take its record

std::mutex gStartLock;
std::array<bool, MODBUS_PORT_COUNT> gPortStarted{};  // under gStartLock

void* PortArg(int port) { return reinterpret_cast<void*>(static_cast<intptr_t>(port)); }

int StartThread(const char* name, ThreadFn fn, void* arg, int priority) {
  Modbus_ThreadEntered();
  int rc = Thread_Start(name, fn, arg, SCHED_FIFO, priority, true);
  if (rc != 0) Modbus_ThreadLeft();
  return rc;
}

}  // namespace

int Modbus_CreateRegisterSems() {
  if (gModbusRegisterSem.load()) return 0;
  if (Modbus_SemFreeCount() < 2) return 5;
  gModbusRegisterSem.store(Modbus_SemCreate(1));
  gModbusRegisterSpareSem.store(Modbus_SemCreate(1));
  return 0;
}

int Modbus_Init(int port, uint32_t speed, int dataBits, int parity, int stopCode, int taskPriority) {
  return Modbus_StartPort(port, speed, dataBits, parity, stopCode, taskPriority);
}

int Modbus_StartPort(int port, uint32_t speed, int dataBits, int parity, int stopCode, int taskPriority) {
  std::lock_guard g(gStartLock);
  if (port < 0 || port >= MODBUS_PORT_COUNT || gPortStarted[static_cast<size_t>(port)]) return 5;
  int rc = Modbus_CheckPortConfig(port, speed, dataBits, parity, stopCode);
  if (rc != 0) return rc;
  // Four port semaphores, and the two of the image on the first start: all
  // or nothing, so no thread ever meets a null semaphore.
  int needed = 4 + (gModbusRegisterSem.load() ? 0 : 2);
  if (Modbus_SemFreeCount() < needed) return 5;
  rc = Modbus_ApplyLine(port, speed, parity, stopCode);
  if (rc != 0) return rc;
  if (Modbus_CreateRegisterSems() != 0) return 5;
  ModbusPortSems& s = gModbusPortSems[static_cast<size_t>(port)];
  s.frame.store(Modbus_SemCreate(0));
  s.spare.store(Modbus_SemCreate(0));
  s.request.store(Modbus_SemCreate(1));
  s.response.store(Modbus_SemCreate(0));
  gPortStarted[static_cast<size_t>(port)] = true;  // its semaphores are taken either way

  const char* rxName = port == 0 ? "modbus_rx0" : "modbus_rx1";
  if (StartThread(rxName, Modbus_RxThread, PortArg(port), kRxPriority) != 0) return 5;
  ThreadFn task = port == 0 ? Modbus_Uart0Task : Modbus_Uart1Task;
  if (StartThread(port == 0 ? "modbus_task0" : "modbus_task1", task, nullptr, taskPriority) != 0) return 5;
  // Master calls may follow at once: let the task take its record first.
  uint8_t err = 0;
  Modbus_SemPend(s.spare.load(), kTakeRecordTicks, &err);
  return MODBUS_STARTED;
}

int Modbus_TestShutdown() {
  std::lock_guard g(gStartLock);
  gModbusStop.store(1, std::memory_order_release);
  for (ModbusPortSems& s : gModbusPortSems) Modbus_SemPost(s.frame.load());  // wake the tasks
  int left = Modbus_WaitThreadsLeft(5000);
  gModbusStop.store(0, std::memory_order_release);
  Modbus_InitPorts();
  Modbus_ResetLinkState();
  Modbus_SemResetPool();
  gModbusRegisterSem.store(nullptr);
  gModbusRegisterSpareSem.store(nullptr);
  gModbusRegisterMap = ModbusRegisterMap{};
  gPortStarted.fill(false);
  return left;
}
