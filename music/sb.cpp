#include "music/sb.h"

#include <algorithm>
#include <cstring>

#include "music/sb_ports.h"
#include "runtime/cpu.h"
#include "runtime/session.h"
#include "timer/clock.h"

using namespace sb_ports;

std::array<std::array<std::int8_t, 256>, 65> VolumeTable{};
std::array<std::uint16_t, 857> StepTable{};
std::array<std::uint8_t, 4096> TickBuffer{};
std::array<std::int16_t, 4096> MixSums{};

namespace {

constexpr std::uint16_t kDmaAreaBytes = 4096;
constexpr std::uint32_t kPageBytes = 0x10000;
constexpr std::uint8_t kSilence = 0x80;
constexpr std::uint8_t kMaskChannel1 = 0x05;
constexpr std::uint8_t kUnmaskChannel1 = 0x01;
constexpr std::uint8_t kAutoInitReadChannel1 = 0x59;
constexpr std::uint16_t kLastByte = sb::kDmaBufferBytes - 1;

std::uint16_t g_port = 0;
std::uint16_t g_irq = 0;
std::uint16_t g_slot = 0;
rt::InterruptHandler g_oldVector;
std::uint16_t g_half = 0;
std::uint8_t* g_buffer = nullptr;
std::uint16_t g_tickRead = 0;
std::uint16_t g_tickLeft = 0;
bool g_playing = false;

// The DMA area of the current session, taken once per session below the heap.
std::uint8_t* DmaArea() {
  static const char kOwner = 0;
  return rt::Session::Current().staticArea(&kOwner, kDmaAreaBytes, 16);
}

// The buffer at the start of the area, or at the 64 KiB boundary when it would cross one.
std::uint8_t* PlaceBuffer(std::uint8_t* area) {
  std::uint32_t linear = rt::LinearOf(area);
  std::uint32_t toBoundary = kPageBytes - (linear % kPageBytes);
  return toBoundary < sb::kDmaBufferBytes ? area + toBoundary : area;
}

std::uint8_t IrqBit(std::uint16_t irq) {
  return static_cast<std::uint8_t>(1u << (irq & 7));
}

std::uint8_t Byte(std::uint32_t value, int shift) {
  return static_cast<std::uint8_t>(value >> shift);
}

void ProgramDma(std::uint32_t address) {
  rt::OutPort(kDmaSingleMask, kMaskChannel1);
  rt::OutPort(kDmaClearFlipFlop, 0);
  rt::OutPort(kDmaAddress1, Byte(address, 0));
  rt::OutPort(kDmaAddress1, Byte(address, 8));
  rt::OutPort(kDmaPage1, Byte(address, 16) & 0x0F);
  rt::OutPort(kDmaCount1, Byte(kLastByte, 0));
  rt::OutPort(kDmaCount1, Byte(kLastByte, 8));
  rt::OutPort(kDmaMode, kAutoInitReadChannel1);
  rt::OutPort(kDmaSingleMask, kUnmaskChannel1);
}

// After each 65536 bytes: chain the next transfer.
void CardInterrupt(rt::Registers&) {
  rt::InPort(g_port + kReadStatus);
  StartTransfer(g_port);
  rt::OutPort(kPicCommand, kEndOfInterrupt);
}

// Mixes a tick and runs the sequencer on its boundary.
void MixTick() {
  std::uint16_t n = sb::SamplesPerTick;
  std::fill_n(MixSums.begin(), n, std::int16_t{kSilence});
  for (int ch = 0; ch < PlayingModule.Channels; ++ch) MixChannel(SbChannels[ch], n);
  // Six or eight loud channels go past the byte's range: held at its ends, not wrapped round to
  // the opposite extreme. Four channels (80h - 4 x 32 to 80h + 4 x 31) never reach them.
  std::transform(MixSums.begin(), MixSums.begin() + n, TickBuffer.begin(), [](std::int16_t sum) {
    return static_cast<std::uint8_t>(std::clamp<int>(sum, 0, 255));
  });
  SbTick();
  g_tickRead = 0;
  g_tickLeft = n;
}

}  // namespace

