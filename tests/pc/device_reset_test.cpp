// Every device's reset() brings it back to power-on: a device dirtied through its ports or
// services and then reset looks the same as one built fresh at that moment, and keeps looking
// the same as time goes on.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_cpu.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/bios_timer.h"
#include "pc/bios/dos.h"
#include "pc/bios/mouse_driver.h"
#include "pc/core/cpu.h"
#include "pc/core/dma_controller.h"
#include "pc/core/far_procedures.h"
#include "pc/core/memory.h"
#include "pc/core/pic.h"
#include "pc/core/pit.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"
#include "pc/sound/audio_mixer.h"
#include "pc/sound/gus_card.h"
#include "pc/sound/sb_dsp.h"
#include "pc/video/vga.h"
#include "pc/video/video_bios.h"

namespace {

using pc::Nanos;
// Dirt is made from time 0, so a device runs on in its dirty state for most of these 10 ms. The
// fresh device is built at this same time, which lets the looks be compared as plain text.
constexpr Nanos kResetAt = 10 * pc::kNanosPerMilli;
// The timer and DSP looks run the clock on by this much, so that an event a reset left scheduled
// still shows up.
constexpr Nanos kLookLater = 7 * pc::kNanosPerMilli;

using pctest::FakeCpu;

// The core pieces a device is built from, and one slot for each kind of device.
struct Rig : pctest::TimedBus {
  // Members are destroyed in reverse order, so the devices below go before the memory, mixer and
  // CPU they were built on.
  pc::Memory memory;
  pc::AudioMixer mixer;
  FakeCpu cpu;
  pc::FarProcedures farProcedures;
  // Indexed by line number; line() appends to it and raisedSince() reads it.
  std::array<std::vector<Nanos>, 16> raised;

  // Null until a case's build fills it. The order matters here too: dma outlives sb, vga outlives
  // videoBios, and biosTimer outlives dos.
  std::unique_ptr<pc::Pic> pic;
  std::unique_ptr<pc::Pit> pit;
  std::unique_ptr<pc::DmaController> dma;
  std::unique_ptr<pc::SbDsp> sb;
  std::unique_ptr<pc::GusCard> gus;
  std::unique_ptr<pc::Vga> vga;
  std::unique_ptr<pc::VideoBios> videoBios;
  std::unique_ptr<pc::BiosTimer> biosTimer;
  std::unique_ptr<pc::BiosKeyboard> keyboard;
  std::unique_ptr<pc::Dos> dos;
  std::unique_ptr<pc::MouseDriver> mouse;

  // Records the time instead of going to a Pic, so a raised line runs no handler by itself. The
  // callback keeps `this`, so a Rig must stay where it was made.
  pc::InterruptLine line(int n) {
    return pc::InterruptLine(n, [this](int l) { raised[l].push_back(clock.now()); });
  }
  // Returns the registers as the handler left them. Segment registers keep their defaults, so a
  // call that needs DS has to fill in its own Registers.
  pc::Registers call(std::uint8_t vector, std::uint16_t ax, std::uint16_t bx = 0,
                     std::uint16_t cx = 0, std::uint16_t dx = 0) {
    pc::Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    cpu.interrupt(vector, regs);
    return regs;
  }
  // The times lines were raised from `since` on, relative to it.
  std::string raisedSince(Nanos since) const {
    std::string s;
    for (int l = 0; l < 16; ++l)
      for (Nanos t : raised[l])
        if (t >= since) s += " irq" + std::to_string(l) + "@" + std::to_string(t - since);
    return s;
  }
};

// The trailing space keeps neighbouring values apart: 1, 23 and 12, 3 would otherwise read alike.
// Values wider than 32 bits are cut, and the longest text, eight digits and a space, fits the
// buffer.
std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X ", v);
  return text;
}

std::string Regs(const pc::Registers& r) {
  return Hex(r.ax) + Hex(r.bx) + Hex(r.cx) + Hex(r.dx) + (r.carry ? "C " : "nc ") +
         (r.zero ? "Z " : "nz ");
}

