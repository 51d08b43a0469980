#pragma once
// The CPU's view of the machine, as DOS code has it: ports, the video memory window, the
// interrupt flag, software interrupts, the vector table and far pointers, over the CPU's own
// vocabulary (registers, segment:offset, costs). Two backends: the emulated PC's, declared here
// and defined in cpu.cpp (no device is visible from here, so a change inside one recompiles
// nothing of the toolkit), and a real PC's under DOS (runtime/dos/), whose port, video and flag
// calls are the instructions themselves, inline.
#include <cstdint>
#include <functional>

#include "pc/core/costs.h"
#include "pc/core/registers.h"
#include "pc/core/seg_off.h"

namespace rt {

using pc::Registers;
using pc::SegOff;
using InterruptHandler = std::function<void(Registers&)>;

void Intr(std::uint8_t vector, Registers& regs);
InterruptHandler GetIntVec(std::uint8_t vector);
void SetIntVec(std::uint8_t vector, InterruptHandler handler);

// The address of a far procedure, to hand to a driver (ES:DX of the mouse event handler).
SegOff ProcAddress(void (*procedure)(Registers&));

}  // namespace rt

#if defined(TOOLKIT_DOS)
#include "runtime/dos/cpu_inline.h"
#else
namespace rt {

void OutPort(std::uint16_t port, std::uint8_t value);
void OutPortW(std::uint16_t port, std::uint16_t value);
std::uint8_t InPort(std::uint16_t port);
std::uint16_t InPortW(std::uint16_t port);

// Segment A000h.
std::uint8_t VideoRead(std::uint16_t offset);
void VideoWrite(std::uint16_t offset, std::uint8_t value);
void VideoWriteW(std::uint16_t offset, std::uint16_t value);

// REP STOSB, REP STOSW and REP MOVSB in segment A000h: offsets rise and wrap at 64 KiB.
void VideoStore(std::uint16_t offset, std::uint32_t count, std::uint8_t value);
void VideoStoreW(std::uint16_t offset, std::uint32_t words, std::uint16_t value);
void VideoMove(std::uint16_t to, std::uint16_t from, std::uint32_t count);

void Cli();
void Sti();
bool InterruptsEnabled();

// One turn of a busy-wait loop on a variable in memory: lets time pass to the next thing that
// can happen (an event, an interrupt), the only way such a variable can change.
void Spin();

// CPU work that touches no device, such as one pass of a loop polling a variable that an
// interrupt handler sets: time passes and interrupts are taken.
void CpuWork(pc::Nanos cost);

// Far pointers are host pointers into emulated memory.
std::uint8_t* FarPtr(std::uint16_t segment, std::uint16_t offset);
SegOff SegOfs(const void* p);
std::uint32_t LinearOf(const void* p);

// Whether DOS can read into `p` directly (it lies in the memory DOS addresses).
bool DosReachable(const void* p);

}  // namespace rt
#endif
