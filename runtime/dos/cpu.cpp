// The DOS backend's software interrupts, vectors and far procedures, and the string
// instructions on the A000h window.
#include "runtime/cpu.h"

#include <cstdint>
#include <utility>

#include "runtime/dos/entry_stubs.h"
#include "runtime/dos/start.h"
#include "runtime/system.h"

namespace rt {

namespace {

// A vector's value from before this program hooked it: calling it is chaining.
struct RealModeVector {
  std::uint32_t target;  // offset in the low word, segment in the high word
  void operator()(Registers& regs) const { dos::dos_call_real(target, &regs); }
};

struct Slot {
  InterruptHandler handler;
  std::uint8_t vector = 0;
  bool used = false;
};

Slot g_slots[dos::kInterruptSlots];
void (*g_farProcedures[dos::kFarSlots])(Registers&) = {};

// Interrupt handlers under way (nested), for a halt from inside one.
int g_handlerDepth = 0;

// The vectors the interrupt controllers raise: lines 0-7 at 08h, lines 8-15 at 70h.
bool IsLineVector(std::uint8_t vector) {
  return (vector >= 0x08 && vector <= 0x0F) || (vector >= 0x70 && vector <= 0x77);
}

// The vectors this program changed, with their values from before the first change.
std::uint32_t g_firstValue[256];
bool g_changed[256];

volatile std::uint32_t& VectorEntry(std::uint8_t vector) {
  return *reinterpret_cast<volatile std::uint32_t*>(dos::Flat(std::uint32_t{vector} * 4));
}

std::uint32_t StubAddress(const std::uint8_t* stubs, int slot) {
  auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(stubs)) +
                static_cast<std::uint32_t>(slot) * dos::kStubBytes;
  return (dos::g_base >> 4) << 16 | offset;
}

// The slot whose stub `value` points to, or -1.
int SlotOf(std::uint32_t value) {
  for (int i = 0; i < dos::kInterruptSlots; ++i) {
    if (value == StubAddress(dos_interrupt_stubs, i)) return i;
  }
  return -1;
}

void WriteVector(std::uint8_t vector, std::uint32_t value) {
  if (!g_changed[vector]) {
    g_firstValue[vector] = VectorEntry(vector);
    g_changed[vector] = true;
  }
  VectorEntry(vector) = value;
}

Registers FromFrame(const dos::StubFrame& f, bool withFlags) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(f.eax);
  r.bx = static_cast<std::uint16_t>(f.ebx);
  r.cx = static_cast<std::uint16_t>(f.ecx);
  r.dx = static_cast<std::uint16_t>(f.edx);
  r.si = static_cast<std::uint16_t>(f.esi);
  r.di = static_cast<std::uint16_t>(f.edi);
  r.bp = static_cast<std::uint16_t>(f.ebp);
  r.ds = f.ds;
  r.es = f.es;
  if (withFlags) {
    r.carry = (f.flags & 0x01) != 0;
    r.zero = (f.flags & 0x40) != 0;
  }
  return r;
}

void Low16(std::uint32_t& reg, std::uint16_t value) {
  reg = (reg & 0xFFFF0000u) | value;
}

void ToFrame(const Registers& r, dos::StubFrame& f, bool withFlags) {
  Low16(f.eax, r.ax);
  Low16(f.ebx, r.bx);
  Low16(f.ecx, r.cx);
  Low16(f.edx, r.dx);
  Low16(f.esi, r.si);
  Low16(f.edi, r.di);
  Low16(f.ebp, r.bp);
  f.ds = r.ds;
  f.es = r.es;
  if (withFlags) {
    f.flags = static_cast<std::uint16_t>((f.flags & ~0x41u) | (r.carry ? 0x01u : 0u) |
                                         (r.zero ? 0x40u : 0u));
  }
}

// Runs a string instruction over [offset, offset + count) of the window in pieces that end at
// its top, where a real-mode offset would wrap.
template <typename Piece>
void InWindow(std::uint16_t offset, std::uint32_t count, Piece piece) {
  while (count) {
    std::uint32_t n = 0x10000u - offset;
    if (n > count) n = count;
    piece(offset, n);
    offset = static_cast<std::uint16_t>(offset + n);
    count -= n;
  }
}

}  // namespace

