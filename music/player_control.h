#pragma once
// The music library's public face: finds the sound card, starts and stops a loaded module on
// it. One module plays at a time.
#include <cstdint>

#include "music/module.h"
#include "music/player_state.h"

inline constexpr std::uint8_t kNoCard = 0;        // CardType without a card
inline constexpr std::uint8_t kSoundBlaster = 1;  // CardType of the DMA card
inline constexpr std::uint8_t kGus = 2;           // CardType of the wavetable card

extern std::uint8_t CardType;   // 0 no card, 1 the DMA card, 2 the wavetable card
extern std::uint16_t CardPort;  // base port of the card found
extern std::uint16_t CardIrq;   // interrupt line of the DMA card found

// Prefers the wavetable card when both are present.
void DetectCard();
// Copies the module's record into the playing record and starts the card's player. A module
// that is still playing is stopped first.
void StartModule(ModuleRecord*& Module);
void StopModule();
// True between StartModule and StopModule.
bool ModulePlaying();