// Masks channel 1 while it is set up, and clears the flip-flop so that the next byte counts as a
// low one. Address 4000h in page 2 is 24000h. The controller takes the count less one: 300 bytes
// gives 012Bh, sent as 2Bh, then 01h. Mode 59h is single transfers from memory, starting over at
// the end.
void ProgramDmaChannel1(Rig& r, std::uint16_t bytes) {
  r.out(0x0A, 0x05);
  r.out(0x0C, 0);
  r.out(0x02, 0x00);
  r.out(0x02, 0x40);
  r.out(0x83, 0x02);
  r.out(0x03, static_cast<std::uint8_t>(bytes - 1));
  r.out(0x03, static_cast<std::uint8_t>((bytes - 1) >> 8));
  r.out(0x0B, 0x59);
  r.out(0x0A, 0x01);
}

// The folder is made on the first call and shared by every rig in the process, so all of them open
// the same file.
std::filesystem::path DosFolder() {
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() /
        ("device_reset_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(path);
    // The temporary stream closes at the end of this statement, so the bytes are written before a
    // test can open the file.
    std::ofstream(path / "DATA.BIN") << "some bytes";
    return path;
  }();
  return folder;
}

// One device's steps, each given a Rig. build also makes the devices this one depends on, and look
// returns text, so that two rigs compare as strings and a mismatch can be read in the failure
// message.
struct ResetCase {
  const char* name;
  std::function<void(Rig&)> build;
  std::function<void(Rig&)> dirty;
  std::function<void(Rig&)> reset;
  // What a program could see of the device (it may act on it, the same way on both sides).
  std::function<std::string(Rig&)> look;
};