void VideoStore(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
  InWindow(offset, count, [&](std::uint16_t at, std::uint32_t n) {
    auto* d = dos::g_video + at;
    asm volatile("addr32 rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  });
}

void VideoStoreW(std::uint16_t offset, std::uint32_t words, std::uint16_t value) {
  std::uint32_t bytes = words * 2;
  while (bytes) {
    if (offset == 0xFFFF) {  // a word across the top: one byte each side
      VideoWriteW(offset, value);
      offset = 1;
      bytes -= 2;
      continue;
    }
    std::uint32_t n = (0x10000u - offset) & ~1u;
    if (n > bytes) n = bytes;
    auto* d = dos::g_video + offset;
    std::uint32_t w = n / 2;
    asm volatile("addr32 rep stosw" : "+D"(d), "+c"(w) : "a"(value) : "memory");
    offset = static_cast<std::uint16_t>(offset + n);
    bytes -= n;
  }
}

void VideoMove(std::uint16_t to, std::uint16_t from, std::uint32_t count) {
  // Byte by byte, as REP MOVSB does: each read loads the latches that the write stores.
  while (count) {
    std::uint32_t n = 0x10000u - (to > from ? to : from);
    if (n > count) n = count;
    auto* d = dos::g_video + to;
    auto* s = dos::g_video + from;
    std::uint32_t c = n;
    asm volatile("addr32 rep movsb" : "+D"(d), "+S"(s), "+c"(c) : : "memory");
    to = static_cast<std::uint16_t>(to + n);
    from = static_cast<std::uint16_t>(from + n);
    count -= n;
  }
}

void Intr(std::uint8_t vector, Registers& regs) {
  dos::dos_call_real(VectorEntry(vector), &regs);
  // A BIOS service may have passed through protected mode (int 15h's block move, an XMS
  // driver's A20 switch) and left 64 KiB limits behind: set them again, a few hundred cycles.
  dos::dos_enter_unreal();
}

InterruptHandler GetIntVec(std::uint8_t vector) {
  std::uint32_t value = VectorEntry(vector);
  int slot = SlotOf(value);
  if (slot >= 0) return g_slots[slot].handler;
  return RealModeVector{value};
}

void SetIntVec(std::uint8_t vector, InterruptHandler handler) {
  bool wasOn = InterruptsEnabled();
  Cli();
  int slot = SlotOf(VectorEntry(vector));
  // An empty handler, or a vector's earlier value, goes back into the table as it was.
  std::uint32_t real = 0;
  bool isReal = !handler;
  if (handler) {
    if (auto* r = handler.target<RealModeVector>()) {
      real = r->target;
      isReal = true;
    }
  } else {
    real = g_changed[vector] ? g_firstValue[vector] : VectorEntry(vector);
  }
  if (isReal) {
    WriteVector(vector, real);
    if (slot >= 0) {
      g_slots[slot].handler = nullptr;
      g_slots[slot].used = false;
    }
  } else {
    if (slot < 0) {
      for (int i = 0; i < dos::kInterruptSlots && slot < 0; ++i) {
        if (!g_slots[i].used) slot = i;
      }
      if (slot < 0) RunError(214);  // more hooked vectors than stubs
      g_slots[slot].used = true;
      g_slots[slot].vector = vector;
    }
    g_slots[slot].handler = std::move(handler);
    WriteVector(vector, StubAddress(dos_interrupt_stubs, slot));
  }
  if (wasOn) Sti();
}

SegOff ProcAddress(void (*procedure)(Registers&)) {
  int slot = -1;
  for (int i = 0; i < dos::kFarSlots && slot < 0; ++i) {
    if (g_farProcedures[i] == procedure || !g_farProcedures[i]) slot = i;
  }
  if (slot < 0) RunError(214);
  g_farProcedures[slot] = procedure;
  std::uint32_t a = StubAddress(dos_far_stubs, slot);
  return SegOff{static_cast<std::uint16_t>(a >> 16), static_cast<std::uint16_t>(a)};
}

namespace dos {

void LeaveHandlers() {
  // Each abandoned hardware interrupt still counts as in service at the interrupt controller
  // unless its handler said otherwise: one end-of-interrupt for each (OCW3 0Bh reads the
  // in-service register).
  for (; g_handlerDepth > 0; --g_handlerDepth) {
    OutPort(0xA0, 0x0B);
    OutPort(0x20, 0x0B);
    bool slave = InPort(0xA0) != 0;
    bool master = InPort(0x20) != 0;
    if (slave) OutPort(0xA0, 0x20);
    if (slave || master) OutPort(0x20, 0x20);
  }
}

void GuardDosBreaks() {
  // Ctrl+C and Ctrl+Break are ignored, and a critical error (a drive not ready) fails the call
  // that met it: DOS's own answers end the program without its exit chain, with vectors still
  // leading into it.
  SetIntVec(0x23, [](Registers&) {});
  SetIntVec(0x24, [](Registers& r) { r.setAl(3); });
}

void RestoreVectors() {
  Cli();
  // A driver must not call a far procedure of a program that has ended: the mouse driver's
  // event handler is switched off (function 0Ch, no events), if a driver is there.
  bool handedOut = false;
  for (auto* p : g_farProcedures) handedOut = handedOut || p != nullptr;
  if (handedOut && VectorEntry(0x33) != 0) {
    Registers r;
    r.ax = 0x000C;
    Sti();
    Intr(0x33, r);
    Cli();
  }
  for (int v = 0; v < 256; ++v) {
    auto vector = static_cast<std::uint8_t>(v);
    if (g_changed[v] && SlotOf(VectorEntry(vector)) >= 0) VectorEntry(vector) = g_firstValue[v];
  }
  Sti();
}

}  // namespace dos

}  // namespace rt

extern "C" void DosDispatchInterrupt(rt::dos::StubFrame* frame) {
  auto& slot = rt::g_slots[frame->slot & (rt::dos::kInterruptSlots - 1)];
  // A software interrupt's registers are its results. A hardware interrupt came in between
  // two instructions of code that asked for nothing: whatever its handler leaves in `regs`
  // (the timer's, say, what comes back from the BIOS handler it chains to, flags included)
  // must not reach that code.
  bool results = !rt::IsLineVector(slot.vector);
  rt::Registers regs = rt::FromFrame(*frame, true);
  ++rt::g_handlerDepth;
  if (slot.handler) slot.handler(regs);
  --rt::g_handlerDepth;
  if (results) rt::ToFrame(regs, *frame, true);
}

extern "C" void DosDispatchFar(rt::dos::StubFrame* frame) {
  rt::Registers regs = rt::FromFrame(*frame, false);
  if (auto* p = rt::g_farProcedures[frame->slot & (rt::dos::kFarSlots - 1)]) p(regs);
  rt::ToFrame(regs, *frame, false);
}
