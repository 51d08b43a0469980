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
  dma_.setCatchUp([this] { renderUpTo(scheduler_.now()); });
  gridOrigin_ = scheduler_.now();
  channel_ = mixer_.addChannel("dsp", 1, outputRate(), this, scheduler_.now());
  reset();
}

SbDsp::~SbDsp() {
  dma_.setCatchUp({});
  endEvent_.release();
  mixer_.removeChannel(channel_);
}

// --- Output -------------------------------------------------------------------------------

void SbDsp::fetchUpTo(Nanos t) {
  if (!state_.active || state_.paused) return;
  while (state_.fetched < state_.length && fetchTime(state_.fetched) <= t) {
    std::uint8_t byte = 0x80;
    // A masked channel delivers nothing; the converter keeps its last value.
    if (dma_.transfer(byte)) dac_ = (static_cast<float>(byte) - 128.0f) / 128.0f;
    ++state_.fetched;
  }
}

void SbDsp::renderUpTo(Nanos t) {
  Nanos p = period();
  if (t > gridOrigin_) {
    auto due = static_cast<std::uint64_t>((t - gridOrigin_) / p);
    float target = state_.speaker ? 1.0f : 0.0f;
    float gateStep = static_cast<float>(p) / static_cast<float>(kGateFade);
    while (state_.gridDone < due) {
      if ((!state_.active || state_.paused) && gate_ == target) {
        // Nothing to fetch and the gate at rest: the frames up to `due` are one level.
        auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(due - state_.gridDone, kOutputBlock - out_.size()));
        out_.insert(out_.end(), n, dac_ * gate_);
        state_.gridDone += n;
        if (out_.size() >= kOutputBlock) flushOutput();
        continue;
      }
      if (gate_ == target) {
        auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(due - state_.gridDone, kOutputBlock - out_.size()));
        renderPlaying(n);
        if (out_.size() >= kOutputBlock) flushOutput();
        continue;
      }
      Nanos frameTime = gridOrigin_ + static_cast<Nanos>(state_.gridDone + 1) * p;
      fetchUpTo(frameTime);
      if (gate_ < target) gate_ = std::min(target, gate_ + gateStep);
      if (gate_ > target) gate_ = std::max(target, gate_ - gateStep);
      out_.push_back(dac_ * gate_);
      ++state_.gridDone;
      if (out_.size() >= kOutputBlock) flushOutput();
    }
  }
  fetchUpTo(t);
  flushOutput();
}

// `frames` frames of a transfer with the gate at rest: their bytes come from the DMA channel
// in one piece, then each frame takes the last byte due by its end, as fetchUpTo would.
void SbDsp::renderPlaying(std::size_t frames) {
  Nanos p = period();
  Nanos last = gridOrigin_ + static_cast<Nanos>(state_.gridDone + frames) * p;
  std::uint32_t upTo = state_.fetched;
  if (last >= state_.anchorTime) {
    auto due = static_cast<std::uint64_t>(state_.anchorIndex) +
               static_cast<std::uint64_t>((last - state_.anchorTime) / p) + 1;
    upTo =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(due, state_.fetched, state_.length));
  }
  fetchedBytes_.resize(upTo - state_.fetched);
  // A masked channel delivers nothing; the converter keeps its last value.
  std::size_t moved = dma_.transfer(fetchedBytes_);
  std::uint32_t first = state_.fetched;
  // Frame i takes the bytes due by its end, those before state_.anchorIndex + floor((its end -
  // state_.anchorTime) / p) + 1: one index further each frame.
  Nanos since = gridOrigin_ + static_cast<Nanos>(state_.gridDone + 1) * p - state_.anchorTime;
  std::int64_t steps = since >= 0 ? since / p : -((-since + p - 1) / p);
  std::int64_t next = std::int64_t{state_.anchorIndex} + steps + 1;
  const std::int64_t delivered = std::int64_t{first} + static_cast<std::int64_t>(moved);
  std::int64_t taken = state_.fetched;
  std::size_t base = out_.size();
  out_.resize(base + frames);
  float* out = out_.data() + base;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int64_t end =
        std::clamp<std::int64_t>(next + static_cast<std::int64_t>(i), taken, std::int64_t{upTo});
    if (end > taken) {
      // The converter keeps the last byte the channel delivered.
      std::int64_t kept = std::min(end, delivered) - 1;
      if (kept >= taken)
        dac_ =
            (static_cast<float>(fetchedBytes_[static_cast<std::size_t>(kept - first)]) - 128.0f) /
            128.0f;
      taken = end;
    }
    out[i] = dac_ * gate_;
  }
  state_.fetched = static_cast<std::uint32_t>(taken);
  state_.gridDone += frames;
}

void SbDsp::flushOutput() {
  if (out_.empty()) return;
  channel_->push(out_);
  out_.clear();
}

void SbDsp::setTimeConstant(std::uint8_t tc) {
  renderUpTo(scheduler_.now());
  if (tc == state_.timeConstant) return;
  state_.timeConstant = tc;
  gridOrigin_ = scheduler_.now();
  state_.gridDone = 0;
  channel_->setRate(outputRate());
  if (state_.active && !state_.paused) {
    // The next byte comes one new period after now.
    state_.anchorIndex = state_.fetched;
    state_.anchorTime = scheduler_.now() + period();
    scheduleEnd();
  }
}

// --- Transfers ----------------------------------------------------------------------------

