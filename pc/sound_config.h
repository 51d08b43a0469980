#pragma once
// Which sound cards the machine has, and where.
#include <cstdint>
#include <optional>

namespace pc {

// The base ports a card can be set to: first to last in steps of kCardPortStep.
struct CardPorts {
  std::uint16_t first;
  std::uint16_t last;
};
inline constexpr CardPorts kWavetablePorts = {0x210, 0x260};
inline constexpr CardPorts kDmaCardPorts = {0x210, 0x280};
inline constexpr std::uint16_t kCardPortStep = 0x10;

struct SoundConfig {
  struct DmaCard {
    std::uint16_t port = 0x220;
    std::uint8_t irq = 7;
  };
  // The wavetable card's base port (one of kWavetablePorts), none when empty.
  std::optional<std::uint16_t> wavetablePort = 0x240;
  // The DMA card's base port (one of kDmaCardPorts) and interrupt line (2, 3, 5, 7), none when
  // empty.
  std::optional<DmaCard> dmaCard = DmaCard{};
};

}  // namespace pc
