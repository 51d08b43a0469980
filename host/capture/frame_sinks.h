#pragma once
// Several consumers of the VGA's frames (window, recorder, screenshots) behind its one sink.
// Pictures are only rendered while at least one consumer wants them.
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/core/registration.h"
#include "pc/video/frame.h"
#include "pc/video/vga.h"

namespace host {

class FrameSinks {
 public:
  using Sink = std::function<void(const pc::Frame&)>;

  explicit FrameSinks(pc::Vga& vga) : vga_(vga) {}
  ~FrameSinks() { vga_.setFrameSink(nullptr); }
  FrameSinks(const FrameSinks&) = delete;
  FrameSinks& operator=(const FrameSinks&) = delete;

  // The sink gets the frames while it is wanted, until its registration goes (which may happen
  // while it is being handed a frame; adding one then may not).
  [[nodiscard]] pc::Registration add(Sink sink, bool wanted = true);
  void setWanted(const pc::Registration& sink, bool wanted);
  std::size_t size() const { return sinks_.size(); }

 private:
  struct Entry {
    std::uint64_t id;
    Sink sink;
    bool wanted;
    bool removed = false;
  };
  void remove(std::uint64_t id);
  void update();
  void deliver(const pc::Frame& frame);

  pc::Vga& vga_;
  std::vector<Entry> sinks_;
  std::uint64_t nextId_ = 1;
  bool connected_ = false;
  bool delivering_ = false;
};

}  // namespace host
