// Recording fake of the code reader: a read is logged and returns at once.
#include "core/periph/code_reader.h"
#include "tests/fakes/call_log.h"

void CodeReader_ReadLine() { FakeCalls_Record("CodeReader_ReadLine"); }
void CodeReader_SetTextHook(void (*)(const char*)) {}
