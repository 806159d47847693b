// The encoder and paging hooks of the edit widgets: plain function pointers
// set once at start-up, read on every cursor move.
#include "platform/kit/kitpatch_hooks.h"

#include <atomic>

#include "platform/kit/KitPatch.h"

namespace {

std::atomic<KIT_ENCODER_HOOK> gEncoderHook{nullptr};
std::atomic<KIT_PAGING_HOOK> gPrevBlock{nullptr};
std::atomic<KIT_PAGING_HOOK> gNextBlock{nullptr};

}  // namespace

void KIT_SetEncoderHook(KIT_ENCODER_HOOK hook) { gEncoderHook.store(hook, std::memory_order_release); }

void KitPatch_SetPagingHooks(KIT_PAGING_HOOK prevBlock, KIT_PAGING_HOOK nextBlock) {
  gPrevBlock.store(prevBlock, std::memory_order_release);
  gNextBlock.store(nextBlock, std::memory_order_release);
}

void Kit_EncoderWrite(int count) {
  if (const KIT_ENCODER_HOOK hook = gEncoderHook.load(std::memory_order_acquire)) hook(count);
}

void Kit_PrevBlock(int flag) {
  if (const KIT_PAGING_HOOK hook = gPrevBlock.load(std::memory_order_acquire)) hook(flag);
}

void Kit_NextBlock(int flag) {
  if (const KIT_PAGING_HOOK hook = gNextBlock.load(std::memory_order_acquire)) hook(flag);
}
