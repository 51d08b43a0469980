/*
 * Emulates a sound card's DSP: command bytes arrive through I/O ports, and 8-bit samples, written
 * directly or fetched by DMA, become mono frames for the mixer. Sound is made lazily: renderUpTo
 * produces what is due up to a given time, and code that changes the sound runs it first, so that
 * earlier frames keep the old settings. Output frames (gridOrigin_, gridDone_) and DMA bytes
 * (anchorTime_, anchorIndex_) are timed apart but share one period. A scheduled event ends each
 * transfer and raises the interrupt.
 */
#include "pc/sound/sb_dsp.h"

#include <algorithm>
#include <utility>

namespace pc {

namespace {
// Frames handed to the mixer at a time.
constexpr std::size_t kOutputBlock = 1024;
}  // namespace

SbDsp::SbDsp(PortBus& ports, Scheduler& scheduler, AudioMixer& mixer, std::uint16_t base,
             InterruptLine irq, DmaChannel dma, UnimplementedAccesses& unimplemented)
    : scheduler_(scheduler),
      mixer_(mixer),
      bus_(ports),
      base_(base),
      irq_(std::move(irq)),
      dma_(dma),
      unimplemented_(unimplemented) {
  PortHandlers handlers{
      .read8 = [this](std::uint16_t p) { return readPort(p); },
      .write8 = [this](std::uint16_t p, std::uint8_t v) { writePort(p, v); },
  };
  ports_ = bus_.claim(static_cast<std::uint16_t>(base_ + kPorts.offset), kPorts.count, handlers);
  // Bytes are fetched late, so the DMA channel gets a way to have the transfer brought up to the
  // present.
  dma_.setCatchUp([this] { renderUpTo(scheduler_.now()); });
  gridOrigin_ = scheduler_.now();
  channel_ = mixer_.addChannel("dsp", 1, outputRate(), this, scheduler_.now());
  // Needs channel_, whose rate it sets; gridOrigin_ is already set, so its renderUpTo finds no
  // frames due.
  reset();
}

SbDsp::~SbDsp() {
  // The callback and the end event both hold `this`, so they go before the object does.
  dma_.setCatchUp({});
  endEvent_.release();
  mixer_.removeChannel(channel_);
}

// --- Output -------------------------------------------------------------------------------

void SbDsp::fetchUpTo(Nanos t) {
  if (!active_ || paused_) return;
  while (fetched_ < length_ && fetchTime(fetched_) <= t) {
    std::uint8_t byte = 0x80;
    // A masked channel delivers nothing; the converter keeps its last value.
    if (dma_.transfer(byte)) dac_ = (static_cast<float>(byte) - 128.0f) / 128.0f;
    // Counted even when nothing was delivered: a transfer's length is a matter of time, not of
    // bytes received.
    ++fetched_;
  }
}

void SbDsp::renderUpTo(Nanos t) {
  Nanos p = period();
  if (t > gridOrigin_) {
    // Whole periods only; the remainder stays for a later call. The test above keeps a negative
    // difference out of the unsigned count.
    auto due = static_cast<std::uint64_t>((t - gridOrigin_) / p);
    float target = speaker_ ? 1.0f : 0.0f;
    float gateStep = static_cast<float>(p) / static_cast<float>(kGateFade);
    while (gridDone_ < due) {
      if ((!active_ || paused_) && gate_ == target) {
        // Nothing to fetch and the gate at rest: the frames up to `due` are one level.
        auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(due - gridDone_, kOutputBlock - out_.size()));
        out_.insert(out_.end(), n, dac_ * gate_);
        gridDone_ += n;
        if (out_.size() >= kOutputBlock) flushOutput();
        continue;
      }
      if (gate_ == target) {
        auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(due - gridDone_, kOutputBlock - out_.size()));
        renderPlaying(n);
        if (out_.size() >= kOutputBlock) flushOutput();
        continue;
      }
      // While the gate moves, every frame has its own level, so frames are made singly, each after
      // fetching the bytes due by its end.
      Nanos frameTime = gridOrigin_ + static_cast<Nanos>(gridDone_ + 1) * p;
      fetchUpTo(frameTime);
      // The clamps land exactly on the target, which the equality tests above rely on to return to
      // the block paths.
      if (gate_ < target) gate_ = std::min(target, gate_ + gateStep);
      if (gate_ > target) gate_ = std::max(target, gate_ - gateStep);
      out_.push_back(dac_ * gate_);
      ++gridDone_;
      if (out_.size() >= kOutputBlock) flushOutput();
    }
  }
  // Bytes may fall due after the last whole frame but by `t`; they are taken now, before the
  // caller changes anything.
  fetchUpTo(t);
  flushOutput();
}