void BuildVolumeTable() {
  for (int v = 0; v <= 64; ++v)
    for (int s = 0; s < 256; ++s) {
      int sample = s < 128 ? s : s - 256;
      // An arithmetic shift: the high byte of the 16-bit product, rounding down.
      VolumeTable[v][s] = static_cast<std::int8_t>((sample * v) >> 8);
    }
}

void BuildStepTable() {
  constexpr std::uint32_t kStep428 = ((std::uint32_t{BaseRate} * 428) / MixRate) * 256;
  StepTable[0] = static_cast<std::uint16_t>(kStep428);
  for (std::uint32_t p = 1; p < StepTable.size(); ++p)
    StepTable[p] = static_cast<std::uint16_t>(kStep428 / p);
}

void MixChannel(SbChannel& c, std::uint16_t Count) {
  if (!c.sample || c.length == 0 || Count == 0) return;
  const std::int8_t* volume = VolumeTable[std::min<int>(c.volume, 64)].data();
  const std::uint8_t* data = c.sample;
  // The position in 24.8 fixed point: adding the 8.8 step carries the fraction into the whole
  // bytes, as the byte-wise addition does.
  std::uint32_t p = std::uint32_t{c.position} << 8 | c.fraction;
  const std::uint32_t step = c.step;
  std::int16_t* out = MixSums.data();
  // How many of the next `left` samples can be read before the position reaches `end`.
  auto before = [&p, step](std::uint32_t end, std::uint32_t left) {
    std::uint32_t at = end << 8;
    if (p >= at) return std::uint32_t{0};
    if (step == 0) return left;
    return std::min(left, (at - p + step - 1) / step);
  };
  auto mix = [&](std::uint32_t from, std::uint32_t n) {
    for (std::uint32_t i = from; i < from + n; ++i) {
      out[i] = static_cast<std::int16_t>(out[i] + volume[data[p >> 8]]);
      p += step;
    }
  };

  std::uint32_t loopStart = c.repeatStart;
  std::uint32_t loopEnd = std::min<std::uint32_t>(loopStart + c.repeatLength, c.length);
  bool loops = c.repeatLength > 2 && loopStart + 2 < loopEnd;
  if (!loops) {
    std::uint32_t limit = c.length;
    mix(0, before(limit, Count));
    p = std::min(p >> 8, limit) << 8 | (p & 0xFF);
  } else {
    std::uint32_t loopLength = loopEnd - loopStart;
    // A position far past the loop (a sample changed under a playing channel, a loop cut to
    // the sample's end) is folded into the loop so that every read stays in the sample.
    auto fold = [&] {
      std::uint32_t pos = p >> 8;
      if (pos >= loopEnd) p = (loopStart + (pos - loopEnd) % loopLength) << 8 | (p & 0xFF);
    };
    for (std::uint32_t i = 0; i < Count;) {
      fold();
      std::uint32_t n = before(loopEnd, Count - i);
      mix(i, n);
      i += n;
    }
    fold();
  }
  c.position = static_cast<std::uint16_t>(p >> 8);
  c.fraction = static_cast<std::uint8_t>(p);
}

void FillOutput(std::uint8_t* Dest, std::uint16_t Count) {
  while (Count > 0) {
    if (g_tickLeft == 0) MixTick();
    std::uint16_t n = std::min(g_tickLeft, Count);
    std::memcpy(Dest, TickBuffer.data() + g_tickRead, n);
    Dest += n;
    Count = static_cast<std::uint16_t>(Count - n);
    g_tickRead = static_cast<std::uint16_t>(g_tickRead + n);
    g_tickLeft = static_cast<std::uint16_t>(g_tickLeft - n);
  }
}

void SbPoll() {
  std::uint16_t count = rt::InPort(kDmaCount1);
  count = static_cast<std::uint16_t>(count | (rt::InPort(kDmaCount1) << 8));
  // The count runs down from 2047: 400h or more while the first half is being read.
  if (g_half == 0 && count < sb::kHalfBytes) {
    FillOutput(g_buffer, sb::kHalfBytes);
    g_half = 1;
  } else if (g_half == 1 && count >= sb::kHalfBytes) {
    FillOutput(g_buffer + sb::kHalfBytes, sb::kHalfBytes);
    g_half = 0;
  }
}