// Built on first use, because the suite's instantiation below asks for its size while tests are
// being registered. Tests hold references into it, so it must not change afterwards.
const std::vector<ResetCase>& Cases() {
  static const std::vector<ResetCase> cases = {
      {"Pic", [](Rig& r) { r.pic = std::make_unique<pc::Pic>(r.ports, r.clock); },
       [](Rig& r) {
         // Both masks are opened first, since a masked line is not deliverable. Acknowledging one
         // of the two requests leaves one in service and the other waiting, so the look covers
         // both states.
         r.out(0x21, 0x00);
         r.out(0xA1, 0x00);
         r.pic->request(3);
         r.pic->request(10);
         r.pic->acknowledge(r.pic->deliverable());
       },
       [](Rig& r) { r.pic->reset(); },
       [](Rig& r) {
         return Hex(r.in(0x21)) + Hex(r.in(0xA1)) + Hex(r.pic->requested()) +
                Hex(r.pic->inService()) + Hex(r.pic->slaveInService()) +
                std::to_string(r.pic->deliverable());
       }},
      {"Pit", [](Rig& r) { r.pit = std::make_unique<pc::Pit>(r.ports, r.clock, r.line(0)); },
       [](Rig& r) {
         r.out(0x43, 0x34);
         r.out(0x40, 0x00);
         r.out(0x40, 0x10);
         r.out(0x43, 0x00);  // a latch left unread
       },
       [](Rig& r) { r.pit->reset(); },
       [](Rig& r) {
         Nanos from = r.clock.now();
         std::string s = Hex(r.pit->divisor()) + Hex(r.pit->mode()) +
                         Hex(static_cast<std::uint32_t>(r.pit->interruptsRaised()));
         // A latch that survived the reset would answer here with its old count instead of the
         // running one.
         s += Hex(r.in(0x40));
         r.clock.runUntil(from + kLookLater);
         return s + Hex(r.pit->currentCount()) + r.raisedSince(from);
       }},
      {"DmaController",
       [](Rig& r) { r.dma = std::make_unique<pc::DmaController>(r.ports, r.memory); },
       [](Rig& r) {
         ProgramDmaChannel1(r, 300);
         r.out(0x04, 0x12);  // one byte of channel 2's address: the flip-flop left high
       },
       [](Rig& r) { r.dma->reset(); },
       [](Rig& r) {
         std::string s;
         for (int n = 0; n < 4; ++n) {
           // Read from the controller's own state, as reads through the ports would move the
           // flip-flop the channels share.
           const auto& c = r.dma->channel(n);
           s += Hex(c.baseAddress) + Hex(c.baseCount) + Hex(c.address) + Hex(c.count) +
                Hex(c.page) + Hex(c.mode) + (c.masked ? "m " : "u ");
         }
         return s + Hex(r.in(0x08)) + Hex(r.in(0x04));
       }},
      {"SbDsp",
       [](Rig& r) {
         if (!r.dma) r.dma = std::make_unique<pc::DmaController>(r.ports, r.memory);
         r.sb =
             std::make_unique<pc::SbDsp>(r.ports, r.clock, r.mixer, 0x220, r.line(7),
                                         r.dma->connect(pc::SbDsp::kDmaChannel), r.unimplemented);
       },
       [](Rig& r) {
         ProgramDmaChannel1(r, 4000);
         // Speaker on, time constant 200, a version query whose reply stays unread, then a DMA
         // block of 07FFh + 1 = 2048 bytes. At 1000000 / (256 - 200), about 17857 Hz, it lasts
         // some 115 ms, so it is still playing at the reset and throughout the look.
         for (int b : {0xD1, 0x40, 200, 0xE1, 0x14, 0xFF, 0x07}) {
           r.clock.runUntil(r.clock.now() + 10 * pc::kNanosPerMicro);
           r.out(0x22C, static_cast<std::uint8_t>(b));
         }
       },
       [](Rig& r) {
         // Both devices go back, because the fresh rig has a new DMA controller as well as a new
         // DSP.
         r.sb->reset();
         r.dma->reset();
       },
       [](Rig& r) {
         Nanos from = r.clock.now();
         std::string s = Hex(r.sb->timeConstant()) + (r.sb->speakerOn() ? "on " : "off ") +
                         (r.sb->playing() ? "playing " : "quiet ") +
                         Hex(static_cast<std::uint32_t>(r.sb->interruptsRaised()));
         // An uncleared version reply would show as data ready at 22Eh and as a byte at 22Ah.
         s += Hex(r.in(0x22E)) + Hex(r.in(0x22A)) + Hex(r.in(0x22C));
         r.clock.runUntil(from + kLookLater);
         return s + Hex(r.sb->bytesFetched()) + r.raisedSince(from);
       }},
      {"GusCard",
       [](Rig& r) {
         r.gus = std::make_unique<pc::GusCard>(r.ports, r.clock, r.mixer, 0x240, r.unimplemented);
       },
       [](Rig& r) {
         r.out(0x343, 0x4C);
         r.out(0x345, 0x07);  // running, output on
         r.out(0x343, 0x0E);
         r.out(0x345, 0xDF);  // 32 voices
         // Voice registers act on the selected voice, so this comes before the frequency. The
         // selection itself is also dirt, read back from 342h.
         r.out(0x342, 5);
         r.out(0x343, 0x01);
         r.ports.write16(0x344, 0x1234);  // voice 5's frequency
         r.out(0x343, 0x43);
         r.ports.write16(0x344, 0x0100);
         r.out(0x347, 0x5A);  // a sample byte at 100h
       },
       [](Rig& r) { r.gus->reset(); },
       [](Rig& r) {
         std::string s = Hex(r.gus->activeVoices()) + Hex(r.in(0x342)) + Hex(r.in(0x343));
         for (int v = 0; v < pc::GusCard::kVoices; ++v) {
           const pc::GusVoice& g = r.gus->voice(v);
           s += Hex(g.control) + Hex(g.frequency) + Hex(g.volume) + Hex(g.pan);
         }
         std::uint32_t sum = 0;
         for (std::uint32_t a = 0; a < 0x1000; ++a) sum += r.gus->memory()[a];
         // Selecting a register overwrites the index that 343h reported above, so this has to
         // follow that read.
         r.out(0x343, 0x4C);
         return s + Hex(sum) + Hex(r.in(0x345));
       }},
      {"Vga",
       [](Rig& r) {
         r.vga = std::make_unique<pc::Vga>(r.ports, r.clock, r.memory, r.unimplemented);
       },
       [](Rig& r) {
         // The map mask is set before the store and the bit mask only after it, so the bit mask
         // does not narrow what reaches the planes.
         r.out(0x3C4, 0x02);
         r.out(0x3C5, 0x05);
         r.vga->write(0x100, 0xAB);
         r.out(0x3CE, 0x08);
         r.out(0x3CF, 0x0F);
         r.out(0x3C8, 5);
         for (int c = 0; c < 3; ++c) r.out(0x3C9, 40);
         r.out(0x3D4, 0x0C);
         r.out(0x3D5, 0x12);
         r.out(0x3C0, 0x13);  // attribute index with the screen off
         r.vga->read(0x100);  // latches loaded
       },
       [](Rig& r) { r.vga->reset(); },
       [](Rig& r) {
         std::string s;
         // 0 to 18h covers the CRT controller, the longest of the four register groups; the others
         // are asked for the same indexes.
         for (int i = 0; i < 0x19; ++i)
           s += Hex(r.vga->sequencer(static_cast<std::uint8_t>(i))) +
                Hex(r.vga->graphics(static_cast<std::uint8_t>(i))) +
                Hex(r.vga->crtc(static_cast<std::uint8_t>(i))) +
                Hex(r.vga->attribute(static_cast<std::uint8_t>(i)));
         for (int e = 0; e < 256; ++e)
           for (std::uint8_t c : r.vga->dacEntry(static_cast<std::uint8_t>(e))) s += Hex(c);
         std::uint64_t sum = 0;
         // Each cell adds at most 250, so 65536 cells sum to at most 16384000, which survives the
         // cast to 32 bits.
         for (std::uint32_t a = 0; a < pc::VgaMemory::kPlaneSize; ++a)
           sum += r.vga->planes().cell(a) % 251;
         return s + Hex(static_cast<std::uint32_t>(sum)) + Hex(r.vga->planes().latches()) +
                (r.vga->screenEnabled() ? "on " : "off ") + Hex(r.in(0x3CC));
       }},
      {"VideoBios",
       [](Rig& r) {
         if (!r.vga) r.vga = std::make_unique<pc::Vga>(r.ports, r.clock, r.memory, r.unimplemented);
         r.videoBios = std::make_unique<pc::VideoBios>(r.cpu, r.memory, *r.vga, r.unimplemented);
       },
       [](Rig& r) {
         r.call(0x10, 0x0013);
         // Takes the service's vector away, as a program hooking it might. The reset has to
         // install the handler again, or the look's own call goes unanswered. The timer, keyboard,
         // DOS and mouse cases do the same.
         r.cpu.setVector(0x10, {});
       },
       [](Rig& r) { r.videoBios->reset(); },
       [](Rig& r) {
         // Only the BIOS is reset in this case, yet the VGA's mode is compared too, so the BIOS
         // reset must also set the adapter back.
         std::string s = Hex(r.videoBios->mode()) + (r.vga->textMode() ? "text " : "graphics ");
         for (std::uint32_t a = 0x449; a < 0x486; ++a) s += Hex(r.memory.read8(a));
         return s + Regs(r.call(0x10, 0x0F00));
       }},
      {"BiosTimer",
       [](Rig& r) { r.biosTimer = std::make_unique<pc::BiosTimer>(r.cpu, r.memory, 1000); },
       [](Rig& r) {
         // The first tick crosses midnight, which restarts the count and sets the flag; the second
         // leaves the count at 1.
         r.biosTimer->setTicks(pc::BiosTimer::kTicksPerDay - 1);
         r.call(0x08, 0);
         r.call(0x08, 0);
         r.cpu.setVector(0x08, {});
       },
       [](Rig& r) { r.biosTimer->reset(); },
       [](Rig& r) {
         std::string s = Hex(r.biosTimer->ticks()) + Hex(r.memory.read8(pc::bda::kMidnightFlag));
         r.call(0x08, 0);
         return s + Hex(r.biosTimer->ticks());
       }},
      {"BiosKeyboard",
       [](Rig& r) { r.keyboard = std::make_unique<pc::BiosKeyboard>(r.cpu, r.memory); },
       [](Rig& r) {
         r.keyboard->push({0x1E, 'a'});
         r.keyboard->push({0x30, 'b'});
         r.cpu.setVector(0x16, {});
       },
       [](Rig& r) { r.keyboard->reset(); },
       [](Rig& r) {
         // Function 01h only peeks: the zero flag tells an empty buffer, and a waiting key would
         // appear in AX.
         return Hex(static_cast<std::uint32_t>(r.keyboard->size())) + Regs(r.call(0x16, 0x0100));
       }},
      {"Dos",
       [](Rig& r) {
         if (!r.biosTimer) r.biosTimer = std::make_unique<pc::BiosTimer>(r.cpu, r.memory, 0);
         r.dos = std::make_unique<pc::Dos>(
             r.cpu, r.memory, *r.biosTimer, [](int, std::string_view) {}, DosFolder(),
             r.unimplemented);
       },
       [](Rig& r) {
         const char name[] = "DATA.BIN";
         // std::end takes in the terminating zero, which DOS needs to find the end of the name.
         std::copy(std::begin(name), std::end(name), r.memory.at(0x2000, 0));
         pc::Registers regs;
         // Opens for reading. Handles 0 to 4 are the standard devices, so the file gets 5, the
         // handle the look closes.
         regs.ax = 0x3D00;
         regs.ds = 0x2000;
         regs.dx = 0;
         r.cpu.interrupt(0x21, regs);
         // A failed ASSERT leaves only this lambda; the test function carries on.
         ASSERT_FALSE(regs.carry) << "the test file opens";
         r.cpu.setVector(0x21, {});
       },
       [](Rig& r) { r.dos->reset(); },
       [](Rig& r) {
         // Closing handle 5 tells whether a file was left open there.
         return Regs(r.call(0x21, 0x3E00, 5));
       }},
      {"MouseDriver",
       [](Rig& r) {
         r.mouse = std::make_unique<pc::MouseDriver>(r.cpu, r.memory, r.farProcedures,
                                                     r.line(pc::MouseDriver::kLine), true,
                                                     r.unimplemented);
       },
       [](Rig& r) {
         r.call(0x33, 0x0004, 0, 17, 33);
         r.call(0x33, 0x000F, 0, 3, 5);
         // With no Pic to deliver the line, both inputs are still waiting when the reset comes, so
         // the reset has to discard them.
         r.mouse->input({.kind = pc::MouseInput::Kind::Press, .button = pc::MouseInput::kLeft});
         r.mouse->input({.kind = pc::MouseInput::Kind::MoveBy, .x = 40, .y = -8});
         r.cpu.setVector(0x33, {});
       },
       [](Rig& r) { r.mouse->reset(); },
       [](Rig& r) {
         Nanos from = r.clock.now();
         // The driver's interrupt service takes what input is waiting.
         pc::Registers regs;
         // Input that outlived the reset would be taken in here and change the buttons and
         // position from function 3 or the motion counts from 0Bh.
         r.cpu.interrupt(pc::Pic::VectorOf(pc::MouseDriver::kLine), regs);
         return Regs(r.call(0x33, 0x0003)) + Regs(r.call(0x33, 0x000B)) + r.raisedSince(from);
       }},
  };
  return cases;
}