// `frames` frames of a transfer with the gate at rest: their bytes come from the DMA channel
// in one piece, then each frame takes the last byte due by its end, as fetchUpTo would.
void SbDsp::renderPlaying(std::size_t frames) {
  Nanos p = period();
  Nanos last = gridOrigin_ + static_cast<Nanos>(gridDone_ + frames) * p;
  std::uint32_t upTo = fetched_;
  // Before the anchor no byte is due, and upTo stays at fetched_.
  if (last >= anchorTime_) {
    auto due = static_cast<std::uint64_t>(anchorIndex_) +
               static_cast<std::uint64_t>((last - anchorTime_) / p) + 1;
    upTo = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(due, fetched_, length_));
  }
  fetchedBytes_.resize(upTo - fetched_);
  // A masked channel delivers nothing; the converter keeps its last value.
  std::size_t moved = dma_.transfer(fetchedBytes_);
  std::uint32_t first = fetched_;
  // Frame i takes the bytes due by its end, those before anchorIndex_ + floor((its end -
  // anchorTime_) / p) + 1: one index further each frame.
  Nanos since = gridOrigin_ + static_cast<Nanos>(gridDone_ + 1) * p - anchorTime_;
  // Division rounds toward zero, so the negative case is rounded down by hand: with p = 100 and
  // since = -150 it gives -2, not -1. With anchorIndex_ 0, next is then -1, and the third frame is
  // the first to take a byte.
  std::int64_t steps = since >= 0 ? since / p : -((-since + p - 1) / p);
  std::int64_t next = std::int64_t{anchorIndex_} + steps + 1;
  const std::int64_t delivered = std::int64_t{first} + static_cast<std::int64_t>(moved);
  std::int64_t taken = fetched_;
  std::size_t base = out_.size();
  out_.resize(base + frames);
  float* out = out_.data() + base;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int64_t end =
        std::clamp<std::int64_t>(next + static_cast<std::int64_t>(i), taken, std::int64_t{upTo});
    if (end > taken) {
      // The converter keeps the last byte the channel delivered.
      std::int64_t kept = std::min(end, delivered) - 1;
      // If the channel delivered fewer bytes than were due, kept falls below taken and the frame
      // holds the previous level.
      if (kept >= taken)
        dac_ =
            (static_cast<float>(fetchedBytes_[static_cast<std::size_t>(kept - first)]) - 128.0f) /
            128.0f;
      taken = end;
    }
    out[i] = dac_ * gate_;
  }
  fetched_ = static_cast<std::uint32_t>(taken);
  gridDone_ += frames;
}

void SbDsp::flushOutput() {
  if (out_.empty()) return;
  channel_->push(out_);
  out_.clear();
}

void SbDsp::setTimeConstant(std::uint8_t tc) {
  renderUpTo(scheduler_.now());
  // Setting the same value again must not restart the grid, which would shift the frames' phase.
  if (tc == timeConstant_) return;
  timeConstant_ = tc;
  gridOrigin_ = scheduler_.now();
  gridDone_ = 0;
  channel_->setRate(outputRate());
  if (active_ && !paused_) {
    // The next byte comes one new period after now.
    anchorIndex_ = fetched_;
    anchorTime_ = scheduler_.now() + period();
    scheduleEnd();
  }
}

