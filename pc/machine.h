#pragma once
// The emulated PC: memory, the virtual clock with its events, the CPU's interrupt flag and the
// devices. The CPU's view (ports, video memory, software interrupts) lives here too; every access
// is an interrupt point where due events run and pending interrupts are taken.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "pc/core/costs.h"
#include "pc/core/cpu.h"
#include "pc/core/far_procedures.h"
#include "pc/core/interrupt_vectors.h"
#include "pc/core/keyboard_controller.h"
#include "pc/core/memory.h"
#include "pc/core/pic.h"
#include "pc/core/pit.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"
#include "pc/core/unimplemented_accesses.h"
#include "pc/core/video_memory.h"
#include "pc/sound/audio_mixer.h"
#include "pc/sound_config.h"
#include "pc/video/vga.h"
// The BIOS parts the front ends drive through the machine.
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/dos.h"
#include "pc/bios/mouse_driver.h"
#include "pc/bios/mouse_input.h"

namespace pc {

class BiosKeyHandler;
class BiosTimer;
class Device;
class DmaController;
class GusCard;
class SbDsp;
class VideoBios;

// Thrown from an interrupt point to end the program run from outside (time limit, the user
// closing the window). The runtime catches it, runs the exit chain and returns `status`.
struct MachineStop {
  int status;
};

struct MachineConfig {
  // DOS current directory on the host; DOS paths resolve inside it.
  std::string dosDirectory = ".";
  // Ticks since midnight at power-on.
  std::uint32_t startTicks = 0;
  // A mouse on the mouse driver; without one the driver's reset reports none.
  bool mouse = true;
  // By default a wavetable card at 240h and a DMA card at 220h, line 7.
  SoundConfig sound = {};
};

class Machine final : public Cpu {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  // Power-on: memory clear but for the ROM fonts, the vectors as the BIOS sets them, every
  // device in its power-on state, the interrupt flag set, no unimplemented access recorded. The
  // clock runs on; what the front end attached (sinks, the host hook, the console) stays.
  void reset();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- Time -------------------------------------------------------------------------------
  Nanos now() const { return scheduler_.now(); }
  // The event is cancelled when the registration goes before it runs.
  [[nodiscard]] Registration schedule(Nanos when, EventQueue::Callback callback) {
    return scheduler_.schedule(when, std::move(callback));
  }
  // An event only the host watches (a scanned frame, a screenshot): it runs at its time like any
  // other, but no wait or skipped poll ends on it, so watching never moves the program's timeline.
  [[nodiscard]] Registration scheduleUnseen(Nanos when, EventQueue::Callback callback) {
    return scheduler_.scheduleUnseen(when, std::move(callback));
  }
  Nanos nextEventTime() const { return scheduler_.nextEventTime(); }
  // The clock and the event queue as the devices see them.
  Scheduler& scheduler() { return scheduler_; }

  // Moves the clock; an interrupt point. Events due on the way run at their own times.
  void advance(Nanos cost) override { advanceTo(now() + cost); }
  void advanceTo(Nanos t);
  // Makes the next interrupt point look at the interrupt controller (a line was raised, or a
  // pending one may have become deliverable).
  void interruptPointSoon() { scheduler_.interruptPointSoon(); }
  // Waits for something to happen: jumps to the next event (at least `minimum` on).
  void idle(Nanos minimum = kPortAccessCost) override;

  // --- CPU view (inline below the class: index/data pairs are written around every few
  // stores, and the video accesses are the toolkit's drawing) --------------------------------
  std::uint8_t in(std::uint16_t port);
  std::uint16_t inw(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value) override;
  void outw(std::uint16_t port, std::uint16_t value);

  std::uint8_t videoRead(std::uint16_t offset);
  void videoWrite(std::uint16_t offset, std::uint8_t value);
  void videoWrite16(std::uint16_t offset, std::uint16_t value);
  // REP STOSB, REP STOSW and REP MOVSB in the A000h window: the same accesses at the same
  // virtual times as one at a time, done in runs between the moments anything else can look
  // (an event, an interrupt point of the host, the scan-out of the next line). Inline for the
  // usual case: the whole string is one run on the machine's VGA.
  void videoFill(std::uint16_t offset, std::uint32_t count, std::uint8_t value);
  void videoFill16(std::uint16_t offset, std::uint32_t words, std::uint16_t value);
  void videoMove(std::uint16_t to, std::uint16_t from, std::uint32_t count);

  bool interruptFlag() const { return interruptFlag_; }
  void cli() { interruptFlag_ = false; }
  void sti() override {
    interruptFlag_ = true;
    deliverInterrupts();
  }
  // INT n: the handler runs with the flag clear; the flag is restored afterwards.
  void interrupt(std::uint8_t vector, Registers& regs) override;
  const InterruptHandler& vector(std::uint8_t n) const { return vectors_.get(n); }
  const InterruptVectors& vectors() const { return vectors_; }
  void setVector(std::uint8_t n, InterruptHandler handler) override {
    vectors_.set(n, std::move(handler));
  }

