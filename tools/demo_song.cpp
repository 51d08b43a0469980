/*
 * Writes the demo song into a module: the samples first, then six patterns, then the order list
 * that plays them in nine positions. Each pattern function lays down shared drum, bass and chord
 * parts and adds its own lead and effects through Writer. Writing a note replaces the whole cell,
 * while adding an effect keeps the note, so the effects have to come after the notes they change.
 * Speed and tempo carry over from one pattern to the next until set again.
 */
#include "tools/demo_song.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "music/tables.h"
#include "tools/demo_samples.h"

namespace demo {

namespace {

enum Channel { kDrums = 0, kBass = 1, kLead = 2, kChords = 3 };
// Sample numbers in cells count from 1, as 0 means no sample; Song() subtracts 1 to find the slot.
enum Instrument : std::uint8_t { kBassSample = 1, kLeadSample, kKick, kSnare, kChip, kHat };

// "A2" → period of A in octave 2 (octaves 1-3, as the period table has them); "C#1" too.
std::uint16_t Period(const std::string& note) {
  // Two characters per semitone, so the place found, halved, is the semitone: "A2" is looked up as
  // "A-" at 18, semitone 9, and in octave 2 gives entry 12 + 9 = 21.
  static const std::string kNames = "C-C#D-D#E-F-F#G-G#A-A#B-";
  std::string name = note.substr(0, note.size() - 1);
  if (name.size() == 1) name += '-';
  auto at = kNames.find(name);
  int octave = note.back() - '1';
  // An odd place is a match across two names, such as "-D", and no note.
  if (at == std::string::npos || at % 2 || octave < 0 || octave > 2) {
    throw std::logic_error("bad note " + note);
  }
  return PeriodTable[0][octave * 12 + static_cast<int>(at / 2)];
}

class Writer {
 public:
  explicit Writer(modfile::Module& m) : m_(m) {}

  void note(int pattern, int row, int ch, const std::string& n, std::uint8_t sample,
            std::uint8_t effect = 0, std::uint8_t param = 0) {
    // Replaces the effect too: a note written without one clears what fx() put there before.
    m_.setCell(pattern, row, ch, {Period(n), sample, effect, param});
  }
  // Only an effect; the cell's note and sample stay.
  void fx(int pattern, int row, int ch, std::uint8_t effect, std::uint8_t param) {
    modfile::Cell c = m_.cell(pattern, row, ch);
    c.effect = effect;
    c.param = param;
    m_.setCell(pattern, row, ch, c);
  }
  // Notes one per `step` rows from `row`: "." holds, "-" lets the effect column alone too.
  void line(int pattern, int row, int ch, const std::string& notes, std::uint8_t sample, int step) {
    std::istringstream in(notes);
    std::string token;
    for (int r = row; in >> token; r += step) {
      // Both signs leave the cell untouched and just use up a step. At step 2 from row 0, "E3 . .
      // D3" strikes on rows 0 and 6.
      if (token != "." && token != "-") note(pattern, r, ch, token, sample);
    }
  }

 private:
  modfile::Module& m_;
};

struct Chord {
  const char* bassRoot;   // octave 1
  const char* chordRoot;  // octave 2
  std::uint8_t arpeggio;  // minor 37h, major 47h
};
// Four chords of 16 rows fill a pattern. The arpeggio digits are semitones above the root: 0x37 on
// A adds C and E.
constexpr Chord kProgression[4] = {
    {"A1", "A2", 0x37}, {"F1", "F2", 0x47}, {"C1", "C2", 0x47}, {"G1", "G2", 0x47}};

void Drums(Writer& w, int p, bool full, bool ghostSnares) {
  for (int r = 0; r < 64; r += 8) {
    w.note(p, r, kDrums, "C2", kKick);
    if (full) {
      w.note(p, r + 2, kDrums, "C2", kHat, 0xC, 0x18);
      w.note(p, r + 4, kDrums, "C2", kSnare);
      w.note(p, r + 6, kDrums, "C2", kHat, 0xC, 0x28);
    } else {
      w.note(p, r + 4, kDrums, "C2", kHat, 0xC, 0x20);
    }
    // Falls on rows 15, 31, 47 and 63. Effect 9 with 4 starts 4 * 256 = 1024 bytes into the snare,
    // past its loud attack.
    if (ghostSnares && r % 16 == 8) w.note(p, r + 7, kDrums, "C2", kSnare, 0x9, 0x04);
  }
}

void Bass(Writer& w, int p, bool busy) {
  for (int c = 0; c < 4; ++c) {
    int base = c * 16;
    std::string root = kProgression[c].bassRoot;
    std::string up = root.substr(0, root.size() - 1) + "2";
    w.note(p, base, kBass, root, kBassSample);
    w.note(p, base + 6, kBass, up, kBassSample);
    w.note(p, base + 8, kBass, root, kBassSample);
    if (busy) {
      w.note(p, base + 3, kBass, root, kBassSample);
      w.note(p, base + 11, kBass, root, kBassSample);
      w.note(p, base + 14, kBass, up, kBassSample, 0x2, 0x02);  // a small fall at the end
    }
  }
}

void Chords(Writer& w, int p, int everyRows) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 16; ++r) {
      int row = c * 16 + r;
      if (r % everyRows == 0) {
        w.note(p, row, kChords, kProgression[c].chordRoot, kChip, 0x0, kProgression[c].arpeggio);
      } else {
        // An arpeggio lasts only for its own row, so the rows between strikes repeat it to keep
        // the chord sounding.
        w.fx(p, row, kChords, 0x0, kProgression[c].arpeggio);
      }
    }
  }
}

