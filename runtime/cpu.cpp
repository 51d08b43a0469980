/*
 * Passes the toolkit's port, video, interrupt, timing and far pointer calls on to the emulated PC
 * that Machine() gives at the moment of the call. The functions keep no state of their own, so
 * vectors, the interrupt flag and memory belong to that machine. A pointer from FarPtr therefore
 * means something only to the machine it came from.
 */
#include "runtime/cpu.h"

#include <utility>

#include "pc/machine.h"
#include "runtime/session.h"

namespace rt {

void OutPort(std::uint16_t port, std::uint8_t value) {
  Machine().out(port, value);
}
void OutPortW(std::uint16_t port, std::uint16_t value) {
  Machine().outw(port, value);
}
std::uint8_t InPort(std::uint16_t port) {
  return Machine().in(port);
}
std::uint16_t InPortW(std::uint16_t port) {
  return Machine().inw(port);
}

std::uint8_t VideoRead(std::uint16_t offset) {
  return Machine().videoRead(offset);
}
void VideoWrite(std::uint16_t offset, std::uint8_t value) {
  Machine().videoWrite(offset, value);
}
void VideoWriteW(std::uint16_t offset, std::uint16_t value) {
  Machine().videoWrite16(offset, value);
}

void VideoStore(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
  Machine().videoFill(offset, count, value);
}
void VideoStoreW(std::uint16_t offset, std::uint32_t words, std::uint16_t value) {
  Machine().videoFill16(offset, words, value);
}
// The destination comes first, as in memcpy, and count is in bytes, unlike the word count of
// VideoStoreW.
void VideoMove(std::uint16_t to, std::uint16_t from, std::uint32_t count) {
  Machine().videoMove(to, from, count);
}

void Cli() {
  Machine().cli();
}
void Sti() {
  Machine().sti();
}
bool InterruptsEnabled() {
  return Machine().interruptFlag();
}

void Spin() {
  Machine().idle();
}

void Intr(std::uint8_t vector, Registers& regs) {
  Machine().interrupt(vector, regs);
}
InterruptHandler GetIntVec(std::uint8_t vector) {
  return Machine().vector(vector);
}
void SetIntVec(std::uint8_t vector, InterruptHandler handler) {
  Machine().setVector(vector, std::move(handler));
}

SegOff ProcAddress(void (*procedure)(Registers&)) {
  return Machine().farProcedures().addressOf(procedure);
}

void CpuWork(pc::Nanos cost) {
  Machine().advance(cost);
}

std::uint8_t* FarPtr(std::uint16_t segment, std::uint16_t offset) {
  return Machine().memory().at(segment, offset);
}
// Goes through the linear address, so the pair can differ from the one FarPtr was given for the
// same byte: 1234h:0010h and 1235h:0000h are both linear 12350h. Compare addresses by LinearOf,
// not by their pairs.
SegOff SegOfs(const void* p) {
  return pc::Memory::Normalized(Machine().memory().linearOf(p));
}
std::uint32_t LinearOf(const void* p) {
  return Machine().memory().linearOf(p);
}
bool DosReachable(const void* p) {
  return Machine().memory().contains(p);
}

}  // namespace rt