  // A poll that returns `value` and would keep returning it until `stableUntil` if nothing
  // else happened. Repeating the same poll with nothing in between jumps the clock instead of
  // spinning; the program sees the same values at the same times either way.
  void notePoll(std::uint32_t key, std::uint32_t value, Nanos stableUntil, Nanos cost) override;

  // --- Parts ------------------------------------------------------------------------------
  Memory& memory() { return memory_; }
  PortBus& ports() { return ports_; }
  Pic& pic() { return *pic_; }
  Pit& pit() { return *pit_; }
  BiosKeyboard& keyboard() { return *keyboard_; }
  // The keyboard's make and break codes go in here (the BIOS's int 09h handler fills the
  // key buffer from them).
  KeyboardController& keyboardController() { return *keyboardController_; }
  BiosTimer& biosTimer() { return *biosTimer_; }
  Dos& dos() { return *dos_; }
  MouseDriver& mouse() { return *mouse_; }
  FarProcedures& farProcedures() { return farProcedures_; }
  Vga& vga() { return *vga_; }
  VideoBios& videoBios() { return *videoBios_; }
  // The sound output: the cards' channels, resampled and mixed for the host's sinks.
  AudioMixer& audio() { return audio_; }
  // The sound cards as configured; null when the machine has none.
  GusCard* wavetableCard() { return gus_.get(); }
  SbDsp* dmaCard() { return sb_.get(); }
  DmaController& dma() { return *dma_; }
  // What the program asked for that the emulation does not model, since power-on.
  UnimplementedAccesses& unimplemented() { return unimplemented_; }
  const UnimplementedAccesses& unimplemented() const { return unimplemented_; }

  // What the A000h window reaches: the machine's VGA unless a test puts something else there.
  // Without a device the window reads FFh and drops writes.
  void attachVideoMemory(VideoMemory* device) {
    video_ = device ? device : &noVideo_;
    vgaWindow_ = video_ == vga_.get() ? vga_.get() : nullptr;
  }

  // Console output of DOS handles 1 and 2 (the host prints it).
  void setConsoleSink(std::function<void(int handle, std::string_view text)> sink) {
    consoleSink_ = std::move(sink);
  }
  void consoleOutput(int handle, std::string_view text);

  // Mouse movement and buttons from the front end, for the mouse driver.
  void mouseInput(const MouseInput& input) { mouse_->input(input); }

  // Called at interrupt points at most every `interval` of virtual time: the front end's
  // chance to pace, poll input and stop the run. It is not an event, so it cannot change
  // what the program sees. There is one hook: a new one replaces the last, and the hook is
  // removed when its registration goes (a replaced one's registration does nothing).
  [[nodiscard]] Registration setHostHook(Nanos interval, std::function<void(Nanos now)> hook);

 private:
  // Builds a device into its slot and enrols it in devices_.
  template <typename D, typename... Args>
  D* build(std::unique_ptr<D>& slot, Args&&... args);
  void markSoundCardPlaces();
  void serviceUpTo(Nanos target);
  // Takes what the interrupt controller has for the CPU.
  void deliverInterrupts() {
    if (interruptFlag_ && pic_->anyRequest()) deliverRequested();
  }
  void afterPortWrite();
  void deliverRequested();
  // Runs `access` on the window's device: straight on the VGA when it is the machine's own
  // (the hot path, without a virtual call), else through the interface.
  template <typename Access>
  std::invoke_result_t<Access&, VideoMemory&> window(Access access) const;
  bool wholeRunOnVga(std::uint64_t accesses) const;
  void endRun(std::uint32_t accesses);
  // How many video accesses from now start before anything else can happen or look.
  std::uint32_t accessesBeforeNextLook() const;
  template <typename Batch, typename One>
  void runBatched(std::uint32_t count, std::uint32_t accesses, Batch batch, One one);
  void videoFillRuns(std::uint16_t offset, std::uint32_t count, std::uint8_t value);
  void videoFill16Runs(std::uint16_t offset, std::uint32_t words, std::uint16_t value);
  void videoMoveRuns(std::uint16_t to, std::uint16_t from, std::uint32_t count);
  void recomputeNextDue();
  void removeHostHook(std::uint64_t serial);

  static constexpr std::uint32_t kMaxBatch = 0x20000;  // video accesses in one run
  bool interruptFlag_ = true;
  std::uint64_t activity_ = 0;
  std::uint32_t pollKey_ = 0xFFFFFFFF;
  std::uint32_t pollValue_ = 0;
  std::uint64_t pollSerial_ = 0;

