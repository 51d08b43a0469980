#include "pc/sound/gus_card.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

namespace {

// Bounds the scratch buffers: a long gap between accesses is rendered in pieces of this size.
constexpr std::size_t kChunkFrames = 1024;

// Registers written and read as one byte through B+105h; the others are 16-bit.
bool IsByteRegister(std::uint8_t reg) {
  // Dropping bit 7 gives a read register the width of its write counterpart, as 8Ch and 0Ch.
  switch (reg & 0x7F) {
    case 0x00:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x41:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4C:
      return true;
    default:
      return false;
  }
}

// A 20.9 address register pair: the high register holds bits 28-16, the low one bits 15-0.
void SetHigh(std::uint32_t& address, std::uint16_t value) {
  // Only 13 bits of the value count: writing E002h over address 00012345h gives 00022345h.
  address = (address & 0xFFFF) | (std::uint32_t{value & 0x1FFFu} << 16);
}
void SetLow(std::uint32_t& address, std::uint16_t value) {
  address = (address & ~0xFFFFu) | value;
}

}  // namespace

GusCard::GusCard(PortBus& bus, Scheduler& scheduler, AudioMixer& mixer, std::uint16_t base,
                 UnimplementedAccesses& unimplemented)
    : scheduler_(scheduler),
      mixer_(mixer),
      base_(base),
      unimplemented_(unimplemented),
      memory_(kGusMemorySize, 0) {
  PortHandlers handlers{
      .read8 = [this](std::uint16_t p) { return readPort(p); },
      .write8 = [this](std::uint16_t p, std::uint8_t v) { writePort(p, v); },
      .read16 = [this](std::uint16_t p) { return readPort16(p); },
      .write16 = [this](std::uint16_t p, std::uint16_t v) { writePort16(p, v); },
  };
  for (PortSpan span : kPorts)
    ports_.push_back(
        bus.claim(static_cast<std::uint16_t>(base_ + span.offset), span.count, handlers));
  origin_ = scheduler_.now();
  channel_ = mixer_.addChannel("wavetable", 2, frameRate(), this, scheduler_.now());
  updateRate();
  reset();
}

GusCard::~GusCard() {
  // The channel was given this card as its source, so it must go before the card does.
  mixer_.removeChannel(channel_);
}

std::uint64_t GusCard::framesDue(Nanos t) const {
  if (t <= origin_) return 0;
  // Frame k ends at origin + k * n / 617400 s; integer arithmetic keeps it drift-free.
  auto dt = static_cast<std::uint64_t>(t - origin_);
  // In one period, n seconds, exactly 617400 frames pass: with 14 voices that is 14 s at 44100 Hz.
  // Whole periods and the remainder are scaled apart, because dt * rate would overflow 64 bits
  // after some eight hours. The result rounds down, so a frame counts once it is complete.
  std::uint64_t period = static_cast<std::uint64_t>(activeVoices_) * kNanosPerSecond;
  constexpr auto rate = static_cast<std::uint64_t>(kVoiceFramesPerSecond);
  return dt / period * rate + dt % period * rate / period;
}

bool GusCard::anyVoiceRunning() const {
  return std::any_of(voices_.begin(), voices_.begin() + activeVoices_,
                     [](const GusVoice& v) { return v.running(); });
}

bool GusCard::outputOn() const {
  return (resetRegister_ & 3) == 3 && !(mixControl_ & 2);
}

// The first time at which framesDue reaches framesDone_ + 1: before it, every port access
// (a few dozen a frame) is told at once that there is nothing to render.
void GusCard::updateNextFrame() {
  // ceil(frames * period / rate) without overflow: whole seconds' worth of frames apart.
  std::uint64_t period = static_cast<std::uint64_t>(activeVoices_) * kNanosPerSecond;
  constexpr auto rate = static_cast<std::uint64_t>(kVoiceFramesPerSecond);
  std::uint64_t frames = framesDone_ + 1;
  std::uint64_t dt = frames / rate * period + (frames % rate * period + rate - 1) / rate;
  nextFrameAt_ = origin_ + static_cast<Nanos>(dt);
}

