#include "host/capture/frame_sinks.h"

#include <algorithm>

namespace host {

pc::Registration FrameSinks::add(Sink sink, bool wanted) {
  std::uint64_t id = nextId_++;
  sinks_.push_back({id, std::move(sink), wanted, false});
  update();
  return pc::Registration(this, id, [](void* sinks, std::uint64_t sinkId) {
    static_cast<FrameSinks*>(sinks)->remove(sinkId);
  });
}

void FrameSinks::setWanted(const pc::Registration& sink, bool wanted) {
  for (Entry& e : sinks_) {
    if (e.id != sink.id() || e.removed || e.wanted == wanted) continue;
    e.wanted = wanted;
    update();
  }
}

void FrameSinks::remove(std::uint64_t id) {
  for (Entry& e : sinks_) {
    if (e.id != id) continue;
    // A sink that goes while frames are handed out (perhaps itself) is dropped once that is done.
    e.removed = true;
    e.wanted = false;
  }
  if (delivering_) return;
  std::erase_if(sinks_, [](const Entry& e) { return e.removed; });
  update();
}

void FrameSinks::update() {
  // Done when the frame has been handed out, not from within the VGA's call.
  if (delivering_) return;
  bool any = std::any_of(sinks_.begin(), sinks_.end(), [](const Entry& e) { return e.wanted; });
  if (any == connected_) return;
  connected_ = any;
  vga_.setFrameSink(any ? Sink([this](const pc::Frame& frame) { deliver(frame); }) : nullptr);
}

void FrameSinks::deliver(const pc::Frame& frame) {
  struct Delivering {
    FrameSinks& sinks;
    explicit Delivering(FrameSinks& s) : sinks(s) { sinks.delivering_ = true; }
    ~Delivering() {
      sinks.delivering_ = false;
      std::erase_if(sinks.sinks_, [](const Entry& e) { return e.removed; });
      sinks.update();
    }
  } delivering(*this);
  for (const Entry& e : sinks_)
    if (e.wanted) e.sink(frame);
}

}  // namespace host
