#pragma once
// A callback registered with something that outlives its owner (an event in the queue, the host
// hook, a frame or audio sink) is undone when its Registration is destroyed or released, so that
// nothing calls into an object that is gone. Move-only: one owner undoes it, once.
#include <cstdint>
#include <utility>

namespace pc {

class Registration {
 public:
  using Undo = void (*)(void* registry, std::uint64_t id);

  Registration() = default;
  Registration(void* registry, std::uint64_t id, Undo undo)
      : registry_(registry), id_(id), undo_(undo) {}
  Registration(Registration&& o) noexcept
      : registry_(o.registry_), id_(o.id_), undo_(std::exchange(o.undo_, nullptr)) {}
  Registration& operator=(Registration&& o) noexcept {
    if (this != &o) {
      release();
      registry_ = o.registry_;
      id_ = o.id_;
      undo_ = std::exchange(o.undo_, nullptr);
    }
    return *this;
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() { release(); }

  // Undoes the registration now; harmless when it was undone already or its event has run.
  void release() {
    if (Undo undo = std::exchange(undo_, nullptr)) undo(registry_, id_);
  }
  explicit operator bool() const { return undo_ != nullptr; }
  std::uint64_t id() const { return id_; }

 private:
  void* registry_ = nullptr;
  std::uint64_t id_ = 0;
  Undo undo_ = nullptr;
};

}  // namespace pc