void SbDsp::startTransfer(std::uint32_t length) {
  stopTransfer();
  state_.active = true;
  state_.paused = false;
  state_.length = length;
  state_.fetched = 0;
  state_.anchorIndex = 0;
  state_.anchorTime = scheduler_.now();
  state_.transferStartedAt = state_.anchorTime;
  scheduleEnd();
}

void SbDsp::scheduleEnd() {
  endEvent_ =
      scheduler_.schedule(fetchTime(state_.length), [this](Nanos due) { onTransferEnd(due); });
}

void SbDsp::stopTransfer() {
  endEvent_.release();
  state_.active = false;
}

void SbDsp::onTransferEnd(Nanos due) {
  endEvent_ = {};
  renderUpTo(due);
  state_.active = false;
  raiseInterrupt();
}

void SbDsp::raiseInterrupt() {
  // The line stays high until B+0Eh is read; only a fresh edge reaches the controller.
  if (state_.irqHigh) return;
  state_.irqHigh = true;
  ++state_.interrupts;
  irq_.raise();
}

// --- Ports --------------------------------------------------------------------------------

void SbDsp::answer(std::uint8_t value, Nanos readyAt) {
  state_.readBuffer.push_back({readyAt, value});
}

void SbDsp::reset() {
  renderUpTo(scheduler_.now());
  stopTransfer();
  state_ = State{};
  // The output's level and gate stay: what was playing fades out.
  gridOrigin_ = scheduler_.now();
  channel_->setRate(outputRate());
}

void SbDsp::resetPulse() {
  renderUpTo(scheduler_.now());
  stopTransfer();
  state_.paused = false;
  state_.speaker = false;
  state_.irqHigh = false;
  state_.readBuffer.clear();
  state_.argsWanted = 0;
  state_.args.clear();
  answer(0xAA, scheduler_.now() + kResetAnswer);
  state_.busyUntil = scheduler_.now() + kResetAnswer;
}

void SbDsp::writeReset(std::uint8_t value) {
  bool high = value & 1;
  if (high && !state_.resetHigh) state_.resetSince = scheduler_.now();
  // A pulse too short is not taken as a reset.
  if (!high && state_.resetHigh && scheduler_.now() - state_.resetSince >= kResetHold) resetPulse();
  state_.resetHigh = high;
}

void SbDsp::writeCommand(std::uint8_t value) {
  state_.busyUntil = scheduler_.now() + kWriteBusy;
  if (state_.argsWanted > 0) {
    state_.args.push_back(value);
    if (--state_.argsWanted == 0) execute();
    return;
  }
  state_.command = value;
  state_.args.clear();
  switch (value) {
    case 0x10:
    case 0x40:
      state_.argsWanted = 1;
      return;
    case 0x14:
      state_.argsWanted = 2;
      return;
    default:
      execute();
  }
}

void SbDsp::execute() {
  renderUpTo(scheduler_.now());
  switch (state_.command) {
    case 0x10:  // direct output of one byte
      dac_ = (static_cast<float>(state_.args[0]) - 128.0f) / 128.0f;
      break;
    case 0x14:
      startTransfer(std::uint32_t{state_.args[0]} + (std::uint32_t{state_.args[1]} << 8) + 1);
      break;
    case 0x40:
      setTimeConstant(state_.args[0]);
      break;
    case 0xD0:
      if (state_.active && !state_.paused) {
        state_.paused = true;
        endEvent_.release();
      }
      break;
    case 0xD4:
      if (state_.active && state_.paused) {
        state_.paused = false;
        state_.anchorIndex = state_.fetched;
        state_.anchorTime = scheduler_.now();
        scheduleEnd();
      }
      break;
    case 0xD1:
      state_.speaker = true;
      break;
    case 0xD3:
      state_.speaker = false;
      break;
    case 0xD8:
      answer(state_.speaker ? 0xFF : 0x00, scheduler_.now());
      break;
    case 0xE1:
      answer(0x02, scheduler_.now());
      answer(0x01, scheduler_.now());
      break;
    case 0xF2:
      raiseInterrupt();
      break;
    default:
      unimplemented_.record(UnimplementedKind::kDspCommand,
                            UnimplementedAccesses::Hex(state_.command));
      break;
  }
}

std::uint8_t SbDsp::readPort(std::uint16_t port) {
  Nanos now = scheduler_.now();
  switch (port - base_) {
    case 0x0A:
      if (!state_.readBuffer.empty() && state_.readBuffer.front().readyAt <= now) {
        state_.lastRead = state_.readBuffer.front().value;
        state_.readBuffer.pop_front();
      }
      return state_.lastRead;
    case 0x0C:
      if (now < state_.busyUntil) {
        bus_.setStableUntil(state_.busyUntil);
        return 0xFF;
      }
      bus_.setStableUntil(kNever);
      return 0x7F;
    case 0x0E: {
      if (state_.irqHigh) state_.acknowledgedAt = now;
      state_.irqHigh = false;
      bool ready = !state_.readBuffer.empty() && state_.readBuffer.front().readyAt <= now;
      if (!ready && !state_.readBuffer.empty())
        bus_.setStableUntil(state_.readBuffer.front().readyAt);
      if (state_.readBuffer.empty()) bus_.setStableUntil(kNever);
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
      if (!state_.resetHigh) writeCommand(value);
      break;
    default:
      break;
  }
}

}  // namespace pc
