#pragma once
// What the CPU reaches through the A000h window. The VGA implements it.
#include <cstdint>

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
};

class NoVideoMemory final : public VideoMemory {
 public:
  std::uint8_t read(std::uint16_t) override { return 0xFF; }
  void write(std::uint16_t, std::uint8_t) override {}
};

}  // namespace pc
