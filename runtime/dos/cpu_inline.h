#pragma once
// The DOS backend of the port, video-memory and interrupt-flag calls: each one the instruction
// it names, inline, so that a pixel costs a store and a port write an OUT. Included by
// runtime/cpu.h in the DOS build only.
//
// Pointers are flat 32-bit offsets from the program's segment (the PSP's), which the start-up
// code made addressable up to 4 GiB ("unreal" mode); the A000h window is one such pointer.
#include <cstdint>

namespace rt::dos {

// The linear address of the program's segment (PSP segment x 16).
extern std::uint32_t g_base;
// The A000h window as a flat pointer.
extern volatile std::uint8_t* g_video;

inline std::uint8_t* Flat(std::uint32_t linear) {
  return reinterpret_cast<std::uint8_t*>(linear - g_base);
}
inline std::uint32_t Linear(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)) + g_base;
}

}  // namespace rt::dos

namespace rt {

inline void OutPort(std::uint16_t port, std::uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
inline void OutPortW(std::uint16_t port, std::uint16_t value) {
  asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}
inline std::uint8_t InPort(std::uint16_t port) {
  std::uint8_t v;
  asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}
inline std::uint16_t InPortW(std::uint16_t port) {
  std::uint16_t v;
  asm volatile("inw %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

inline std::uint8_t VideoRead(std::uint16_t offset) {
  return dos::g_video[offset];
}
inline void VideoWrite(std::uint16_t offset, std::uint8_t value) {
  dos::g_video[offset] = value;
}
inline void VideoWriteW(std::uint16_t offset, std::uint16_t value) {
  // One 16-bit write, as a MOV to the window would be (the VGA sees two byte writes either
  // way); at FFFFh the high byte goes to offset 0, as a real-mode word access would not.
  if (offset == 0xFFFF) {
    dos::g_video[0xFFFF] = static_cast<std::uint8_t>(value);
    dos::g_video[0] = static_cast<std::uint8_t>(value >> 8);
    return;
  }
  *reinterpret_cast<volatile std::uint16_t*>(dos::g_video + offset) = value;
}

// Out of line (cpu.cpp): string instructions in pieces that do not cross the window's end.
void VideoStore(std::uint16_t offset, std::uint32_t count, std::uint8_t value);
void VideoStoreW(std::uint16_t offset, std::uint32_t words, std::uint16_t value);
void VideoMove(std::uint16_t to, std::uint16_t from, std::uint32_t count);

inline void Cli() {
  asm volatile("cli" : : : "memory");
}
inline void Sti() {
  asm volatile("sti" : : : "memory");
}
inline bool InterruptsEnabled() {
  std::uint32_t flags;
  asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
  return (flags & 0x200) != 0;
}

// A real CPU needs no help for time to pass; the compiler must only read the polled variable
// again, which an interrupt handler may have changed.
inline void Spin() {
  asm volatile("" : : : "memory");
}
inline void CpuWork(pc::Nanos) {
  asm volatile("" : : : "memory");
}

inline std::uint8_t* FarPtr(std::uint16_t segment, std::uint16_t offset) {
  return dos::Flat(std::uint32_t{segment} * 16 + offset);
}
inline std::uint32_t LinearOf(const void* p) {
  return dos::Linear(p);
}
inline SegOff SegOfs(const void* p) {
  std::uint32_t linear = dos::Linear(p);
  return SegOff{static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 15)};
}
inline bool DosReachable(const void*) {
  return true;
}

}  // namespace rt
