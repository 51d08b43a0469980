/*
 * Writes the machine's state into a folder as one text file and a set of PNG pictures of the
 * palette, the video planes and, in graphics modes, the pages of video memory. The text is built
 * by functions that append to one shared string in a fixed order, and the pictures are computed
 * from the same VGA state. StateDumps schedules a dump for each request that has a time and leaves
 * the others to atExit(), which also reports the times the run never reached. File and picture
 * errors are turned into StateDumpError, which ends up as a message on standard error and a failed
 * flag.
 */
#include "host/capture/state_dump.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "host/capture/png_writer.h"
#include "host/run/virtual_seconds.h"
#include "outfile/output_file.h"
#include "pc/core/dma_controller.h"
#include "pc/sound/gus_card.h"
#include "pc/sound/sb_dsp.h"
#include "pc/video/vga_timing.h"
#include "pc/video/video_bios.h"

namespace host {

namespace {

// The position in each of these tables is the register's index, so the order must not change.
constexpr const char* kSequencerNames[] = {"reset", "clocking mode", "map mask",
                                           "character map select", "memory mode"};
constexpr const char* kGraphicsNames[] = {"set/reset",     "enable set/reset",  "colour compare",
                                          "data rotate",   "read map select",   "graphics mode",
                                          "miscellaneous", "colour don't care", "bit mask"};
constexpr const char* kCrtcNames[] = {"horizontal total",
                                      "horizontal display end",
                                      "start horizontal blanking",
                                      "end horizontal blanking",
                                      "start horizontal retrace",
                                      "end horizontal retrace",
                                      "vertical total",
                                      "overflow",
                                      "preset row scan",
                                      "maximum scan line",
                                      "cursor start",
                                      "cursor end",
                                      "start address high",
                                      "start address low",
                                      "cursor location high",
                                      "cursor location low",
                                      "vertical retrace start",
                                      "vertical retrace end",
                                      "vertical display end",
                                      "offset",
                                      "underline location",
                                      "start vertical blanking",
                                      "end vertical blanking",
                                      "mode control",
                                      "line compare"};
// Names for attribute registers 16 and up, since the first 16 are palette entries. DescribeVga
// subtracts 16 from the index, so the register array may not have more than 21 entries.
constexpr const char* kAttributeNames[] = {"mode control", "overscan colour", "colour plane enable",
                                           "horizontal pixel panning", "colour select"};

// Both lengths are deduced from the arguments, so a register file longer than its table is still
// printed in full, the extra ones as "(none)". The index in the title is the register the program
// has selected.
template <std::size_t N, std::size_t M>
void Registers(std::string& out, const char* title, std::uint8_t index,
               const std::array<std::uint8_t, N>& file, const char* const (&names)[M]) {
  out += fmt::format("{} (index {:02x})\n", title, index);
  for (std::size_t i = 0; i < N; ++i)
    out += fmt::format("  {:02x} {:<26} {:02x}\n", i, i < M ? names[i] : "(none)", file[i]);
}

// The fraction is padded to nine digits: without that, 1 s and 5 ns would read as 1.5.
std::string Seconds(pc::Nanos t) {
  return fmt::format("{}.{:09}", t / pc::kNanosPerSecond, t % pc::kNanosPerSecond);
}

const char* YesNo(bool b) {
  return b ? "yes" : "no";
}

// Addresses from one row of the logical screen to the next, as the scan-out steps.
std::uint32_t RowAddresses(const pc::Vga& vga) {
  // The offset register counts in units of two addresses: 40 gives 80 addresses to a row. The
  // result can be 0, which PageCount checks before dividing.
  return 2u * vga.state().crtc[pc::vga_reg::kCrtcOffset];
}

// Page pictures are this tall whatever vertical size the program has set up.
constexpr int kPageRows = 200;

// Looks a pixel value up as the display would, with the pel mask applied first: value 13h under
// mask 0fh takes entry 3, bytes 9 to 11 of the table. Writes three bytes to out.
void Colour(const pc::VgaState& state, std::uint8_t index, std::uint8_t* out) {
  const std::uint8_t* rgb = state.dacRgb.data() + (index & state.pelMask) * 3u;
  out[0] = rgb[0];
  out[1] = rgb[1];
  out[2] = rgb[2];
}

void DescribeVga(std::string& out, pc::Machine& machine) {
  const pc::Vga& vga = machine.vga();
  const pc::VgaState& s = vga.state();
  out += fmt::format("misc output                    {:02x}\n", s.misc);
  Registers(out, "sequencer", s.seqIndex, s.seq, kSequencerNames);
  Registers(out, "graphics controller", s.gcIndex, s.gc, kGraphicsNames);
  Registers(out, "CRTC", s.crtcIndex, s.crtc, kCrtcNames);
  // Port 3c0h takes index and data in turn, so which of them comes next is part of the state.
  out += fmt::format("attribute controller (index {:02x}, next write to 3c0h is {})\n", s.attrIndex,
                     s.attrData ? "data" : "an index");
  for (std::size_t i = 0; i < s.attr.size(); ++i) {
    // Register 17, for example, takes name 1, "overscan colour".
    std::string name = i < 16 ? fmt::format("palette {:x}", i) : kAttributeNames[i - 16];
    out += fmt::format("  {:02x} {:<26} {:02x}\n", i, name, s.attr[i]);
  }
  out += fmt::format(
      "DAC\n  pel mask {:02x}\n  write index {:02x}, component {}\n  read index {:02x}, "
      "component {}\n  mode {} (3c7h reads {:02x})\n",
      s.pelMask, s.dacWriteIndex, s.dacWriteComponent, s.dacReadIndex, s.dacReadComponent,
      s.dacReading ? "reading" : "writing", s.dacReading ? 3 : 0);
  // Each address holds one pixel in each of the four planes, hence rows * 4 pixels below. The
  // register and the start address in force differ when the program has written a new start since
  // the last retrace.
  std::uint32_t rows = RowAddresses(vga);
  out += fmt::format(
      "display\n  mode {}\n  screen enabled {}\n  chain-4 {}\n  start address register {:04x}\n"
      "  start address in force {:04x} (taken at the last vertical retrace)\n"
      "  panning {} pixels\n  row {} addresses ({} pixels)\n  video BIOS mode {:02x}\n",
      s.textMode() ? "text" : "graphics", YesNo(s.screenEnabled()),
      YesNo((s.seq[pc::vga_reg::kSeqMemoryMode] & 0x08) != 0), s.startAddressRegister(),
      s.latchedStart, s.panningPixels(), rows, rows * 4, machine.videoBios().mode());
  out += "DAC palette (6-bit red green blue)\n";
  // An int counter, as an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int i = 0; i < 256; ++i) {
    auto rgb = vga.dacEntry(static_cast<std::uint8_t>(i));
    out += fmt::format("  {:02x} {:02x} {:02x} {:02x}\n", i, rgb[0], rgb[1], rgb[2]);
  }
}

void DescribeTimerAndInterrupts(std::string& out, pc::Machine& machine) {
  const pc::Pit& pit = machine.pit();
  // The rate is the input clock over the divisor; the PC's usual clock with a divisor of 65536
  // gives about 18.2 Hz.
  out += fmt::format(
      "interval timer channel 0 (channels 1 and 2 are not modelled)\n  mode {}\n  divisor {} "
      "({:.3f} Hz)\n  count {}\n  interrupts raised {}\n",
      pit.mode(), pit.divisor(), static_cast<double>(pc::Pit::kInputHz) / pit.divisor(),
      pit.currentCount(), pit.interruptsRaised());
  const pc::Pic& pic = machine.pic();
  out += fmt::format(
      "interrupt controllers\n  master mask {:02x} requested {:02x} in service {:02x}\n"
      "  slave  mask {:02x} requested {:02x} in service {:02x}\n",
      pic.mask(), pic.requested(), pic.inService(), pic.slaveMask(), pic.slaveRequested(),
      pic.slaveInService());
}

void DescribeDma(std::string& out, pc::Machine& machine) {
  const pc::DmaController& dma = machine.dma();
  // Indexed by the transfer type, which must lie in 0 to 3.
  static constexpr const char* kTypes[] = {"verify", "into memory", "out of memory", "invalid"};
  out += "DMA channels\n";
  for (int n = 0; n < 4; ++n) {
    const pc::DmaController::Channel& c = dma.channel(n);
    // The base values are what an auto-initialise channel reloads at terminal count, while the
    // current ones move on with the transfer.
    out += fmt::format(
        "  {} {} mode {:02x} ({}{}{}) page {:02x} address {:04x} (base {:04x}) count {:04x} "
        "(base {:04x}) next at {:05x}; moved {} bytes, terminal count {} times\n",
        n, c.masked ? "masked  " : "unmasked", c.mode, kTypes[c.transferType()],
        c.autoInit() ? ", auto-initialise" : "", c.decrement() ? ", decrement" : "", c.page,
        c.address, c.baseAddress, c.count, c.baseCount, dma.physicalAddress(n), dma.bytesMoved(n),
        dma.terminalCounts(n));
  }
}

void DescribeSound(std::string& out, pc::Machine& machine) {
  if (pc::GusCard* gus = machine.wavetableCard()) {
    // Brings the card up to the present first, so that the voice positions printed belong to the
    // time at the head of the dump. This advances the card, so describing the machine is not a
    // purely reading operation.
    gus->renderUpTo(machine.now());
    out += fmt::format("wavetable card at {:03x}\n  line output {}\n  active voices {}\n",
                       gus->base(), gus->outputOn() ? "on" : "off", gus->activeVoices());
    for (int n = 0; n < gus->activeVoices(); ++n) {
      const pc::GusVoice& v = gus->voice(n);
      // Positions have 9 fraction bits, and the part after the point is printed in 512ths, not as
      // a decimal fraction: 768 prints as 00001.256, which means one and a half samples.
      auto addr = [](std::uint32_t p) { return fmt::format("{:05x}.{:03}", p >> 9, p & 511); };
      // A frequency of 1024 steps one sample per output frame, so 512 at 44100 frames a second is
      // 22050 samples/s.
      double hz = v.frequency * gus->frameRate() / 1024.0;
      out += fmt::format(
          "  voice {:2} {} control {:02x}{}{}{}{} position {} start {} end {} frequency {:04x} "
          "({:.1f} samples/s) volume {:03x} ({}, ramp {:02x}-{:02x} rate {:02x}) pan {}\n",
          n, v.running() ? "running" : "stopped", v.control,
          (v.control & pc::gusctl::k16Bit) ? " 16-bit" : " 8-bit",
          (v.control & pc::gusctl::kLoop)
              ? ((v.control & pc::gusctl::kBidirectional) ? " loop both ways" : " loop")
              : "",
          (v.control & pc::gusctl::kBackwards) ? " backwards" : "",
          (v.control & pc::gusctl::kIrqEnable) ? " irq" : "", addr(v.position), addr(v.start),
          addr(v.end), v.frequency, hz, v.volume, v.ramping() ? "ramping" : "steady", v.rampStart,
          v.rampEnd, v.rampRate, v.pan);
    }
  } else {
    out += "wavetable card: none\n";
  }
  if (pc::SbDsp* sb = machine.dmaCard()) {
    // Rendered up to now for the same reason as the wavetable card, before its counters are read.
    sb->renderUpTo(machine.now());
    out += fmt::format(
        "DMA card's DSP at {:03x}, line {}, DMA channel {}\n  time constant {:02x} ({:.1f} "
        "samples/s)\n  speaker {}\n  transfer {}\n  bytes fetched by the current (or last) "
        "transfer {}\n  interrupts raised {}\n",
        sb->base(), sb->irq(), sb->dmaChannel(), sb->timeConstant(), sb->outputRate(),
        sb->speakerOn() ? "on" : "off", sb->playing() ? "playing" : "idle", sb->bytesFetched(),
        sb->interruptsRaised());
  } else {
    out += "DMA card: none\n";
  }
}

void DescribeVectors(std::string& out, pc::Machine& machine) {
  out += "interrupt vectors set since power-on\n";
  bool any = false;
  for (int v = 0; v < 256; ++v) {
    std::uint32_t n = machine.vectors().changesSincePowerOn(static_cast<std::uint8_t>(v));
    // Vectors never changed are left out; if that leaves nothing, the list says "none".
    if (n == 0) continue;
    out += fmt::format("  {:02x} set {} time{}\n", v, n, n == 1 ? "" : "s");
    any = true;
  }
  if (!any) out += "  none\n";
}

}  // namespace

