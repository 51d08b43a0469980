// TUNEPLAY: plays one compressed module through the wavetable or the DMA sound card until a key
// is pressed.
#include "host/main.h"
#include "programs/tuneplay_program.h"

int main(int argc, char** argv) {
  return host::Main(argc, argv, TuneplayProgram());
}
