/*
 * Makes a session current for as long as it lives, with its own heap and static areas, and resets
 * the runtime's global state at the start. Sessions nest: each remembers the one before and
 * restores it, so they must end in reverse order.
 */
#include "runtime/session.h"

#include <stdexcept>

#include "pc/machine.h"
#include "runtime/heap.h"
#include "runtime/system.h"

namespace rt {

Session::Session(pc::Machine& machine, SessionOptions options)
    : machine_(machine), options_(std::move(options)), previous_(current_) {
  heap_ = std::make_unique<Heap>(machine_.memory().data(), options_.heapStart, options_.heapEnd);
  current_ = this;
  ResetSystemState();
}

Session::~Session() {
  current_ = previous_;
}

void Session::NoSession() {
  throw std::logic_error("no runtime session is active");
}

bool Session::Active() {
  return current_ != nullptr;
}

std::uint8_t* Session::allocateStatic(std::uint32_t size, std::uint32_t align) {
  if (align == 0) align = 1;
  // Rounds up by division, so the alignment need not be a power of two: 0x1801 at 16 becomes
  // 0x1810.
  std::uint32_t at = (staticNext_ + align - 1) / align * align;
  if (at + size > options_.heapStart) RunError(203);
  staticNext_ = at + size;
  return machine_.memory().at(at);
}

std::uint8_t* Session::staticArea(const void* owner, std::uint32_t size, std::uint32_t align) {
  std::uint8_t*& area = staticAreas_[owner];
  // Size and alignment count only on the first request; later ones get the existing area whatever
  // they ask for.
  if (!area) area = allocateStatic(size, align);
  return area;
}

}  // namespace rt