// Splits at the first colon, so the folder's name may itself contain colons. "1.5:out" asks for
// folder out at 1.5 s, and "exit:out" leaves the time empty, which is how the rest of the code
// knows an end-of-run request.
StateDumpRequest ParseStateDump(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos)
    throw StateDumpError(fmt::format("'{}' is not TIME:FOLDER or exit:FOLDER", text));
  StateDumpRequest request;
  std::string_view when = text.substr(0, colon);
  request.folder = std::string(text.substr(colon + 1));
  if (when != "exit") {
    request.time = ParseVirtualSeconds(when);
    if (!request.time) throw StateDumpError(NotVirtualSeconds(when));
  }
  if (request.folder.empty()) throw StateDumpError(fmt::format("no folder named in '{}'", text));
  std::error_code ec;
  // A folder that does not exist yet is accepted, as WriteStateDump makes it. The error_code
  // overloads report trouble through ec instead of throwing a different exception type.
  if (std::filesystem::exists(request.folder, ec) &&
      !std::filesystem::is_directory(request.folder, ec))
    throw StateDumpError(fmt::format("'{}' exists and is not a folder", request.folder));
  return request;
}

// Takes the machine by non-const reference because the sound part renders the cards up to now.
std::string DescribeMachine(pc::Machine& machine) {
  std::string out;
  out += fmt::format("virtual time {} s\nframe {}\n", Seconds(machine.now()),
                     pc::vga_timing::BeamAt(machine.now()).frame);
  DescribeVga(out, machine);
  DescribeTimerAndInterrupts(out, machine);
  DescribeDma(out, machine);
  DescribeSound(out, machine);
  DescribeVectors(out, machine);
  return out;
}

