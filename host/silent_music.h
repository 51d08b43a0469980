#pragma once
// Music that is silently silent: a sound card set going for music that nothing then feeds,
// because the program's clock routine never reaches the player. The signs are the machine's
// (host/README.md gives the rule): the wavetable card's line output switched on with every voice
// stopped and none programmed for a whole second; the DMA card's transfer running round an
// auto-initialised buffer for a whole second with its position never read and no interrupt of
// the card taken. Each card is warned about once a run, always, not only with --verbose.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pc/machine.h"

namespace host {

class SilentMusicWarning {
 public:
  using Say = std::function<void(const std::string& line)>;
  static constexpr pc::Nanos kQuietLimit = pc::kNanosPerSecond;
  // How often the cards are looked at: a warning comes within this long after the limit.
  static constexpr pc::Nanos kLookInterval = pc::kNanosPerSecond / 8;

  // Watches the machine's cards until it goes; each warning is one line given to `say`,
  // "NAME: warning: ..." (standard error when `say` is empty).
  SilentMusicWarning(pc::Machine& machine, std::string programName, Say say = {});
  SilentMusicWarning(const SilentMusicWarning&) = delete;
  SilentMusicWarning& operator=(const SilentMusicWarning&) = delete;

 private:
  void look(pc::Nanos now);
  void lookAtWavetableCard(const pc::GusCard& card, pc::Nanos now);
  void lookAtDmaCard(const pc::SbDsp& card, pc::Nanos now);
  void warn(const std::string& what);

  pc::Machine& machine_;
  std::string programName_;
  Say say_;
  pc::Registration next_;
  bool wavetableWarned_ = false;
  bool dmaWarned_ = false;
  // The DMA channel's position reads as last seen, and when they were seen to change.
  std::uint64_t positionReads_ = 0;
  pc::Nanos positionReadSeenAt_ = 0;
};

}  // namespace host
