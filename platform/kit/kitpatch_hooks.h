// The hooks the edit widgets call out through (see KitPatch.h).
#pragma once

void Kit_EncoderWrite(int count);
void Kit_PrevBlock(int flag);
void Kit_NextBlock(int flag);
