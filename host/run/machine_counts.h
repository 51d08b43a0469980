#pragma once
// For --verbose at the end of a run: what the program had the machine do, per kind, from the
// devices' own counters.
#include <string>

#include "pc/machine.h"

namespace host {

// "mode sets 13h 1, 03h 1; DAC entries written 768; DMA channel 1: 44100 bytes, 10 blocks;
// timer interrupts 1092; ..." (kinds with nothing to count are left out or say "none").
std::string MachineCounts(pc::Machine& machine);

}  // namespace host
