#include "runtime/session.h"

#include <stdexcept>

#include "runtime/heap.h"
#include "runtime/system.h"

namespace rt {

namespace {
Session* g_current = nullptr;
}  // namespace

Session::Session(pc::Machine& machine, SessionOptions options)
    : machine_(machine), options_(std::move(options)), previous_(g_current) {
  heap_ = std::make_unique<Heap>(machine_.memory().data(), options_.heapStart, options_.heapEnd);
  g_current = this;
  ResetSystemState();
}

Session::~Session() {
  g_current = previous_;
}

Session& Session::Current() {
  if (!g_current) throw std::logic_error("no runtime session is active");
  return *g_current;
}

bool Session::Active() {
  return g_current != nullptr;
}

std::uint8_t* Session::allocateStatic(std::uint32_t size, std::uint32_t align) {
  if (align == 0) align = 1;
  std::uint32_t at = (staticNext_ + align - 1) / align * align;
  if (at + size > options_.heapStart) RunError(203);
  staticNext_ = at + size;
  return machine_.memory().at(at);
}

std::uint8_t* Session::staticArea(const void* owner, std::uint32_t size, std::uint32_t align) {
  std::uint8_t*& area = staticAreas_[owner];
  if (!area) area = allocateStatic(size, align);
  return area;
}

}  // namespace rt