void SbStart(std::uint16_t Port, std::uint16_t Irq) {
  g_port = Port;
  g_irq = Irq;
  SbSequencerStart();
  g_tickRead = g_tickLeft = 0;
  BuildStepTable();
  BuildVolumeTable();

  rt::Cli();
  std::uint8_t savedMask = rt::InPort(kPicMask);
  rt::OutPort(kPicMask, 0xFF);
  g_half = 0;
  g_buffer = PlaceBuffer(DmaArea());
  ProgramDma(rt::LinearOf(g_buffer));
  std::memset(g_buffer, kSilence, sb::kDmaBufferBytes);
  std::uint8_t vector = static_cast<std::uint8_t>(8 + Irq);
  g_oldVector = rt::GetIntVec(vector);
  rt::SetIntVec(vector, CardInterrupt);
  g_slot = AddClockRoutine(sb::kPollRate, SbPoll);
  if (Reset(Port)) {
    Write(Port, kSpeakerOn);
    Write(Port, kTimeConstant);
    Write(Port, static_cast<std::uint8_t>(256 - 1000000 / MixRate));
    StartTransfer(Port);
  }
  rt::OutPort(kPicMask, savedMask & ~IrqBit(Irq));
  g_playing = true;
  rt::Sti();
}

void SbStop() {
  if (!g_playing) return;
  rt::Cli();
  std::uint8_t savedMask = rt::InPort(kPicMask);
  rt::OutPort(kPicMask, 0xFF);
  rt::SetIntVec(static_cast<std::uint8_t>(8 + g_irq), std::move(g_oldVector));
  g_oldVector = nullptr;
  RemoveClockRoutine(g_slot);
  g_slot = 0;
  Write(g_port, kHaltDma);
  Write(g_port, kSpeakerOff);
  rt::OutPort(kPicMask, savedMask | IrqBit(g_irq));
  g_playing = false;
  rt::Sti();
}

namespace {

constexpr std::uint16_t kFirstPort = 0x210;
constexpr std::uint16_t kLastPort = 0x280;
constexpr std::uint8_t kProbeLines[] = {2, 3, 5, 7};
constexpr std::uint8_t kProbeLinesOpen = 0x53;  // mask with lines 2, 3, 5 and 7 clear
constexpr int kProbePolls = 65536;

volatile std::uint16_t g_probedLine = 0;

}  // namespace

bool SbDetect(std::uint16_t& Port, std::uint16_t& Irq) {
  std::uint16_t base = kFirstPort;
  while (!Reset(base)) {
    base = static_cast<std::uint16_t>(base + 0x10);
    if (base > kLastPort) return false;
  }

  rt::Cli();
  std::uint8_t savedMask = rt::InPort(kPicMask);
  rt::OutPort(kPicMask, 0xFF);
  rt::InterruptHandler saved[4];
  for (int i = 0; i < 4; ++i) {
    std::uint8_t line = kProbeLines[i];
    saved[i] = rt::GetIntVec(static_cast<std::uint8_t>(8 + line));
    rt::SetIntVec(static_cast<std::uint8_t>(8 + line), [line, base](rt::Registers&) {
      g_probedLine = line;
      rt::InPort(base + kReadStatus);
      rt::OutPort(kPicCommand, kEndOfInterrupt);
    });
  }
  rt::OutPort(kPicMask, savedMask & kProbeLinesOpen);
  rt::Sti();

  g_probedLine = 0;
  Write(base, kRaiseInterrupt);
  for (int i = 0; i < kProbePolls && g_probedLine == 0; ++i) rt::CpuWork(pc::kMemoryPollCost);

  rt::OutPort(kPicMask, savedMask);
  rt::Cli();
  for (int i = 0; i < 4; ++i)
    rt::SetIntVec(static_cast<std::uint8_t>(8 + kProbeLines[i]), std::move(saved[i]));
  rt::Sti();

  if (g_probedLine == 0) return false;
  Port = base;
  Irq = g_probedLine;
  return true;
}

namespace sb {
std::uint16_t ClockSlot() {
  return g_slot;
}
std::uint8_t* DmaBuffer() {
  return g_buffer;
}
std::uint16_t TickBytesLeft() {
  return g_tickLeft;
}
bool Playing() {
  return g_playing;
}
}  // namespace sb