// The parameter is an index into Cases().
class DeviceReset : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DeviceReset, LooksLikeAFreshDeviceAndStaysSo) {
  const ResetCase& c = Cases()[GetParam()];
  // Rigs hold a megabyte of memory each: on the heap.
  auto dirtied = std::make_unique<Rig>();
  c.build(*dirtied);
  c.dirty(*dirtied);
  dirtied->clock.runUntil(kResetAt);
  c.reset(*dirtied);
  // The same history without the reset, to show that the dirt is visible.
  auto unreset = std::make_unique<Rig>();
  c.build(*unreset);
  c.dirty(*unreset);
  unreset->clock.runUntil(kResetAt);

  auto fresh = std::make_unique<Rig>();
  // The clock moves before the build, so the new device starts its timing at the reset's moment;
  // built at time 0 it would be 10 ms into its periods.
  fresh->clock.runUntil(kResetAt);
  c.build(*fresh);

  std::string freshLook = c.look(*fresh);
  // Guards the next check: if the dirt did not show, a reset that did nothing would pass. Looks
  // can change a rig, so each is taken once and the fresh one is kept.
  EXPECT_NE(c.look(*unreset), freshLook) << "dirtying " << c.name << " shows";
  EXPECT_EQ(c.look(*dirtied), freshLook) << c.name << " after reset";
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, DeviceReset, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           // Becomes part of the test's name, so case names must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(Cases()[param.param].name);
                         });

}  // namespace