pc::Frame PalettePicture(const pc::Vga& vga) {
  // 256 entries left to right, 4 pixels wide and 32 tall each; the pel mask does not apply.
  pc::Frame f;
  f.resize(1024, 32);
  for (int x = 0; x < f.width; ++x) {
    // Four columns share an entry: x = 9 is in entry 2, whose bytes start at 6.
    const std::uint8_t* rgb = vga.state().dacRgb.data() + (x / 4) * 3;
    // The frame is a local, non-const object, so writing through the cast pointer is allowed.
    for (int y = 0; y < f.height; ++y)
      std::copy_n(rgb, 3, const_cast<std::uint8_t*>(f.pixel(x, y)));
  }
  return f;
}

pc::Frame PlanePicture(const pc::Vga& vga, int plane) {
  pc::Frame f;
  f.resize(256, 256);
  for (std::uint32_t a = 0; a < 0x10000; ++a) {
    std::uint8_t byte = vga.planes().planeByte(plane, a);
    // Relies on the frame's lines following each other without padding.
    Colour(vga.state(), byte, f.rgb.data() + a * 3);
  }
  return f;
}

int PageCount(const pc::Vga& vga) {
  std::uint32_t rows = RowAddresses(vga);
  // Text modes have no pages to draw, and an offset of 0 would divide by zero below.
  if (vga.textMode() || rows == 0) return 0;
  // With 80 addresses to a row a page takes 16000, and 65536 / 16000 gives 4 whole pages; the
  // remainder is not drawn. The largest offset, 255, makes a page of 102000 addresses, so the
  // quotient is 0 and is raised to 1.
  return static_cast<int>(std::max<std::uint32_t>(1, 0x10000 / (rows * kPageRows)));
}

