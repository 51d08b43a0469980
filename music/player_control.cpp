/*
 * Routes start and stop to one of two card players by CardType, which stays kNoCard until
 * DetectCard finds a card, so StartModule does nothing before that.
 */
#include "music/player_control.h"

#include "music/gus.h"
#include "music/sb.h"

std::uint8_t CardType = kNoCard;
std::uint16_t CardPort = 0;
std::uint16_t CardIrq = 0;

namespace {
bool g_playing = false;
}

void DetectCard() {
  if (GusDetect(CardPort)) {
    CardType = kGus;
  } else if (SbDetect(CardPort, CardIrq)) {
    CardType = kSoundBlaster;
  } else {
    CardType = kNoCard;
  }
}

void StartModule(ModuleRecord*& Module) {
  if (CardType == kNoCard || !Module) return;
  // A second start would register a second clock routine over the same playing record.
  StopModule();
  // Only the record is copied: its pattern and sample pointers still lead to Module's blocks,
  // which must outlive playback.
  PlayingModule = *Module;
  if (CardType == kGus) {
    GusStart(CardPort);
  } else {
    SbStart(CardPort, CardIrq);
  }
  g_playing = true;
}

void StopModule() {
  if (CardType == kNoCard || !g_playing) return;
  if (CardType == kGus) {
    GusStop();
  } else {
    SbStop();
  }
  g_playing = false;
}

bool ModulePlaying() {
  return g_playing;
}
