#pragma once
// The CPU's view of the machine, as DOS code has it: ports, the video memory window, the
// interrupt flag, software interrupts, the vector table and far pointers.
#include <cstdint>

#include "pc/core/interrupt_vectors.h"
#include "pc/core/memory.h"
#include "pc/core/registers.h"
#include "runtime/session.h"

namespace rt {

using pc::InterruptHandler;
using pc::Registers;
using pc::SegOff;

inline void OutPort(std::uint16_t port, std::uint8_t value) {
  Machine().out(port, value);
}
inline void OutPortW(std::uint16_t port, std::uint16_t value) {
  Machine().outw(port, value);
}
inline std::uint8_t InPort(std::uint16_t port) {
  return Machine().in(port);
}
inline std::uint16_t InPortW(std::uint16_t port) {
  return Machine().inw(port);
}

// Segment A000h.
inline std::uint8_t VideoRead(std::uint16_t offset) {
  return Machine().videoRead(offset);
}
inline void VideoWrite(std::uint16_t offset, std::uint8_t value) {
  Machine().videoWrite(offset, value);
}
inline void VideoWriteW(std::uint16_t offset, std::uint16_t value) {
  Machine().videoWrite16(offset, value);
}

// REP STOSB, REP STOSW and REP MOVSB in segment A000h: offsets rise and wrap at 64 KiB.
inline void VideoStore(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
  Machine().videoFill(offset, count, value);
}
inline void VideoStoreW(std::uint16_t offset, std::uint32_t words, std::uint16_t value) {
  Machine().videoFill16(offset, words, value);
}
inline void VideoMove(std::uint16_t to, std::uint16_t from, std::uint32_t count) {
  Machine().videoMove(to, from, count);
}

inline void Cli() {
  Machine().cli();
}
inline void Sti() {
  Machine().sti();
}
inline bool InterruptsEnabled() {
  return Machine().interruptFlag();
}

// One turn of a busy-wait loop on a variable in memory: lets time pass to the next thing that
// can happen (an event, an interrupt), the only way such a variable can change.
inline void Spin() {
  Machine().idle();
}

inline void Intr(std::uint8_t vector, Registers& regs) {
  Machine().interrupt(vector, regs);
}
inline InterruptHandler GetIntVec(std::uint8_t vector) {
  return Machine().vector(vector);
}
inline void SetIntVec(std::uint8_t vector, InterruptHandler handler) {
  Machine().setVector(vector, std::move(handler));
}

// The address of a far procedure, to hand to a driver (ES:DX of the mouse event handler).
inline SegOff ProcAddress(void (*procedure)(Registers&)) {
  return Machine().farProcedures().addressOf(procedure);
}

// CPU work that touches no device, such as one pass of a loop polling a variable that an
// interrupt handler sets: time passes and interrupts are taken.
inline void CpuWork(pc::Nanos cost) {
  Machine().advance(cost);
}

// Far pointers are host pointers into emulated memory.
inline std::uint8_t* FarPtr(std::uint16_t segment, std::uint16_t offset) {
  return Machine().memory().at(segment, offset);
}
inline SegOff SegOfs(const void* p) {
  return pc::Memory::Normalized(Machine().memory().linearOf(p));
}
inline std::uint32_t LinearOf(const void* p) {
  return Machine().memory().linearOf(p);
}

}  // namespace rt
