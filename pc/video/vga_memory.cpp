/*
 * Carries out the CPU stores that the inline paths hand on, and decodes the registers shaping
 * them. Decoding happens once in setWriteLogic, so a store only combines ready-made word masks.
 * Stores mix the CPU byte with the latches, so a read of the wanted address has to come first
 * wherever latch bits are to survive. Stores and clears also advance changes_, by which the
 * scan-out decides whether earlier lines can be reused.
 */
#include "pc/video/vga_memory.h"

#include <algorithm>

namespace pc {

void VgaMemory::setWriteLogic(std::uint8_t setReset, std::uint8_t enableSetReset,
                              std::uint8_t rotate, std::uint8_t mode, std::uint8_t colourCompare,
                              std::uint8_t colourDontCare) {
  setReset_ = ExpandPlanes(setReset);
  enableSetReset_ = ExpandPlanes(enableSetReset);
  rotate_ = rotate & 7;
  function_ = (rotate >> 3) & 3;
  writeMode_ = mode & 3;
  readMode1_ = (mode & 0x08) != 0;
  colourCompare_ = ExpandPlanes(colourCompare);
  colourDontCare_ = ExpandPlanes(colourDontCare);
  // Must agree with writeData: when this holds, callers skip it and blend only byte, bit mask and
  // latches.
  plainWrite_ = writeMode_ == 0 && rotate_ == 0 && function_ == 0 && (enableSetReset & 0x0F) == 0;
}

void VgaMemory::writeOther(std::uint16_t offset, std::uint8_t value) {
  std::uint32_t address = offset;
  std::uint32_t mask = mapMask_;
  if (chain4_) {
    address = offset >> 2;
    // The low offset bits pick the plane, still subject to the map mask: offset 6 goes to address
    // 1, plane 2.
    mask &= 0xFFu << (8 * (offset & 3));
  }
  ++changes_;
  std::uint32_t& cell = planes_[address];
  std::uint32_t data =
      plainWrite_ ? ((Spread(value) & bitMask_) | (latch_ & ~bitMask_)) : writeData(value);
  cell = (cell & ~mask) | (data & mask);
}

void VgaMemory::fillMasked(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
  if (chain4_ || !plainWrite_) {
    for (; count > 0; --count, ++offset) write(offset, value);
    return;
  }
  changes_ += count;
  std::uint32_t data = ((Spread(value) & bitMask_) | (latch_ & ~bitMask_)) & mapMask_;
  std::uint32_t keep = ~mapMask_;
  // In runs that do not wrap, so that the loop is a plain one over the words.
  for (std::uint32_t at = offset; count > 0; at = 0) {
    // Offset 0xFFFE with count 5 gives a run of 2, then 3 from address 0.
    std::uint32_t run = std::min(count, kPlaneSize - at);
    std::uint32_t* p = planes_.data() + at;
    for (std::uint32_t i = 0; i < run; ++i) p[i] = (p[i] & keep) | data;
    count -= run;
  }
}

std::uint32_t VgaMemory::writeData(std::uint8_t value) const {
  // Rotates right: 0x01 with rotate_ 1 becomes 0x80.
  auto rotated = static_cast<std::uint8_t>((value >> rotate_) | (value << ((8 - rotate_) & 7)));
  std::uint32_t data = 0;
  std::uint32_t bitMask = bitMask_;
  switch (writeMode_) {
    case 0:
      data = (Spread(rotated) & ~enableSetReset_) | (setReset_ & enableSetReset_);
      break;
    case 1:  // the latches as they are
      return latch_;
    case 2:  // CPU bits 0-3 choose each plane's colour
      data = ExpandPlanes(value & 0x0F);
      break;
    case 3:  // set/reset colour, rotated CPU byte ANDed into the bit mask
      data = setReset_;
      // Narrows the local copy only, since bitMask_ must outlast this store.
      bitMask &= Spread(rotated);
      break;
  }
  switch (function_) {
    case 1:
      data &= latch_;
      break;
    case 2:
      data |= latch_;
      break;
    case 3:
      data ^= latch_;
      break;
    default:
      break;
  }
  return (data & bitMask) | (latch_ & ~bitMask);
}

std::uint8_t VgaMemory::compareColour() const {
  // A bit is set where every cared-for plane matches the compare colour.
  std::uint32_t diff = (latch_ ^ colourCompare_) & colourDontCare_;
  // Folds the planes together, leaving a bit set where at least one differs.
  auto any = static_cast<std::uint8_t>(diff | diff >> 8 | diff >> 16 | diff >> 24);
  return static_cast<std::uint8_t>(~any);
}

void VgaMemory::clear(std::uint32_t first, std::uint32_t count) {
  first = std::min(first, kPlaneSize);
  // Relies on first being clamped already, or the subtraction would wrap.
  count = std::min(count, kPlaneSize - first);
  std::fill_n(planes_.begin() + first, count, 0u);
  ++changes_;
}

void VgaMemory::reset() {
  // Advances changes_ rather than zeroing it, so the scan-out notices the reset.
  clear(0, kPlaneSize);
  latch_ = 0;
  setMapMask(0x0F);
  setBitMask(0xFF);
  setReadMap(0);
  setChain4(false);
  setWriteLogic(0, 0, 0, 0, 0, 0x0F);
}

}  // namespace pc
