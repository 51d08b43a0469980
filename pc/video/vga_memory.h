#pragma once
// The VGA's 256 KiB: four 64 KiB planes kept side by side, one 32-bit word per address (byte k
// of the word is plane k), with the four latches as one word. Masks are kept pre-expanded to
// words, so a latch load is one read and a masked write two operations.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pc {

class VgaMemory {
 public:
  static constexpr std::uint32_t kPlaneSize = 0x10000;

  // Per-byte spread of a 4-bit plane mask: bit k -> byte k all ones.
  static constexpr std::uint32_t ExpandPlanes(std::uint8_t mask) {
    // Bit k moves to bit 8k (the shifted copies do not overlap), then fills its byte.
    return ((mask & 0x0Fu) * 0x00204081u & 0x01010101u) * 0xFFu;
  }
  static constexpr std::uint32_t Spread(std::uint8_t byte) { return byte * 0x01010101u; }

  // --- Register state that shapes CPU accesses (set by the VGA's register writes) ----------
  void setMapMask(std::uint8_t m) { mapMask_ = ExpandPlanes(m); }
  void setBitMask(std::uint8_t m) { bitMask_ = Spread(m); }
  void setReadMap(std::uint8_t plane) { readShift_ = 8u * (plane & 3u); }
  void setChain4(bool on) { chain4_ = on; }
  // Graphics controller: set/reset (0), enable set/reset (1), data rotate (3), mode (5),
  // colour compare (2) and colour don't care (7).
  void setWriteLogic(std::uint8_t setReset, std::uint8_t enableSetReset, std::uint8_t rotate,
                     std::uint8_t mode, std::uint8_t colourCompare, std::uint8_t colourDontCare);

  // --- CPU view through the A000h window -----------------------------------------------
  std::uint8_t read(std::uint16_t offset) {
    if (chain4_) {
      latch_ = planes_[offset >> 2];
      return static_cast<std::uint8_t>(latch_ >> (8 * (offset & 3)));
    }
    latch_ = planes_[offset];
    if (readMode1_) return compareColour();
    return static_cast<std::uint8_t>(latch_ >> readShift_);
  }

  void write(std::uint16_t offset, std::uint8_t value) {
    if (chain4_ || !plainWrite_) [[unlikely]]
      return writeOther(offset, value);
    ++changes_;
    std::uint32_t& cell = planes_[offset];
    std::uint32_t data = (Spread(value) & bitMask_) | (latch_ & ~bitMask_);
    cell = (cell & ~mapMask_) | (data & mapMask_);
  }

  // String stores and latch moves; the common cases in one tight loop.
  void fill(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
    // The byte to every plane and every bit, short of the planes' end (a page clear, the
    // middle of a filled rectangle): the same byte all along.
    if (plainWrite_ && !chain4_ && (mapMask_ & bitMask_) == ~0u && count <= kPlaneSize - offset)
        [[likely]] {
      changes_ += count;
      std::memset(planes_.data() + offset, value, count * sizeof(std::uint32_t));
      return;
    }
    fillMasked(offset, count, value);
  }
  // Each byte read (loading the latches), then written.
  void move(std::uint16_t to, std::uint16_t from, std::uint32_t count) {
    if (chain4_ || !plainWrite_ || bitMask_ != 0) {
      for (; count > 0; --count, ++to, ++from) write(to, read(from));
      return;
    }
    // Bit Mask 00h: every write stores the latches, whatever the byte.
    changes_ += count;
    std::uint32_t keep = ~mapMask_;
    std::uint32_t mask = mapMask_;
    std::uint32_t t = to, f = from;
    while (count > 0) {
      std::uint32_t run = std::min({count, kPlaneSize - t, kPlaneSize - f});
      std::uint32_t* d = planes_.data() + t;
      const std::uint32_t* s = planes_.data() + f;
      // One byte after the other, as the CPU does, also where the two overlap.
      for (std::uint32_t i = 0; i < run; ++i) d[i] = (d[i] & keep) | (s[i] & mask);
      // The last read's latches: a later write cannot have changed that source word.
      latch_ = s[run - 1];
      count -= run;
      t = (t + run) & 0xFFFF;
      f = (f + run) & 0xFFFF;
    }
  }

  // --- Direct access for the scan-out, the BIOS and tests ------------------------------
  std::uint32_t cell(std::uint32_t address) const { return planes_[address & 0xFFFF]; }
  std::uint8_t planeByte(int plane, std::uint32_t address) const {
    return static_cast<std::uint8_t>(planes_[address & 0xFFFF] >> (8 * (plane & 3)));
  }
  void setPlaneByte(int plane, std::uint32_t address, std::uint8_t value) {
    ++changes_;
    std::uint32_t shift = 8u * (plane & 3u);
    std::uint32_t& c = planes_[address & 0xFFFF];
    c = (c & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
  }
  // Power-on: planes and latches clear, plain writes to every plane.
  void reset();
  // Clears addresses [first, first + count) of all four planes.
  void clear(std::uint32_t first, std::uint32_t count);
  std::uint32_t latches() const { return latch_; }
  // Counts every change of the planes' contents.
  std::uint64_t changes() const { return changes_; }

 private:
  // Chain-4 addressing, the write modes and logical operations: out of line, so that the
  // usual write calls nothing.
  void writeOther(std::uint16_t offset, std::uint8_t value);
  void fillMasked(std::uint16_t offset, std::uint32_t count, std::uint8_t value);
  std::uint32_t writeData(std::uint8_t value) const;
  std::uint8_t compareColour() const;

  std::array<std::uint32_t, kPlaneSize> planes_{};
  std::uint32_t latch_ = 0;
  std::uint64_t changes_ = 0;
  std::uint32_t mapMask_ = 0xFFFFFFFFu;
  std::uint32_t bitMask_ = 0xFFFFFFFFu;
  std::uint32_t readShift_ = 0;
  bool chain4_ = false;

  // Write mode 0 with no rotation, set/reset or logic function: the common case.
  bool plainWrite_ = true;
  bool readMode1_ = false;
  std::uint8_t writeMode_ = 0;
  std::uint8_t rotate_ = 0;
  std::uint8_t function_ = 0;
  std::uint32_t setReset_ = 0;
  std::uint32_t enableSetReset_ = 0;
  std::uint32_t colourCompare_ = 0;
  std::uint32_t colourDontCare_ = 0xFFFFFFFFu;
};

}  // namespace pc
