#pragma once
// The entry stubs' side of the DOS backend (entry_stubs.cpp): their tables, the registers they
// save, and the dispatchers they call.
#include <cstdint>

#include "runtime/cpu.h"

namespace rt::dos {

inline constexpr int kInterruptSlots = 16;
inline constexpr int kFarSlots = 8;
inline constexpr std::uint16_t kStubBytes = 8;

// What a stub leaves on the stack, lowest address first: the segment registers, PUSHAD's
// registers, the stub's number, then what the CPU pushed (flags only for an interrupt).
struct StubFrame {
  std::uint16_t gs, fs, es, ds;
  std::uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  std::uint16_t slot, ip, cs, flags;
};

}  // namespace rt::dos

extern "C" {
extern std::uint8_t dos_interrupt_stubs[];
extern std::uint8_t dos_far_stubs[];
void DosDispatchInterrupt(rt::dos::StubFrame* frame);
void DosDispatchFar(rt::dos::StubFrame* frame);
}
