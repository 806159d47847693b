// Controls of the list utility's test allocator (fake_list_alloc.cpp).
#pragma once

// -1: never fail; n >= 0: the next n allocations succeed, then all fail.
extern int gFakeListAllocFailAfter;
extern int gFakeListAllocLive;  // nodes allocated and not yet freed