// Pages are counted from address 0, not from the start address in force, so what is on screen may
// straddle two pictures. The width is the whole logical row, which can be wider than the display.
// The page should be below PageCount.
pc::Frame PagePicture(const pc::Vga& vga, int page) {
  std::uint32_t rows = RowAddresses(vga);
  pc::Frame f;
  f.resize(static_cast<int>(rows * 4), kPageRows);
  std::uint32_t base = static_cast<std::uint32_t>(page) * rows * kPageRows;
  std::uint8_t* out = f.rgb.data();
  for (int y = 0; y < kPageRows; ++y) {
    for (std::uint32_t x = 0; x < rows * 4; ++x, out += 3) {
      // Neighbouring pixels lie in successive planes: with 80 addresses to a row, x = 5, y = 1 on
      // page 0 is plane 1 at address 81. The mask wraps a page longer than 64K back to the start
      // of the plane.
      std::uint32_t address = (base + static_cast<std::uint32_t>(y) * rows + x / 4) & 0xFFFF;
      Colour(vga.state(), vga.planes().planeByte(static_cast<int>(x % 4), address), out);
    }
  }
  return f;
}

void WriteStateDump(pc::Machine& machine, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // This test decides, not ec: a folder that was already there is fine, and ec serves to explain a
  // failure.
  if (!fs::is_directory(folder))
    throw StateDumpError(fmt::format("cannot make the folder '{}': {}", folder,
                                     ec ? ec.message() : "it exists and is not a folder"));
  auto in = [&](const std::string& name) { return (fs::path(folder) / name).string(); };
  try {
    std::string text = DescribeMachine(machine);
    std::string path = in("state.txt");
    try {
      // The text goes out before the pictures, so it remains even if a picture fails later.
      outfile::OutputFile out(path);
      out.write(text);
      out.commit();
    } catch (const outfile::Error& e) {
      // Converted here so that the message names the file and callers have one type to catch.
      throw StateDumpError(fmt::format("cannot write '{}': {}", path, e.reason()));
    }
    const pc::Vga& vga = machine.vga();
    WritePng(PalettePicture(vga), in("palette.png"));
    for (int p = 0; p < 4; ++p) WritePng(PlanePicture(vga, p), in(fmt::format("plane{}.png", p)));
    // PageCount is 0 in text modes, so no page pictures are written then.
    for (int p = 0, n = PageCount(vga); p < n; ++p)
      WritePng(PagePicture(vga, p), in(fmt::format("page{}.png", p)));
  } catch (const PngError& e) {
    throw StateDumpError(e.what());
  }
}

