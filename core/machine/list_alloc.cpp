// Node allocation of the list utility (see list_util.h), a module of its own
// so that tests can link an allocator that fails on demand.
#include "core/machine/list_alloc.h"

#include <cstdlib>

#include "core/machine/list_util.h"

void* List_Alloc(size_t size, const char*) { return std::malloc(size); }

int List_Free(void* p, const char*) {
  std::free(p);
  return 0;
}
