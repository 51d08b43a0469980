#pragma once
// How long a song plays before it comes round again, following its order list the way the
// players do: speed and tempo (Fxx), pattern breaks (Dxx) and position jumps (Bxx), the restart
// position after the last order position. E effects change no timing in the players (pattern
// loop and pattern delay are not played), so they change none here.
#include "tools/mod_file.h"

namespace modfile {

struct SongDuration {
  double seconds = 0;
  int rows = 0;      // rows played
  int loopsTo = -1;  // the order position played again next; -1 when nothing plays
};

// Until the first order position that would be played a second time. A tick lasts 2.5 / tempo
// seconds; F00 changes nothing, as in the players.
SongDuration Duration(const Module& module);

}  // namespace modfile