  Scheduler scheduler_;
  Memory memory_;
  UnimplementedAccesses unimplemented_;
  PortBus ports_{unimplemented_};
  InterruptVectors vectors_;
  FarProcedures farProcedures_;
  NoVideoMemory noVideo_;
  VideoMemory* video_ = &noVideo_;
  Vga* vgaWindow_ = nullptr;  // video_ when that is vga_
  std::function<void(int, std::string_view)> consoleSink_;
  std::function<void(Nanos)> hostHook_;
  Nanos hostInterval_ = kNever;
  Nanos hostNext_ = kNever;
  std::uint64_t hostHookSerial_ = 0;

  // Before the devices, so that it outlives their channels.
  AudioMixer audio_;
  // The devices, each in its own slot; they go in the reverse order of these declarations.
  std::unique_ptr<Pic> pic_;
  std::unique_ptr<Pit> pit_;
  std::unique_ptr<DmaController> dma_;
  std::unique_ptr<BiosTimer> biosTimer_;
  std::unique_ptr<KeyboardController> keyboardController_;
  std::unique_ptr<BiosKeyboard> keyboard_;
  std::unique_ptr<BiosKeyHandler> keyHandler_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<VideoBios> videoBios_;
  std::unique_ptr<MouseDriver> mouse_;
  std::unique_ptr<GusCard> gus_;
  std::unique_ptr<SbDsp> sb_;
  // The same devices in the order they were built, which is the order they are reset in.
  std::vector<Device*> devices_;
};

// --- The CPU view's hot path ----------------------------------------------------------------

inline void Machine::advanceTo(Nanos t) {
  if (t < scheduler_.nextDue() && t >= now()) [[likely]] {
    scheduler_.setNow(t);
  } else {
    serviceUpTo(std::max(t, now()));
  }
}

inline void Machine::out(std::uint16_t port, std::uint8_t value) {
  ++activity_;
  ports_.write8(port, value);
  afterPortWrite();
}

inline void Machine::outw(std::uint16_t port, std::uint16_t value) {
  ++activity_;
  ports_.write16(port, value);
  afterPortWrite();
}

// A port write is an interrupt point before its cost is charged. Whatever can make a line
// deliverable (a request, a write to the controller) makes the next interrupt point come at
// once, so when nothing is due there is nothing to deliver either: one comparison.
inline void Machine::afterPortWrite() {
  Nanos t = now() + kPortAccessCost;
  if (t < scheduler_.nextDue()) [[likely]] {
    scheduler_.setNow(t);
  } else {
    deliverInterrupts();
    advance(kPortAccessCost);
  }
}

template <typename Access>
std::invoke_result_t<Access&, VideoMemory&> Machine::window(Access access) const {
  if (vgaWindow_) [[likely]]
    return access(*vgaWindow_);
  return access(*video_);
}

inline std::uint8_t Machine::videoRead(std::uint16_t offset) {
  ++activity_;
  std::uint8_t v = window([&](auto& w) { return w.read(offset); });
  advance(kVideoAccessCost);
  return v;
}

inline void Machine::videoWrite(std::uint16_t offset, std::uint8_t value) {
  ++activity_;
  window([&](auto& w) { w.write(offset, value); });
  advance(kVideoAccessCost);
}

inline void Machine::videoWrite16(std::uint16_t offset, std::uint16_t value) {
  ++activity_;
  window([&](auto& w) { w.write16(offset, value); });
  advance(kVideoAccessCost);
}

// Whether `accesses` video accesses (at least one, at most a batch) on the machine's VGA all
// start before anything else can happen or look: the first run of runBatched is all of them.
inline bool Machine::wholeRunOnVga(std::uint64_t accesses) const {
  return vgaWindow_ && accesses - 1 < kMaxBatch &&
         now() + static_cast<Nanos>(accesses - 1) * kVideoAccessCost <
             std::min(scheduler_.nextDue(), vgaWindow_->batchUntil());
}

inline void Machine::endRun(std::uint32_t accesses) {
  activity_ += accesses;
  advance(static_cast<Nanos>(accesses) * kVideoAccessCost);
}

inline void Machine::videoFill(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
  if (!wholeRunOnVga(count)) [[unlikely]]
    return videoFillRuns(offset, count, value);
  vgaWindow_->fill(offset, count, value);
  endRun(count);
}

inline void Machine::videoFill16(std::uint16_t offset, std::uint32_t words, std::uint16_t value) {
  if (!wholeRunOnVga(words)) [[unlikely]]
    return videoFill16Runs(offset, words, value);
  vgaWindow_->fill16(offset, words, value);
  endRun(words);
}

inline void Machine::videoMove(std::uint16_t to, std::uint16_t from, std::uint32_t count) {
  if (!wholeRunOnVga(2 * std::uint64_t{count})) [[unlikely]]
    return videoMoveRuns(to, from, count);
  vgaWindow_->move(to, from, count);
  endRun(2 * count);
}

}  // namespace pc
