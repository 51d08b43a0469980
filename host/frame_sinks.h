#pragma once
// Several consumers of the VGA's frames (window, recorder, screenshots) behind its one sink.
// Pictures are only rendered while at least one consumer wants them.
#include <functional>
#include <vector>

#include "pc/frame.h"
#include "pc/vga.h"

namespace host {

class FrameSinks {
 public:
  using Sink = std::function<void(const pc::Frame&)>;
  using Id = std::size_t;

  explicit FrameSinks(pc::Vga& vga) : vga_(vga) {}
  ~FrameSinks() { vga_.setFrameSink(nullptr); }
  FrameSinks(const FrameSinks&) = delete;
  FrameSinks& operator=(const FrameSinks&) = delete;

  Id add(Sink sink, bool wanted = true) {
    sinks_.push_back({std::move(sink), wanted});
    update();
    return sinks_.size() - 1;
  }
  void setWanted(Id id, bool wanted) {
    if (sinks_[id].wanted == wanted) return;
    sinks_[id].wanted = wanted;
    update();
  }

 private:
  struct Entry {
    Sink sink;
    bool wanted;
  };
  void update() {
    bool any = false;
    for (const Entry& e : sinks_) any = any || e.wanted;
    if (any == connected_) return;
    connected_ = any;
    if (!any) {
      vga_.setFrameSink(nullptr);
      return;
    }
    vga_.setFrameSink([this](const pc::Frame& frame) {
      for (const Entry& e : sinks_)
        if (e.wanted) e.sink(frame);
    });
  }

  pc::Vga& vga_;
  std::vector<Entry> sinks_;
  bool connected_ = false;
};

}  // namespace host
