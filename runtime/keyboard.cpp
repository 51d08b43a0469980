#include "runtime/keyboard.h"

#include "runtime/cpu.h"

namespace rt {

namespace {
// The scan code of an extended key, waiting to be read.
int g_pendingScan = -1;
}  // namespace

void ResetKeyboardState() {
  g_pendingScan = -1;
}

bool KeyPressed() {
  if (g_pendingScan >= 0) return true;
  Registers r;
  r.setAh(0x01);
  Intr(0x16, r);
  return !r.zero;
}

char ReadKey() {
  if (g_pendingScan >= 0) {
    char c = static_cast<char>(g_pendingScan);
    g_pendingScan = -1;
    return c;
  }
  Registers r;
  r.setAh(0x00);
  Intr(0x16, r);
  if (r.al() == 0) g_pendingScan = r.ah();
  return static_cast<char>(r.al());
}

}  // namespace rt