void Intro(Writer& w, int p) {
  Drums(w, p, false, false);
  Bass(w, p, false);
  w.fx(p, 0, kBass, 0xC, 0x10);  // the bass comes in quietly and swells
  // The slide adds 1 on each tick but a row's first, 5 a row at speed 6: from 16 to 41 by row 5.
  // The bass note on row 6 then brings back the sample's own volume.
  for (int r = 1; r < 16; ++r) w.fx(p, r, kBass, 0xA, 0x10);
  Chords(w, p, 8);
  // Effect F sets the speed below 0x20 and the tempo from there up (0x7D is 125). A cell holds one
  // effect, so the two need separate channels.
  w.fx(p, 0, kDrums, 0xF, 0x06);
  w.fx(p, 0, kLead, 0xF, 0x7D);
}

void MainA(Writer& w, int p) {
  Drums(w, p, true, false);
  Bass(w, p, true);
  Chords(w, p, 4);
  w.line(p, 0, kLead, "E3 . . D3 . C3 . A2", kLeadSample, 2);
  w.line(p, 16, kLead, "C3 . . . A2 C3 D3 .", kLeadSample, 2);
  w.line(p, 32, kLead, "E3 . G3 . E3 D3 C3 .", kLeadSample, 2);
  w.line(p, 48, kLead, "D3 . . . B2 . G2 .", kLeadSample, 2);
  // Long notes sing with vibrato and fade a little.
  for (int r : {2, 18, 50}) {
    w.fx(p, r, kLead, 0x4, 0x46);
    // A parameter of 0 goes on with the vibrato set on the row before; effect 6 then keeps it
    // going while its own parameter lowers the volume.
    w.fx(p, r + 1, kLead, 0x4, 0x00);
    w.fx(p, r + 2, kLead, 0x6, 0x01);
  }
  w.fx(p, 62, kLead, 0xA, 0x04);
  w.fx(p, 63, kLead, 0xA, 0x04);
}

void MainB(Writer& w, int p) {
  Drums(w, p, true, true);
  Bass(w, p, true);
  Chords(w, p, 2);
  w.line(p, 0, kLead, "A2 . C3 . E3 . . .", kLeadSample, 2);
  w.line(p, 16, kLead, "F3 . E3 . C3 . . .", kLeadSample, 2);
  w.line(p, 32, kLead, "G3 . . . E3 . C3 .", kLeadSample, 2);
  w.line(p, 48, kLead, "B2 . D3 . G3 . . .", kLeadSample, 2);
  // Glides into the next note instead of striking it.
  w.note(p, 6, kLead, "G3", 0, 0x3, 0x08);
  w.fx(p, 7, kLead, 0x3, 0x00);
  // Sample number 0 keeps the sounding sample and its volume; the note is only the pitch to glide
  // to.
  w.note(p, 22, kLead, "A2", 0, 0x3, 0x0C);
  w.note(p, 54, kLead, "A3", 0, 0x3, 0x06);
  w.fx(p, 55, kLead, 0x3, 0x00);
  // Goes on gliding while the volume falls, and makes the G3 that line() put on this row a target
  // instead of a new strike.
  w.fx(p, 56, kLead, 0x5, 0x02);
  // A lead note that starts inside its sample: a softer attack.
  w.note(p, 40, kLead, "E3", kLeadSample, 0x9, 0x04);
  // Needed because this pattern also follows the bridge, which leaves speed 5 and tempo 140
  // behind.
  w.fx(p, 0, kBass, 0xF, 0x06);
  w.fx(p, 0, kLead, 0xF, 0x7D);
}