// The length of taken_ comes from the member requests_, as the parameter has been moved from; this
// needs requests_ to be declared before taken_ in the class.
StateDumps::StateDumps(pc::Machine& machine, std::vector<StateDumpRequest> requests,
                       std::string programName)
    : machine_(machine),
      requests_(std::move(requests)),
      taken_(requests_.size(), false),
      programName_(std::move(programName)) {
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    if (!requests_[i].time) continue;
    // The callback holds this and an index into requests_, so the object must stay in place, and
    // the list unchanged, while events are pending.
    events_.push_back(machine_.scheduleUnseen(*requests_[i].time, [this, i](pc::Nanos) {
      // Set before writing: it records that the time came, so a dump that fails is reported once
      // by write() and not again at exit as never reached.
      taken_[i] = true;
      write(requests_[i].folder);
    }));
  }
}

// Meant for when the program has ended: called sooner, it would write the end-of-run dumps early
// and report times still to come as missed.
void StateDumps::atExit() {
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    if (requests_[i].time && !taken_[i]) {
      std::fprintf(stderr,
                   "%s: --dump-state: '%s' not written: the run ended at %.3f s, before %g s\n",
                   programName_.c_str(), requests_[i].folder.c_str(),
                   static_cast<double>(machine_.now()) / pc::kNanosPerSecond,
                   static_cast<double>(*requests_[i].time) / pc::kNanosPerSecond);
      failed_ = true;
    } else if (!requests_[i].time) {
      write(requests_[i].folder);
    }
  }
}

// A failed dump is reported and remembered, but does not stop the run or the dumps after it.
void StateDumps::write(const std::string& folder) {
  try {
    WriteStateDump(machine_, folder);
  } catch (const StateDumpError& e) {
    std::fprintf(stderr, "%s: --dump-state: %s\n", programName_.c_str(), e.what());
    failed_ = true;
  }
}

}  // namespace host
