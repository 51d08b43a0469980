/*
 * Turns the text of the sound option into a pc::SoundConfig, or throws std::invalid_argument at
 * the first thing wrong. ParseSoundOption starts with no cards, cuts the text at commas and passes
 * each card's value to ParsePort and ParseIrq. The clash of ports is tested last, once both cards
 * are known.
 */
#include "host/run/sound_option.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>

namespace host {

namespace {

[[noreturn]] void Fail(const std::string& message) {
  throw std::invalid_argument(message);
}

// A card's base port: hex digits, an optional trailing h, one of `ports`.
std::uint16_t ParsePort(std::string_view text, std::string_view card, pc::CardPorts ports) {
  const unsigned low = ports.first, high = ports.last, step = pc::kCardPortStep;
  std::string_view digits = text;
  if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H')) digits.remove_suffix(1);
  unsigned value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // from_chars stops without an error at a character that is no hex digit, so the end test is what
  // refuses "24x"; ec covers overflow. The subtraction is unsigned, so value < low has to be ruled
  // out first.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < low ||
      value > high || (value - low) % step != 0)
    Fail(fmt::format("{} port '{}' must be one of {:x}, {:x}, ..., {:x} (hex)", card, text, low,
                     low + step, high));
  return static_cast<std::uint16_t>(value);
}

std::uint8_t ParseIrq(std::string_view text) {
  if (text == "2" || text == "3" || text == "5" || text == "7")
    return static_cast<std::uint8_t>(text[0] - '0');
  Fail(fmt::format("sb interrupt line '{}' must be 2, 3, 5 or 7", text));
}

}  // namespace

pc::SoundConfig ParseSoundOption(std::string_view text) {
  pc::SoundConfig config;
  config.wavetablePort.reset();
  config.dmaCard.reset();
  if (text == "none") return config;
  if (text.empty()) Fail("expected gus=PORT, sb=PORT[:IRQ] or none");
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    std::size_t eq = item.find('=');
    std::string_view card = item.substr(0, eq);
    // Without '=' the value is empty and the item is refused below; npos + 1 would wrap to 0 and
    // give the whole item.
    std::string_view value = eq == std::string_view::npos ? "" : item.substr(eq + 1);
    if (card == "gus" && !value.empty()) {
      if (config.wavetablePort) Fail("gus is given twice");
      config.wavetablePort = ParsePort(value, "gus", pc::kWavetablePorts);
    } else if (card == "sb" && !value.empty()) {
      if (config.dmaCard) Fail("sb is given twice");
      std::size_t colon = value.find(':');
      pc::SoundConfig::DmaCard sb;
      sb.port = ParsePort(value.substr(0, colon), "sb", pc::kDmaCardPorts);
      // Without a colon sb.irq keeps its default; "220:" passes an empty text, which ParseIrq
      // refuses.
      if (colon != std::string_view::npos) sb.irq = ParseIrq(value.substr(colon + 1));
      config.dmaCard = sb;
    } else {
      Fail(fmt::format("'{}' is not gus=PORT, sb=PORT[:IRQ] or none", item));
    }
    // After a trailing comma the loop runs once more on an empty item, which is refused.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (config.wavetablePort && config.dmaCard && *config.wavetablePort == config.dmaCard->port)
    Fail(fmt::format("gus and sb cannot share port {:x}", *config.wavetablePort));
  return config;
}

}  // namespace host
