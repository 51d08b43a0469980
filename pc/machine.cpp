#include "pc/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "pc/bios/bios_key_handler.h"
#include "pc/bios/bios_timer.h"
#include "pc/core/device.h"
#include "pc/core/dma_controller.h"
#include "pc/core/pit.h"
#include "pc/sound/gus_card.h"
#include "pc/sound/sb_dsp.h"
#include "pc/video/rom_fonts.h"
#include "pc/video/video_bios.h"

namespace pc {

template <typename D, typename... Args>
D* Machine::build(std::unique_ptr<D>& slot, Args&&... args) {
  slot = std::make_unique<D>(std::forward<Args>(args)...);
  devices_.push_back(slot.get());
  return slot.get();
}

// The devices in the order they are built and reset. Each gets the parts of the machine it
// uses, and nothing else.
Machine::Machine(MachineConfig config) {
  build(pic_, ports_, scheduler_);
  build(pit_, ports_, scheduler_, pic_->line(0));
  build(dma_, ports_, memory_);
  build(biosTimer_, *this, memory_, config.startTicks);
  build(keyboardController_, ports_, scheduler_, pic_->line(KeyboardController::kLine));
  build(keyboard_, *this, memory_);
  build(keyHandler_, *this, memory_, *keyboardController_, *keyboard_);
  build(
      dos_, *this, memory_, *biosTimer_,
      [this](int handle, std::string_view text) { consoleOutput(handle, text); },
      config.dosDirectory, unimplemented_);
  build(vga_, ports_, scheduler_, memory_, unimplemented_);
  attachVideoMemory(vga_.get());
  build(videoBios_, *this, memory_, *vga_, unimplemented_);
  build(mouse_, *this, memory_, farProcedures_, pic_->line(MouseDriver::kLine), config.mouse,
        unimplemented_);
  if (config.sound.wavetablePort)
    build(gus_, ports_, scheduler_, audio_, *config.sound.wavetablePort, unimplemented_);
  if (config.sound.dmaCard)
    build(sb_, ports_, scheduler_, audio_, config.sound.dmaCard->port,
          pic_->line(config.sound.dmaCard->irq), dma_->connect(SbDsp::kDmaChannel), unimplemented_);
  markSoundCardPlaces();
  reset();
}

// Every place either card can be configured at is open bus where it is not: programs look for
// their card by probing them, and the FFh they read there is what a PC without the card gives.
void Machine::markSoundCardPlaces() {
  for (unsigned base = kWavetablePorts.first; base <= kWavetablePorts.last; base += kCardPortStep)
    for (PortSpan span : GusCard::kPorts)
      ports_.markOpenBus(static_cast<std::uint16_t>(base + span.offset), span.count);
  for (unsigned base = kDmaCardPorts.first; base <= kDmaCardPorts.last; base += kCardPortStep)
    ports_.markOpenBus(static_cast<std::uint16_t>(base + SbDsp::kPorts.offset),
                       SbDsp::kPorts.count);
}

void Machine::reset() {
  std::memset(memory_.data(), 0, kMemorySize);
  vectors_.reset();
  unimplemented_.clear();
  interruptFlag_ = true;
  pollKey_ = 0xFFFFFFFF;
  pollValue_ = 0;
  // The video ROM's fonts in place; the BIOS sets up the text screen over a VGA at power-on.
  rom_fonts::Install(memory_);
  for (Device* device : devices_) device->reset();
  vectors_.markPowerOn();
}

Machine::~Machine() {
  attachVideoMemory(nullptr);
}

void Machine::recomputeNextDue() {
  scheduler_.setNextDue(std::min(scheduler_.nextEventTime(), hostNext_));
}

void Machine::serviceUpTo(Nanos target) {
  Nanos due = 0;
  EventQueue::Callback callback;
  // Handlers run from here move the clock themselves and may come back in; each event is
  // taken off the queue before it runs, so nesting is safe.
  while (scheduler_.popDue(std::max(target, now()), due, callback)) {
    if (due > now()) scheduler_.setNow(due);
    recomputeNextDue();
    callback(due);
    deliverInterrupts();
  }
  if (target > now()) scheduler_.setNow(target);
  deliverInterrupts();
  if (now() >= hostNext_) {
    hostNext_ = now() + hostInterval_;
    recomputeNextDue();
    hostHook_(now());
  }
  recomputeNextDue();
}

void Machine::deliverRequested() {
  while (interruptFlag_) {
    int line = pic_->deliverable();
    if (line < 0) return;
    pic_->acknowledge(line);
    interruptFlag_ = false;
    Registers regs;
    // A copy: the handler may replace its own vector.
    InterruptHandler handler = vectors_.get(Pic::VectorOf(line));
    try {
      handler(regs);
    } catch (...) {
      interruptFlag_ = true;
      interruptPointSoon();
      throw;
    }
    interruptFlag_ = true;
  }
}

void Machine::idle(Nanos minimum) {
  Nanos target = now() + minimum;
  Nanos next = scheduler_.nextSeenTime();
  if (next != kNever && next > target) target = next;
  advanceTo(target);
}

void Machine::notePoll(std::uint32_t key, std::uint32_t value, Nanos stableUntil, Nanos cost) {
  bool repeated = pollKey_ == key && pollValue_ == value && pollSerial_ == activity_;
  ++activity_;
  pollKey_ = key;
  pollValue_ = value;
  pollSerial_ = activity_;
  Nanos target = now() + cost;
  if (repeated) {
    // Land where the poll one by one would next look (a whole number of polls on), not on the
    // event itself: events the program cannot see (a scanned line while frames are kept, a
    // host call) must not shift the times at which it looks.
    Nanos jump = std::min(stableUntil, scheduler_.nextSeenTime());
    if (jump != kNever && jump > target) target += (jump - target + cost - 1) / cost * cost;
  }
  advanceTo(target);
}

// How many video accesses from now start before anything else can happen or look: the access
// that reaches an event's time is the last one before the event runs.
std::uint32_t Machine::accessesBeforeNextLook() const {
  Nanos limit = std::min(scheduler_.nextDue(), window([](auto& w) { return w.batchUntil(); }));
  if (limit <= now()) [[unlikely]]
    return 0;
  Nanos n = (limit - now() + kVideoAccessCost - 1) / kVideoAccessCost;
  return static_cast<std::uint32_t>(std::min<Nanos>(n, kMaxBatch));
}

// `count` items of `accesses` video accesses each: batches up to the next look, and an item on
// its own (through the single accesses) where not even one fits before it.
template <typename Batch, typename One>
void Machine::runBatched(std::uint32_t count, std::uint32_t accesses, Batch batch, One one) {
  while (count > 0) {
    std::uint32_t k = std::min(accessesBeforeNextLook() / accesses, count);
    if (k == 0) [[unlikely]] {
      one();
      k = 1;
    } else {
      activity_ += accesses * k;
      batch(k);
      advance(static_cast<Nanos>(accesses * k) * kVideoAccessCost);
    }
    count -= k;
  }
}

void Machine::videoFillRuns(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
  runBatched(
      count, 1,
      [&](std::uint32_t k) {
        window([&](auto& w) { w.fill(offset, k, value); });
        offset = static_cast<std::uint16_t>(offset + k);
      },
      [&] { videoWrite(offset++, value); });
}

void Machine::videoFill16Runs(std::uint16_t offset, std::uint32_t words, std::uint16_t value) {
  runBatched(
      words, 1,
      [&](std::uint32_t k) {
        window([&](auto& w) { w.fill16(offset, k, value); });
        offset = static_cast<std::uint16_t>(offset + 2 * k);
      },
      [&] {
        videoWrite16(offset, value);
        offset = static_cast<std::uint16_t>(offset + 2);
      });
}

// A byte is a read and a write: an event due between them runs between them.
void Machine::videoMoveRuns(std::uint16_t to, std::uint16_t from, std::uint32_t count) {
  runBatched(
      count, 2,
      [&](std::uint32_t k) {
        window([&](auto& w) { w.move(to, from, k); });
        to = static_cast<std::uint16_t>(to + k);
        from = static_cast<std::uint16_t>(from + k);
      },
      [&] { videoWrite(to++, videoRead(from++)); });
}

std::uint8_t Machine::in(std::uint16_t port) {
  ports_.setStableUntil(now());
  std::uint8_t v = ports_.read8(port);
  notePoll(port, v, ports_.stableUntil(), kPortAccessCost);
  return v;
}

std::uint16_t Machine::inw(std::uint16_t port) {
  ports_.setStableUntil(now());
  std::uint16_t v = ports_.read16(port);
  notePoll(port, v, ports_.stableUntil(), kPortAccessCost);
  return v;
}

void Machine::interrupt(std::uint8_t vector, Registers& regs) {
  advance(kSoftwareInterruptCost);
  bool saved = interruptFlag_;
  interruptFlag_ = false;
  InterruptHandler handler = vectors_.get(vector);
  try {
    handler(regs);
  } catch (...) {
    interruptFlag_ = saved;
    interruptPointSoon();
    throw;
  }
  interruptFlag_ = saved;
  deliverInterrupts();
}

void Machine::consoleOutput(int handle, std::string_view text) {
  if (consoleSink_) {
    consoleSink_(handle, text);
  } else {
    std::fwrite(text.data(), 1, text.size(), handle == 2 ? stderr : stdout);
  }
}

Registration Machine::setHostHook(Nanos interval, std::function<void(Nanos)> hook) {
  hostHook_ = std::move(hook);
  hostInterval_ = hostHook_ ? std::max<Nanos>(interval, 1) : kNever;
  hostNext_ = hostHook_ ? now() + hostInterval_ : kNever;
  recomputeNextDue();
  return Registration(this, ++hostHookSerial_, [](void* machine, std::uint64_t serial) {
    static_cast<Machine*>(machine)->removeHostHook(serial);
  });
}

void Machine::removeHostHook(std::uint64_t serial) {
  if (serial != hostHookSerial_) return;
  hostHook_ = nullptr;
  hostInterval_ = kNever;
  hostNext_ = kNever;
  recomputeNextDue();
}

}  // namespace pc
