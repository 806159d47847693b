// Node allocation of the list utility (see list_util.h), a module of its own
// so that tests can link an allocator that fails on demand.
#pragma once

#include "core/machine/list_util.h"

// Allocation of every node (malloc/free); the tag ("LIST", "LIST1") names the
// kind of node and has no further effect. Kept in their own module so a test
// can link a failing allocator. List_Free returns 0.
void* List_Alloc(size_t size, const char* tag);
int List_Free(void* p, const char* tag);
