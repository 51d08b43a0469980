// A program that makes sound: it switches on the speaker of the DMA card at 220h (DSP command
// D1h), then waits for a key; a digit key is its exit code.
#include "host/main.h"
#include "runtime/cpu.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"

namespace {

constexpr std::uint16_t kDspCommand = 0x22C;  // read: bit 7 set while busy
constexpr std::uint8_t kSpeakerOn = 0xD1;

void Body() {
  while (rt::InPort(kDspCommand) & 0x80) {
  }
  rt::OutPort(kDspCommand, kSpeakerOn);
  char c = rt::ReadKey();
  if (c >= '0' && c <= '9') rt::Halt(c - '0');
}

const rt::ProgramInfo kProgram{
    .name = "SOUNDPROG",
    .summary = "Switches the DMA card's speaker on and waits for a key",
    .usage = "",
    .units = {},
    .body = Body,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram);
}
