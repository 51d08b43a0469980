#pragma once
// The keys waiting in the BIOS buffer, taken as a program takes them through int 16h (AH=01h to
// look, AH=00h to take), for tests of what reaches the buffer.
#include <vector>

#include "pc/machine.h"

namespace testsupport {

inline std::vector<pc::KeyStroke> TakeBiosKeys(pc::Machine& m) {
  std::vector<pc::KeyStroke> keys;
  for (;;) {
    pc::Registers r;
    r.setAh(0x01);
    m.interrupt(0x16, r);
    if (r.zero) return keys;
    r.setAh(0x00);
    m.interrupt(0x16, r);
    keys.push_back({r.ah(), r.al()});
  }
}

}  // namespace testsupport