void GusCard::renderUpTo(Nanos t) {
  if (t < nextFrameAt_) return;
  std::uint64_t due = framesDue(t);
  bool running = resetRegister_ & 1;
  float target = outputOn() ? 1.0f : 0.0f;
  const float gateStep = gateStep_;
  const double k = couplingK_;
  while (framesDone_ < due) {
    auto n = static_cast<std::size_t>(std::min<std::uint64_t>(due - framesDone_, kChunkFrames));
    left_.resize(n);
    right_.resize(n);
    RenderGusVoices(std::span(voices_).first(static_cast<std::size_t>(activeVoices_)),
                    memory_.data(), left_, right_, running);
    frames_.resize(2 * n);
    std::size_t i = 0;
    // While the gate moves, frame by frame; once it stands, the rest at its level. Coupled
    // before the output switch, so that switching off is silence at once.
    for (; i < n && gate_ != target; ++i) {
      if (gate_ < target) gate_ = std::min(target, gate_ + gateStep);
      if (gate_ > target) gate_ = std::max(target, gate_ - gateStep);
      coupleSpan(i, i + 1, k, gate_);
    }
    coupleSpan(i, n, k, gate_);
    channel_->push(frames_);
    framesDone_ += n;
  }
  updateNextFrame();
}

// The output coupling, y[n] = k (y[n-1] + x[n] - x[n-1]) on each side, over frames [from, to)
// at a fixed gate, its state kept in registers: the two sides' chains are each a serial
// dependency, and going through memory would lengthen them.
void GusCard::coupleSpan(std::size_t from, std::size_t to, double k, float gate) {
  double inL = couplingIn_[0], outL = couplingOut_[0];
  double inR = couplingIn_[1], outR = couplingOut_[1];
  const float* l = left_.data();
  const float* r = right_.data();
  float* out = frames_.data();
  // Silence into a filter at rest stays exactly that (k * (0 + 0 - 0)): a card that plays
  // nothing skips the chain, which takes a few cycles a frame however little it does.
  auto zero = [](float v) { return v == 0.0f; };
  if (inL == 0 && outL == 0 && inR == 0 && outR == 0 && std::all_of(l + from, l + to, zero) &&
      std::all_of(r + from, r + to, zero)) {
    std::fill(out + 2 * from, out + 2 * to, 0.0f);
    return;
  }
  for (std::size_t i = from; i < to; ++i) {
    double yl = k * (outL + l[i] - inL);
    double yr = k * (outR + r[i] - inR);
    // A long silence would otherwise decay into denormals, which are slow.
    if (std::fabs(yl) < 1e-20) [[unlikely]]
      yl = 0;
    if (std::fabs(yr) < 1e-20) [[unlikely]]
      yr = 0;
    inL = l[i];
    inR = r[i];
    outL = yl;
    outR = yr;
    out[2 * i] = static_cast<float>(yl) * gate;
    out[2 * i + 1] = static_cast<float>(yr) * gate;
  }
  couplingIn_ = {inL, inR};
  couplingOut_ = {outL, outR};
}

void GusCard::setActiveVoices(int n) {
  if (n == activeVoices_) return;
  // The frames so far belong to the old rate; the new one counts from now.
  framesBefore_ += framesDone_;
  framesDone_ = 0;
  origin_ = scheduler_.now();
  activeVoices_ = n;
  channel_->setRate(frameRate());
  updateRate();
}

void GusCard::updateRate() {
  gateStep_ =
      static_cast<float>(1.0 / (frameRate() * (static_cast<double>(kGateFade) / kNanosPerSecond)));
  // y[n] = k (y[n-1] + x[n] - x[n-1]), the RC high-pass sampled at the frame rate.
  couplingK_ = 1.0 / (1.0 + 2.0 * std::numbers::pi * kCouplingCornerHz / frameRate());
  updateNextFrame();
}

void GusCard::reset() {
  renderUpTo(scheduler_.now());
  std::fill(memory_.begin(), memory_.end(), std::uint8_t{0});
  voices_ = {};
  voiceSelect_ = 0;
  registerSelect_ = 0;
  dataLow_ = 0;
  mixControl_ = 0;
  resetRegister_ = 0;
  memoryAddress_ = 0;
  dmaControl_ = timerControl_ = samplingControl_ = 0;
  outputSwitchedOnAt_.reset();
  voicesProgrammedAt_.reset();
  setActiveVoices(kPowerOnVoices);
  framesBefore_ = 0;
}

void GusCard::stopAll() {
  for (GusVoice& v : voices_) {
    // The control bytes are replaced whole, so other bits they held are dropped; position, volume
    // and frequency stay.
    v.control = gusctl::kStopped | gusctl::kStop;
    v.volumeControl = gusctl::kStopped | gusctl::kStop;
  }
  dmaControl_ = timerControl_ = samplingControl_ = 0;
}

