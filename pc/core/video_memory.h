#pragma once
// What the CPU reaches through the A000h window. The VGA implements it.
#include <cstdint>

#include "pc/core/costs.h"

namespace pc {

class VideoMemory {
 public:
  virtual ~VideoMemory() = default;
  virtual std::uint8_t read(std::uint16_t offset) = 0;
  virtual void write(std::uint16_t offset, std::uint8_t value) = 0;
  virtual void write16(std::uint16_t offset, std::uint16_t value) {
    write(offset, static_cast<std::uint8_t>(value));
    write(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
  }
  // String stores and moves, as REP STOSB/STOSW and REP MOVSB make them: the same as the
  // single accesses in order, rising offsets wrapping at 64 KiB. A device may do them faster.
  virtual void fill(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
    for (; count > 0; --count, ++offset) write(offset, value);
  }
  virtual void fill16(std::uint16_t offset, std::uint32_t count, std::uint16_t value) {
    for (; count > 0; --count, offset = static_cast<std::uint16_t>(offset + 2))
      write16(offset, value);
  }
  virtual void move(std::uint16_t to, std::uint16_t from, std::uint32_t count) {
    for (; count > 0; --count, ++to, ++from) write(to, read(from));
  }
  // Until when accesses may be batched: nothing that looks at the memory runs before then.
  virtual Nanos batchUntil() const { return kNever; }
};

class NoVideoMemory final : public VideoMemory {
 public:
  std::uint8_t read(std::uint16_t) override { return 0xFF; }
  void write(std::uint16_t, std::uint8_t) override {}
};

}  // namespace pc
