// A program that strays outside the emulated PC, twice the same way: it reads port 201h, which
// no device of the machine knows, and sends the DSP command E3h, which the DSP model lacks.
#include "host/main.h"
#include "runtime/cpu.h"

namespace {

constexpr std::uint16_t kUnknownPort = 0x201;
constexpr std::uint16_t kDspCommand = 0x22C;  // the DMA card at its default 220h
constexpr std::uint8_t kUnknownCommand = 0xE3;

void Body() {
  for (int i = 0; i < 2; ++i) {
    rt::InPort(kUnknownPort);
    rt::OutPort(kDspCommand, kUnknownCommand);
  }
}

const rt::ProgramInfo kProgram{
    .name = "STRAYPROG",
    .summary = "Reads port 201h and sends DSP command E3h, twice each",
    .usage = "",
    .units = {},
    .body = Body,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram);
}