// Looks at all voices, active or not, and leaves the pending flags set; only takeIrqSource clears
// them on a read.
std::uint8_t GusCard::irqStatus() const {
  std::uint8_t status = 0;
  for (const GusVoice& v : voices_) {
    if (v.control & gusctl::kIrqPending) status |= 0x20;
    if (v.volumeControl & gusctl::kIrqPending) status |= 0x40;
  }
  return status;
}

// Register 8Fh: the lowest voice with an interrupt pending (bits 0-4), bit 7 clear for a
// wave interrupt, bit 6 clear for a volume one. Reading takes the interrupt.
std::uint8_t GusCard::takeIrqSource() {
  for (int n = 0; n < kVoices; ++n) {
    GusVoice& v = voices_[n];
    bool wave = v.control & gusctl::kIrqPending;
    bool volume = v.volumeControl & gusctl::kIrqPending;
    if (!wave && !volume) continue;
    v.control &= static_cast<std::uint8_t>(~gusctl::kIrqPending);
    v.volumeControl &= static_cast<std::uint8_t>(~gusctl::kIrqPending);
    // Voice 5 with only a wave interrupt gives 65h, with both kinds 25h. Both flags are cleared
    // together, so one read reports both.
    return static_cast<std::uint8_t>(0x20 | n | (wave ? 0 : 0x80) | (volume ? 0 : 0x40));
  }
  // Bits 7 and 6 both set mean that nothing is pending; the voice number then has no meaning.
  return 0xE0;
}

std::uint16_t GusCard::readRegister(std::uint8_t reg) {
  const GusVoice& v = voices_[voiceSelect_ & 31];
  switch (reg) {
    case 0x80:
      return v.control;
    case 0x81:
      return v.frequency;
    case 0x82:
      return static_cast<std::uint16_t>(v.start >> 16);
    case 0x83:
      return static_cast<std::uint16_t>(v.start);
    case 0x84:
      return static_cast<std::uint16_t>(v.end >> 16);
    case 0x85:
      return static_cast<std::uint16_t>(v.end);
    case 0x86:
      return v.rampRate;
    case 0x87:
      return v.rampStart;
    case 0x88:
      return v.rampEnd;
    case 0x89:
      // The volume is held as 12 bits and read back left-aligned: ABCh reads as ABC0h.
      return static_cast<std::uint16_t>(v.volume << 4);
    case 0x8A:
      return static_cast<std::uint16_t>(v.position >> 16);
    case 0x8B:
      return static_cast<std::uint16_t>(v.position);
    case 0x8C:
      return v.pan;
    case 0x8D:
      return v.volumeControl;
    case 0x8E:
      // With 14 voices this reads CDh; written back, it selects 14 again, as the top bits are
      // masked off.
      return static_cast<std::uint16_t>(0xC0 | (activeVoices_ - 1));
    case 0x8F:
      return takeIrqSource();
    case 0x41:
      return dmaControl_ & 0xBF;  // reading takes a DMA interrupt; none happen
    case 0x43:
      return static_cast<std::uint16_t>(memoryAddress_);
    case 0x44:
      return static_cast<std::uint16_t>(memoryAddress_ >> 16);
    case 0x45:
      return timerControl_;
    case 0x49:
      return samplingControl_ & 0xBF;
    case 0x4C:
      return resetRegister_;
    default:
      unimplemented_.record(UnimplementedKind::kWavetableRegister,
                            UnimplementedAccesses::Hex(reg) + " read");
      return 0;
  }
}

void GusCard::writeVoiceRegister(GusVoice& v, std::uint8_t reg, std::uint16_t value) {
  auto byte = static_cast<std::uint8_t>(value);
  switch (reg) {
    case 0x00:
      // Bit 7, the pending flag, cannot be set by a write. It survives only if the new value keeps
      // the interrupt enabled; otherwise it is withdrawn.
      v.control = static_cast<std::uint8_t>((byte & 0x7F) |
                                            ((byte & gusctl::kIrqEnable) ? v.control & 0x80 : 0));
      break;
    case 0x01:
      v.frequency = value;
      break;
    case 0x02:
      SetHigh(v.start, value);
      break;
    case 0x03:
      SetLow(v.start, value);
      break;
    case 0x04:
      SetHigh(v.end, value);
      break;
    case 0x05:
      SetLow(v.end, value);
      break;
    case 0x06:
      v.rampRate = byte;
      break;
    case 0x07:
      v.rampStart = byte;
      break;
    case 0x08:
      v.rampEnd = byte;
      break;
    case 0x09:
      v.volume = static_cast<std::uint16_t>(value >> 4);
      break;
    case 0x0A:
      SetHigh(v.position, value);
      break;
    case 0x0B:
      SetLow(v.position, value);
      break;
    case 0x0C:
      v.pan = byte & 15;
      break;
    case 0x0D:
      v.volumeControl = static_cast<std::uint8_t>(
          (byte & 0x7F) | ((byte & gusctl::kIrqEnable) ? v.volumeControl & 0x80 : 0));
      v.rampCounter = 0;
      break;
    default:
      break;
  }
}