void Breakdown(Writer& w, int p) {
  for (int r = 0; r < 48; r += 16) w.note(p, r, kDrums, "C2", kKick);
  // A snare roll that grows louder, faster at the end.
  for (int r = 32; r < 48; r += r < 40 ? 2 : 1) {
    // Twelve hits, on every other row up to 38 and on each row from 40, with volumes from 16 to
    // 61, inside the limit of 64. The first replaces the kick on row 32.
    w.note(p, r, kDrums, "C2", kSnare, 0xC, static_cast<std::uint8_t>(16 + (r - 32) * 3));
  }
  w.note(p, 0, kBass, "A1", kBassSample);
  w.note(p, 16, kBass, "F1", kBassSample, 0x1, 0x01);  // bends upwards
  w.note(p, 32, kBass, "E1", kBassSample);
  w.line(p, 0, kLead, "A3 . . . . . . .", kLeadSample, 2);
  w.fx(p, 2, kLead, 0x4, 0x68);
  // Loses 5 a row, so the lead, starting at volume 50, is silent after ten of these rows.
  for (int r = 3; r < 16; ++r) w.fx(p, r, kLead, 0x6, 0x01);
  w.note(p, 16, kLead, "E3", kLeadSample, 0x1, 0x02);
  w.note(p, 24, kLead, "E3", kLeadSample, 0x2, 0x03);
  // Cuts the note at tick 3 of the row's 6; the 0xD2 below starts its note 2 ticks late.
  w.note(p, 40, kLead, "E3", kLeadSample, 0xE, 0xC3);  // stabs cut short
  w.note(p, 44, kLead, "E3", kLeadSample, 0xE, 0xC3);
  w.note(p, 46, kLead, "G3", kLeadSample, 0xE, 0xD2);  // and one late
  w.fx(p, 47, kBass, 0xD, 0x00);                       // the last 16 rows are skipped
}

void Bridge(Writer& w, int p) {
  Drums(w, p, true, false);
  Bass(w, p, true);
  Chords(w, p, 4);
  w.line(p, 0, kLead, "C3 D3 E3 . G3 . E3 .", kLeadSample, 2);
  w.line(p, 16, kLead, "A3 . G3 . E3 . D3 .", kLeadSample, 2);
  w.line(p, 32, kLead, "C3 . E3 . G3 . A3 .", kLeadSample, 2);
  w.line(p, 48, kLead, "B3 . . . . . . .", kLeadSample, 2);
  w.fx(p, 50, kLead, 0x4, 0x37);
  for (int r = 51; r < 64; ++r) w.fx(p, r, kLead, 0x6, 0x02);
  // A row now takes 5 * 2.5 / 140 s, about 0.089 s instead of 0.12 s.
  w.fx(p, 0, kBass, 0xF, 0x05);  // faster rows
  w.fx(p, 0, kLead, 0xF, 0x8C);  // and a faster tempo
}

void Turnaround(Writer& w, int p) {
  Drums(w, p, true, true);
  Bass(w, p, true);
  Chords(w, p, 4);
  w.line(p, 0, kLead, "E3 . . . . . . .", kLeadSample, 2);
  w.fx(p, 2, kLead, 0x4, 0x44);
  w.line(p, 32, kLead, "E3 D3 C3 B2 A2 . . .", kLeadSample, 2);
  for (int r = 42; r < 64; ++r) w.fx(p, r, kLead, 0xA, 0x01);
  // The parameter is a position in the order list, not a pattern number; position 1 holds pattern
  // 1 here. The bass has no note on row 63, so the cell is free.
  w.fx(p, 63, kBass, 0xB, 0x01);  // back to the first main part, for ever
  w.fx(p, 0, kBass, 0xF, 0x06);
  w.fx(p, 0, kLead, 0xF, 0x7D);
}

}  // namespace

modfile::Module Song() {
  modfile::Module m;
  m.title = "quantrel demo";
  m.channels = 4;
  m.tag = "M.K.";
  m.samples[kBassSample - 1] = Bass();
  m.samples[kLeadSample - 1] = Lead();
  m.samples[kKick - 1] = Kick();
  m.samples[kSnare - 1] = Snare();
  m.samples[kChip - 1] = Chip();
  m.samples[kHat - 1] = HiHat();
  Writer w(m);
  // The order list below refers to patterns by number, so these calls must stay in this sequence.
  Intro(w, m.addPattern());
  MainA(w, m.addPattern());
  MainB(w, m.addPattern());
  Breakdown(w, m.addPattern());
  Bridge(w, m.addPattern());
  Turnaround(w, m.addPattern());
  // One pass is seven full patterns at 7.68 s, the shortened breakdown at 5.76 s and the bridge at
  // about 5.71 s, 65.2 s in all.
  const std::uint8_t order[] = {0, 1, 2, 1, 3, 4, 2, 1, 5};
  // The entries are single bytes, so the size in bytes is the number of positions, 9.
  m.songLength = sizeof order;
  std::copy(std::begin(order), std::end(order), m.orders.begin());
  // Lies outside the nine positions; the jump on the last row of the turnaround decides where the
  // song goes on.
  m.restart = 127;
  return m;
}

}  // namespace demo