// --- Transfers ----------------------------------------------------------------------------

void SbDsp::startTransfer(std::uint32_t length) {
  // Drops the old end event, which would otherwise cut the new transfer short.
  stopTransfer();
  active_ = true;
  paused_ = false;
  length_ = length;
  fetched_ = 0;
  anchorIndex_ = 0;
  anchorTime_ = scheduler_.now();
  transferStartedAt_ = anchorTime_;
  scheduleEnd();
}

void SbDsp::scheduleEnd() {
  // Index length_ is one past the last byte, so the end comes a period after it: 4 bytes at 0,
  // 100, 200 and 300 end at 400.
  endEvent_ = scheduler_.schedule(fetchTime(length_), [this](Nanos due) { onTransferEnd(due); });
}

void SbDsp::stopTransfer() {
  endEvent_.release();
  active_ = false;
}

void SbDsp::onTransferEnd(Nanos due) {
  endEvent_ = {};
  // Rendered to the due time while active_ is still true, so that the last bytes are fetched
  // before the transfer closes.
  renderUpTo(due);
  active_ = false;
  raiseInterrupt();
}

void SbDsp::raiseInterrupt() {
  // The line stays high until B+0Eh is read; only a fresh edge reaches the controller.
  if (irqHigh_) return;
  irqHigh_ = true;
  ++interrupts_;
  irq_.raise();
}

// --- Ports --------------------------------------------------------------------------------

void SbDsp::answer(std::uint8_t value, Nanos readyAt) {
  readBuffer_.push_back({readyAt, value});
}

// Back to the initial state, after rendering what was due at the old rate. dac_ and gate_ are
// kept, so an open gate fades out instead of jumping to zero.
void SbDsp::reset() {
  renderUpTo(scheduler_.now());
  stopTransfer();
  resetHigh_ = false;
  resetSince_ = 0;
  readBuffer_.clear();
  lastRead_ = 0xFF;
  busyUntil_ = 0;
  command_ = 0;
  argsWanted_ = 0;
  args_.clear();
  speaker_ = false;
  irqHigh_ = false;
  interrupts_ = 0;
  acknowledgedAt_.reset();
  transferStartedAt_ = 0;
  paused_ = false;
  length_ = 0;
  fetched_ = 0;
  anchorTime_ = 0;
  anchorIndex_ = 0;
  timeConstant_ = kPowerOnTimeConstant;
  gridOrigin_ = scheduler_.now();
  gridDone_ = 0;
  channel_->setRate(outputRate());
}

// Unlike reset(), keeps the time constant and the interrupt count. The read buffer is emptied
// before the answer is queued, so 0xAA is the next byte to be read.
void SbDsp::resetPulse() {
  renderUpTo(scheduler_.now());
  stopTransfer();
  paused_ = false;
  speaker_ = false;
  irqHigh_ = false;
  readBuffer_.clear();
  argsWanted_ = 0;
  args_.clear();
  answer(0xAA, scheduler_.now() + kResetAnswer);
  busyUntil_ = scheduler_.now() + kResetAnswer;
}

void SbDsp::writeReset(std::uint8_t value) {
  bool high = value & 1;
  // Timed from the rising edge; writing 1 again while high does not restart the hold.
  if (high && !resetHigh_) resetSince_ = scheduler_.now();
  // A pulse too short is not taken as a reset.
  if (!high && resetHigh_ && scheduler_.now() - resetSince_ >= kResetHold) resetPulse();
  resetHigh_ = high;
}

