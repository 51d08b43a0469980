// What the emulation does not model is recorded under its kind, counted each time and kept once;
// the places a sound card could be but is not are open bus, which card detection probes.
#include "pc/core/unimplemented_accesses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

using Kind = pc::UnimplementedKind;

void Call(pc::Machine& m, std::uint8_t vector, std::uint16_t ax, std::uint16_t bx = 0) {
  pc::Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  m.interrupt(vector, regs);
}

TEST(UnimplementedAccesses, EachIsRecordedUnderItsKindAndKeptOnce) {
  struct Case {
    const char* name;
    std::function<void(pc::Machine&)> access;  // exactly one unimplemented access
    Kind kind;
    std::string text;
  } cases[] = {
      {"unclaimed port read", [](pc::Machine& m) { m.in(0x201); }, Kind::kPort, "port 0x201 read"},
      {"unclaimed port write", [](pc::Machine& m) { m.out(0x378, 0); }, Kind::kPort,
       "port 0x378 write"},
      {"DSP command", [](pc::Machine& m) { m.out(0x22C, 0xE3); }, Kind::kDspCommand,
       "DSP command 0xE3"},
      {"wavetable register write",
       [](pc::Machine& m) {
         m.out(0x343, 0x42);
         m.out(0x345, 0);
       },
       Kind::kWavetableRegister, "wavetable register 0x42 write"},
      {"wavetable register read",
       [](pc::Machine& m) {
         m.out(0x343, 0x0F);
         m.in(0x345);
       },
       Kind::kWavetableRegister, "wavetable register 0x0F read"},
      {"CRTC index write",
       [](pc::Machine& m) {
         m.out(0x3D4, 0x30);
         m.out(0x3D5, 1);
       },
       Kind::kVgaRegister, "VGA register CRTC 0x30 write"},
      {"sequencer index read",
       [](pc::Machine& m) {
         m.out(0x3C4, 0x09);
         m.in(0x3C5);
       },
       Kind::kVgaRegister, "VGA register sequencer 0x09 read"},
      {"attribute index write",
       [](pc::Machine& m) {
         m.in(0x3DA);
         m.out(0x3C0, 0x35);
         m.out(0x3C0, 0);
       },
       Kind::kVgaRegister, "VGA register attribute 0x15 write"},
      {"int 21h", [](pc::Machine& m) { Call(m, 0x21, 0x3900); }, Kind::kDosFunction,
       "int 21h function AH=0x39"},
      {"int 10h", [](pc::Machine& m) { Call(m, 0x10, 0x1003); }, Kind::kVideoBiosFunction,
       "int 10h function AH=0x10"},
      {"int 10h subfunction", [](pc::Machine& m) { Call(m, 0x10, 0x1102); },
       Kind::kVideoBiosFunction, "int 10h function AX=0x1102"},
      {"int 10h font", [](pc::Machine& m) { Call(m, 0x10, 0x1130, 0x0500); },
       Kind::kVideoBiosFunction, "int 10h function AX=0x1130 BH=0x05"},
      {"int 33h", [](pc::Machine& m) { Call(m, 0x33, 0x0010); }, Kind::kMouseFunction,
       "int 33h function AX=0x0010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine m;
    int said = 0;
    m.unimplemented().setSink([&](const pc::UnimplementedAccesses::Access&) { ++said; });
    c.access(m);
    c.access(m);
    const pc::UnimplementedAccesses& record = m.unimplemented();
    EXPECT_EQ(record.count(c.kind), 2u);
    EXPECT_EQ(record.total(), 2u);
    ASSERT_EQ(record.firsts().size(), 1u);
    EXPECT_EQ(record.firsts()[0].kind, c.kind);
    EXPECT_EQ(record.firsts()[0].text(), c.text);
    EXPECT_EQ(said, 1);
    m.reset();
    EXPECT_EQ(m.unimplemented().total(), 0u);
    EXPECT_TRUE(m.unimplemented().firsts().empty());
  }
}

// A VGA BIOS has no functions past 1Ch: a real one returns from AX=CB00h untouched, as ours does.
TEST(UnimplementedAccesses, NoVgaBiosFunctionIsNotMissing) {
  pc::Machine m;
  Call(m, 0x10, 0xCB00);
  EXPECT_EQ(m.unimplemented().total(), 0u);
}

std::uint16_t At(unsigned base, unsigned offset) {
  return static_cast<std::uint16_t>(base + offset);
}

// Card detection: every place either card can be set to reads FFh and takes writes unrecorded
// when no card is there; the ports around them that no card has are not open bus.
TEST(UnimplementedAccesses, AbsentCardPlacesAreOpenBusNotUnimplemented) {
  struct Case {
    const char* name;
    pc::SoundConfig sound;
  } configs[] = {
      {"no card", {.wavetablePort = {}, .dmaCard = {}}},
      {"wavetable card at 260h only", {.wavetablePort = 0x260, .dmaCard = {}}},
      {"DMA card at 280h only", {.wavetablePort = {}, .dmaCard = {{0x280, 5}}}},
  };
  for (const Case& c : configs) {
    SCOPED_TRACE(c.name);
    pc::Machine m(pc::MachineConfig{.sound = c.sound});
    for (unsigned b = pc::kDmaCardPorts.first; b <= pc::kDmaCardPorts.last;
         b += pc::kCardPortStep) {
      if (c.sound.dmaCard && c.sound.dmaCard->port == b) continue;
      m.out(At(b, 6), 1);
      m.out(At(b, 6), 0);
      m.in(At(b, 0x0E));
      m.in(At(b, 0x0A));
      m.out(At(b, 0x0C), 0xE1);
    }
    for (unsigned b = pc::kWavetablePorts.first; b <= pc::kWavetablePorts.last;
         b += pc::kCardPortStep) {
      if (c.sound.wavetablePort == b) continue;
      m.out(At(b, 0x103), 0x4C);
      m.out(At(b, 0x105), 0);
      m.in(At(b, 0x105));
      m.in(At(b, 6));
      m.out(At(b, 0), 3);
    }
    EXPECT_EQ(m.unimplemented().total(), 0u)
        << (m.unimplemented().firsts().empty() ? "" : m.unimplemented().firsts()[0].text());
    // Not a place of either card's: the DMA card's mixer (B+4), which is not modelled.
    m.in(0x224);
    EXPECT_EQ(m.unimplemented().count(Kind::kPort), 1u);
  }
}

}  // namespace
