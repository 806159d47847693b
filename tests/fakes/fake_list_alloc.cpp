// Test allocator of the list utility: counts live nodes and fails on demand,
// so a test can check that a failed allocation leaves a list intact.
#include "tests/fakes/fake_list_alloc.h"

#include <cstdlib>

#include "core/machine/list_alloc.h"
#include "core/machine/list_util.h"

int gFakeListAllocFailAfter = -1;
int gFakeListAllocLive = 0;

void* List_Alloc(size_t size, const char*) {
  if (gFakeListAllocFailAfter == 0) return nullptr;
  if (gFakeListAllocFailAfter > 0) --gFakeListAllocFailAfter;
  void* p = std::malloc(size);
  if (p) ++gFakeListAllocLive;
  return p;
}

int List_Free(void* p, const char*) {
  if (p) --gFakeListAllocLive;
  std::free(p);
  return 0;
}
