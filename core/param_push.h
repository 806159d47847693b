// Parameter push: writes the machine configuration held in the parameter
// table into the motion card.
#pragma once

// Soft limits, per-axis configuration and input selections, the global
// configuration, speed and timing words and the card-side I/O triples; runs
// under gJogMutex. GUI thread.
void Card_ApplyParameters();