void GusCard::writeRegister(std::uint8_t reg, std::uint16_t value) {
  auto byte = static_cast<std::uint8_t>(value);
  if (reg < 0x0E) {
    voicesProgrammedAt_ = scheduler_.now();
    writeVoiceRegister(voices_[voiceSelect_ & 31], reg, value);
    return;
  }
  switch (reg) {
    case 0x0E:
      setActiveVoices((byte & 0x1F) + 1);
      break;
    case 0x41:
      dmaControl_ = byte;
      break;
    case 0x43:
      memoryAddress_ = (memoryAddress_ & 0xF0000) | value;
      break;
    case 0x44:
      memoryAddress_ = (memoryAddress_ & 0xFFFF) | (std::uint32_t{byte & 0x0Fu} << 16);
      break;
    case 0x45:
      timerControl_ = byte;
      break;
    case 0x49:
      samplingControl_ = byte;
      break;
    case 0x4C:
      resetRegister_ = byte & 7;
      if (!(byte & 1)) stopAll();
      break;
    default:
      unimplemented_.record(UnimplementedKind::kWavetableRegister,
                            UnimplementedAccesses::Hex(reg) + " write");
      break;
  }
}

std::uint8_t GusCard::readPort(std::uint16_t port) {
  // Rendering moves the voices, so registers such as the position must be brought up to now before
  // they are read.
  renderUpTo(scheduler_.now());
  switch (port - base_) {
    case 0x006:
      return irqStatus();
    case 0x102:
      return voiceSelect_;
    case 0x103:
      return registerSelect_;
    case 0x104:
      return static_cast<std::uint8_t>(readRegister(registerSelect_));
    case 0x105: {
      std::uint16_t v = readRegister(registerSelect_);
      return static_cast<std::uint8_t>(IsByteRegister(registerSelect_) ? v : v >> 8);
    }
    case 0x107:
      // The address does not advance by itself; a program sets it for each new byte.
      return memory_[memoryAddress_];
    default:
      return 0xFF;
  }
}

void GusCard::writePort(std::uint16_t port, std::uint8_t value) {
  renderUpTo(scheduler_.now());
  switch (port - base_) {
    case 0x000:
      mixControl_ = value;
      if (value & 2) {
        outputSwitchedOnAt_.reset();
      } else {
        outputSwitchedOnAt_ = scheduler_.now();
      }
      break;
    case 0x102:
      voiceSelect_ = value & 31;
      break;
    case 0x103:
      registerSelect_ = value;
      break;
    case 0x104:
      dataLow_ = value;
      break;
    case 0x105:
      writeRegister(registerSelect_, IsByteRegister(registerSelect_)
                                         ? value
                                         : static_cast<std::uint16_t>(value << 8 | dataLow_));
      break;
    case 0x107:
      memory_[memoryAddress_] = value;
      break;
    default:
      break;
  }
}

std::uint16_t GusCard::readPort16(std::uint16_t port) {
  if (port - base_ != 0x104) {
    std::uint8_t lo = readPort(port);
    return static_cast<std::uint16_t>(lo | readPort(static_cast<std::uint16_t>(port + 1)) << 8);
  }
  renderUpTo(scheduler_.now());
  // Read just once, because reading 8Fh takes an interrupt and a second read would report the next
  // one.
  std::uint16_t v = readRegister(registerSelect_);
  return IsByteRegister(registerSelect_) ? static_cast<std::uint16_t>(v << 8) : v;
}

void GusCard::writePort16(std::uint16_t port, std::uint16_t value) {
  if (port - base_ != 0x104) {
    // Low byte first, since the order matters: the word 0A05h at B+102h selects voice 5, then
    // register 0Ah.
    writePort(port, static_cast<std::uint8_t>(value));
    writePort(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
    return;
  }
  renderUpTo(scheduler_.now());
  // A word at B+104h: the high byte lands on B+105h, where byte registers take their value.
  writeRegister(registerSelect_,
                IsByteRegister(registerSelect_) ? static_cast<std::uint16_t>(value >> 8) : value);
}

}  // namespace pc
