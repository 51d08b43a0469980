#pragma once
// What the window's hotkeys save: the picture on screen as a PNG, and recordings of the sound
// (WAV) and of every frame (Y4M) started and stopped at will, the machine's state (a folder), under
// names with the time of day (capture_names.h) in the current folder. Each action gives back its
// one-line message.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/audio_recorder.h"
#include "host/capture/frame_sinks.h"
#include "host/capture/y4m_writer.h"
#include "pc/machine.h"
#include "pc/video/frame.h"

namespace host {

class HotkeyCaptures {
 public:
  // The picture on screen, kept by whoever shows it; nullptr before the first.
  using ShownFrame = std::function<const pc::Frame*()>;

  // Without `shown`, the last frame the VGA made is kept here for the screenshot.
  HotkeyCaptures(pc::Machine& machine, FrameSinks& frames, std::string programName,
                 ShownFrame shown = {});
  // Recordings still running are dropped: call finish() to keep them.
  ~HotkeyCaptures();
  HotkeyCaptures(const HotkeyCaptures&) = delete;
  HotkeyCaptures& operator=(const HotkeyCaptures&) = delete;

  std::string screenshot();
  std::string toggleSoundRecording(pc::Nanos now);
  std::string toggleVideoRecording();
  // The machine's state as --dump-state writes it, into a new folder.
  std::string dumpState();
  // Completes the recordings still running, once the machine's sound has ended; their messages.
  std::vector<std::string> finish();

 private:
  std::string stopSound();
  std::string stopVideo();

  pc::Machine& machine_;
  FrameSinks& frames_;
  pc::Registration sink_;
  std::string programName_;
  ShownFrame shown_;
  pc::Frame last_;
  bool haveFrame_ = false;
  std::unique_ptr<AudioRecorder> sound_;
  pc::Registration soundSink_;  // declared after sound_: undone before it goes
  std::string soundPath_;
  bool startedSound_ = false;  // the machine's sound output was started for the recording
  std::unique_ptr<Y4mWriter> video_;
  std::string videoPath_;
};

}  // namespace host
