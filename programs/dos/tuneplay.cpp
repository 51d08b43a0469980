// TUNEPLAY's entry point on DOS: the program alone, without the host's hints about the files
// it is given (they read the host's file system).
#include "host/main.h"
#include "programs/tuneplay_program.h"

int main(int argc, char** argv) {
  return host::Main(argc, argv, TuneplayProgram());
}
