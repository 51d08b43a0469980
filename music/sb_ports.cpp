#include "music/sb_ports.h"

#include "music/sb.h"
#include "runtime/cpu.h"

namespace sb_dsp {

namespace {
constexpr int kResetReads = 4;
constexpr int kAnswerPolls = 100;
constexpr int kWritePolls = 65536;
constexpr std::uint8_t kAnswer = 0xAA;
constexpr std::uint8_t kBusy = 0x80;
constexpr std::uint8_t kDataReady = 0x80;
}  // namespace

bool Reset(std::uint16_t base) {
  rt::OutPort(base + kReset, 1);
  for (int i = 0; i < kResetReads; ++i) rt::InPort(base + kReset);
  rt::OutPort(base + kReset, 0);
  for (int i = 0; i < kAnswerPolls; ++i) {
    if ((rt::InPort(base + kReadStatus) & kDataReady) == 0) continue;
    if (rt::InPort(base + kReadData) == kAnswer) return true;
  }
  return false;
}

void Write(std::uint16_t base, std::uint8_t value) {
  for (int i = 0; i < kWritePolls && (rt::InPort(base + kWrite) & kBusy); ++i) {
  }
  rt::OutPort(base + kWrite, value);
}

void StartTransfer(std::uint16_t base) {
  Write(base, kDmaOutput8);
  Write(base, 0xFF);
  Write(base, 0xFF);
}

}  // namespace sb_dsp

namespace {

using namespace sb_dsp;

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
