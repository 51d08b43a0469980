/*
 * Builds a one-line summary of a run by reading counters that the machine's devices keep
 * themselves.
 */
#include "host/run/machine_counts.h"

#include <fmt/format.h>

#include "pc/core/dma_controller.h"
#include "pc/sound/gus_card.h"
#include "pc/sound/sb_dsp.h"
#include "pc/video/video_bios.h"

namespace host {

std::string MachineCounts(pc::Machine& machine) {
  std::string modes;
  // Modes are listed by number, not in the order they were set, so a run that set 13h and then 03h
  // shows 03h first.
  for (int mode = 0; mode < 0x80; ++mode) {
    std::uint32_t n = machine.videoBios().modeSets(static_cast<std::uint8_t>(mode));
    if (n == 0) continue;
    modes += fmt::format("{}{:02X}h {}", modes.empty() ? "" : ", ", mode, n);
  }
  std::string out = fmt::format("mode sets {}; DAC entries written {}",
                                modes.empty() ? "none" : modes, machine.vga().dacEntriesWritten());
  std::string dma;
  for (int n = 0; n < 4; ++n) {
    const pc::DmaController& c = machine.dma();
    // Bytes moved decide whether a channel is listed; its block count alone does not.
    if (c.bytesMoved(n) == 0) continue;
    dma += fmt::format("{}channel {} {} bytes, {} blocks", dma.empty() ? "" : ", ", n,
                       c.bytesMoved(n), c.terminalCounts(n));
  }
  out += fmt::format("; DMA transfers {}; timer interrupts {}", dma.empty() ? "none" : dma,
                     machine.pit().interruptsRaised());
  // A card that is not fitted gives a null pointer, and its part is left out rather than shown as
  // "none".
  if (pc::GusCard* gus = machine.wavetableCard())
    out += fmt::format("; wavetable frames {}", gus->framesRendered());
  if (pc::SbDsp* sb = machine.dmaCard())
    out += fmt::format("; DSP interrupts {}", sb->interruptsRaised());
  return out;
}

}  // namespace host
