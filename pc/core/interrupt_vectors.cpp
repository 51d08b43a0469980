#include "pc/core/interrupt_vectors.h"

namespace pc {

namespace {
// What an unused vector points to on a PC: an interrupt return.
void Iret(Registers&) {}
}  // namespace

InterruptVectors::InterruptVectors() {
  reset();
}

void InterruptVectors::reset() {
  table_.fill(InterruptHandler(Iret));
  changes_.fill(0);
}

void InterruptVectors::set(std::uint8_t vector, InterruptHandler handler) {
  table_[vector] = handler ? std::move(handler) : InterruptHandler(Iret);
  ++changes_[vector];
}

}  // namespace pc
