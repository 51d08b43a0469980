/*
 * Looks at the machine's sound cards at a fixed interval of machine time and warns when one is set
 * to play but nothing has fed it for kQuietLimit. The constructor schedules the first look and
 * each look schedules the next, until every card present has been warned about. Both card checks
 * work alike: leave early if the card is not in the suspect state, take the latest sign of
 * activity, and measure the quiet time from there.
 */
#include "host/silent_music.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace host {

namespace {

// The toolkit's wavetable player runs from a clock routine of 1000 calls a second; the card
// itself shows no rate a player needs, so this one number is the player's.
constexpr int kWavetablePlayerClockRate = 1000;

}  // namespace

SilentMusicWarning::SilentMusicWarning(pc::Machine& machine, std::string programName, Say say)
    : machine_(machine), programName_(std::move(programName)), say_(std::move(say)) {
  if (!machine_.wavetableCard() && !machine_.dmaCard()) return;
  // Counts as a read, so the quiet time cannot start before the watch does.
  positionReadSeenAt_ = machine_.now();
  next_ = machine_.scheduleUnseen(machine_.now() + kLookInterval, [this](pc::Nanos t) { look(t); });
}

void SilentMusicWarning::look(pc::Nanos now) {
  if (const pc::GusCard* card = machine_.wavetableCard(); card && !wavetableWarned_)
    lookAtWavetableCard(*card, now);
  if (const pc::SbDsp* card = machine_.dmaCard(); card && !dmaWarned_) lookAtDmaCard(*card, now);
  // An absent card counts as warned about, so it does not keep the looks going.
  bool allWarned =
      (!machine_.wavetableCard() || wavetableWarned_) && (!machine_.dmaCard() || dmaWarned_);
  if (!allWarned)
    next_ = machine_.scheduleUnseen(now + kLookInterval, [this](pc::Nanos t) { look(t); });
}

void SilentMusicWarning::lookAtWavetableCard(const pc::GusCard& card, pc::Nanos now) {
  std::optional<pc::Nanos> on = card.lineOutputSwitchedOnAt();
  if (!on || !card.outputOn() || card.anyVoiceRunning()) return;
  // Programming a voice restarts the wait, even if that voice has stopped again by now.
  pc::Nanos quietFrom = std::max(*on, card.voicesProgrammedAt().value_or(*on));
  if (now - quietFrom < kQuietLimit) return;
  wavetableWarned_ = true;
  warn(fmt::format(
      "the wavetable card at {:X}h has had its output on for a whole second with every voice "
      "stopped and none programmed: the clock routine that plays the music is not running (the "
      "card's player needs SetClockRate({}))",
      card.base(), kWavetablePlayerClockRate));
}

void SilentMusicWarning::lookAtDmaCard(const pc::SbDsp& card, pc::Nanos now) {
  const pc::DmaController::Channel& channel = machine_.dma().channel(card.dmaChannel());
  std::uint64_t reads = machine_.dma().positionReads(card.dmaChannel());
  // Done before the early returns, so reads made while the card is idle are not later mistaken for
  // fresh ones.
  if (reads != positionReads_) {
    positionReads_ = reads;
    positionReadSeenAt_ = now;
  }
  if (!card.playing() || !card.speakerOn() || !channel.autoInit()) return;
  // A buffer that lasts longer than the limit may rightly go unfed for that long.
  double bufferBytes = static_cast<double>(channel.baseCount) + 1;
  // At 11025 bytes a second a 22050-byte buffer lasts two seconds and is left out; a 2048-byte one
  // lasts about 0.19 and is watched.
  if (bufferBytes / card.outputRate() >= static_cast<double>(kQuietLimit) / pc::kNanosPerSecond)
    return;
  // The latest of the three counts: any one of them shows the program was still attending to the
  // transfer.
  pc::Nanos quietFrom = std::max(
      {card.transferStartedAt(), positionReadSeenAt_, card.interruptAcknowledgedAt().value_or(0)});
  if (now - quietFrom < kQuietLimit) return;
  dmaWarned_ = true;
  // Each half of the buffer must be refilled while the card plays the other.
  auto rate = static_cast<int>(std::ceil(card.outputRate() / (bufferBytes / 2)));
  // For 2048 bytes at 11025 a second, 11025 / 1024 is 10.8, rounded up to 11 calls.
  warn(fmt::format(
      "the DMA card at {:X}h has played its {}-byte buffer round for a whole second with nothing "
      "reading where it is nor taking its interrupt: the clock routine that refills the buffer "
      "is not running (the card's player needs SetClockRate({}) or more)",
      card.base(), static_cast<int>(bufferBytes), rate));
}

void SilentMusicWarning::warn(const std::string& what) {
  std::string line = programName_ + ": warning: " + what;
  if (say_) {
    say_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace host
