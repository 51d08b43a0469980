#pragma once
// Which sound cards the machine has, and where.
#include <cstdint>
#include <optional>

namespace pc {

struct SoundConfig {
  struct DmaCard {
    std::uint16_t port = 0x220;
    std::uint8_t irq = 7;
  };
  // The wavetable card's base port (210h-260h), none when empty.
  std::optional<std::uint16_t> wavetablePort = 0x240;
  // The DMA card's base port (210h-280h) and interrupt line (2, 3, 5, 7), none when empty.
  std::optional<DmaCard> dmaCard = DmaCard{};
};

}  // namespace pc