void SbDsp::writeCommand(std::uint8_t value) {
  busyUntil_ = scheduler_.now() + kWriteBusy;
  if (argsWanted_ > 0) {
    args_.push_back(value);
    // The command runs on its last argument byte; until then every byte written is an argument,
    // whatever its value.
    if (--argsWanted_ == 0) execute();
    return;
  }
  command_ = value;
  args_.clear();
  switch (value) {
    case 0x10:
    case 0x40:
      argsWanted_ = 1;
      return;
    case 0x14:
      argsWanted_ = 2;
      return;
    default:
      execute();
  }
}

void SbDsp::execute() {
  // Every command takes effect from now on; this also makes fetched_ exact for pausing and
  // resuming.
  renderUpTo(scheduler_.now());
  switch (command_) {
    case 0x10:  // direct output of one byte
      dac_ = (static_cast<float>(args_[0]) - 128.0f) / 128.0f;
      break;
    case 0x14:
      // The argument is the length less one, low byte first: FF 03 gives 0x3FF + 1 = 1024 bytes.
      // The largest, 65536, needs more than 16 bits.
      startTransfer(std::uint32_t{args_[0]} + (std::uint32_t{args_[1]} << 8) + 1);
      break;
    case 0x40:
      setTimeConstant(args_[0]);
      break;
    case 0xD0:
      if (active_ && !paused_) {
        // active_ stays true so that 0xD4 can resume; the end event goes because its time no
        // longer holds.
        paused_ = true;
        endEvent_.release();
      }
      break;
    case 0xD4:
      if (active_ && paused_) {
        paused_ = false;
        // Re-anchored so that the pause does not count: the next byte is due at once, the rest a
        // period apart.
        anchorIndex_ = fetched_;
        anchorTime_ = scheduler_.now();
        scheduleEnd();
      }
      break;
    case 0xD1:
      speaker_ = true;
      break;
    case 0xD3:
      speaker_ = false;
      break;
    case 0xD8:
      answer(speaker_ ? 0xFF : 0x00, scheduler_.now());
      break;
    case 0xE1:
      answer(0x02, scheduler_.now());
      answer(0x01, scheduler_.now());
      break;
    case 0xF2:
      raiseInterrupt();
      break;
    default:
      unimplemented_.record(UnimplementedKind::kDspCommand, UnimplementedAccesses::Hex(command_));
      break;
  }
}

std::uint8_t SbDsp::readPort(std::uint16_t port) {
  Nanos now = scheduler_.now();
  switch (port - base_) {
    case 0x0A:
      // Only the front answer counts, and only once its time has come; otherwise the last byte
      // read is repeated.
      if (!readBuffer_.empty() && readBuffer_.front().readyAt <= now) {
        lastRead_ = readBuffer_.front().value;
        readBuffer_.pop_front();
      }
      return lastRead_;
    case 0x0C:
      if (now < busyUntil_) {
        bus_.setStableUntil(busyUntil_);
        return 0xFF;
      }
      bus_.setStableUntil(kNever);
      return 0x7F;
    case 0x0E: {
      // Reading this port lowers the line, which lets the next raiseInterrupt make a new edge. Bit
      // 7 of the result tells whether an answer can be read.
      if (irqHigh_) acknowledgedAt_ = now;
      irqHigh_ = false;
      bool ready = !readBuffer_.empty() && readBuffer_.front().readyAt <= now;
      if (!ready && !readBuffer_.empty()) bus_.setStableUntil(readBuffer_.front().readyAt);
      if (readBuffer_.empty()) bus_.setStableUntil(kNever);
      return ready ? 0xFF : 0x7F;
    }
    default:
      return 0xFF;
  }
}

void SbDsp::writePort(std::uint16_t port, std::uint8_t value) {
  switch (port - base_) {
    case 0x06:
      writeReset(value);
      break;
    case 0x0C:
      // Commands are ignored while the reset line is held high.
      if (!resetHigh_) writeCommand(value);
      break;
    default:
      break;
  }
}

}  // namespace pc
