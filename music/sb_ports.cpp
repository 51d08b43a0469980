/*
 * Drives the DSP by polling its ports, every wait bounded by a count; StartTransfer sends its
 * command through Write.
 */
#include "music/sb_ports.h"

#include "runtime/cpu.h"

namespace sb_ports {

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
  // The values read are unused; the reads only pass time with reset held high.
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
  // The length follows as count minus one, low byte first: FFFFh for 65536.
  Write(base, 0xFF);
  Write(base, 0xFF);
}

}  // namespace sb_ports
