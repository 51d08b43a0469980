/*
 * Carries out the hotkeys' captures and answers each with a one-line message, into which the
 * writers' own errors are turned. One frame sink serves both the screenshot and the video, while a
 * sound recorder is attached to the machine's audio only for as long as it records. Each toggle
 * starts a recording when none is running and otherwise stops it, and finish() stops whatever
 * still runs.
 */
#include "host/capture/hotkey_captures.h"

#include <fmt/format.h>

#include <ctime>
#include <stdexcept>

#include "host/capture/capture_names.h"
#include "host/capture/png_writer.h"
#include "host/capture/state_dump.h"

namespace host {

HotkeyCaptures::HotkeyCaptures(pc::Machine& machine, FrameSinks& frames, std::string programName,
                               ShownFrame shown)
    : machine_(machine),
      frames_(frames),
      programName_(std::move(programName)),
      shown_(std::move(shown)) {
  // With the picture kept elsewhere, frames are wanted here only while a video is recorded.
  sink_ = frames_.add(
      [this](const pc::Frame& frame) {
        // Copied, since the screenshot may be asked for long after this call has returned.
        if (!shown_) {
          last_.copyFrom(frame);
          haveFrame_ = true;
        }
        if (video_) video_->addFrame(frame);
      },
      !shown_);
}

HotkeyCaptures::~HotkeyCaptures() {
  // The frame callback uses this object and the audio was given a bare pointer to the recorder, so
  // both are detached before any member is destroyed.
  sink_.release();
  soundSink_.release();
}

std::string HotkeyCaptures::screenshot() {
  // A given shown_ decides alone, even when it returns null; last_ counts only once a frame has
  // been copied into it.
  const pc::Frame* picture = shown_ ? shown_() : haveFrame_ ? &last_ : nullptr;
  if (!picture) return "screenshot: no picture yet";
  std::string path = CaptureName(programName_, "png", std::time(nullptr));
  try {
    WritePng(*picture, path);
  } catch (const PngError& e) {
    return fmt::format("screenshot not saved: {}", e.what());
  }
  return fmt::format("screenshot saved as {}", path);
}

std::string HotkeyCaptures::dumpState() {
  std::string folder = CaptureName(programName_, "state", std::time(nullptr));
  try {
    WriteStateDump(machine_, folder);
  } catch (const StateDumpError& e) {
    return fmt::format("state not saved: {}", e.what());
  }
  return fmt::format("state saved in {}", folder);
}

std::string HotkeyCaptures::toggleSoundRecording(pc::Nanos now) {
  if (sound_) {
    // Output started only for this recording ends with it, faded out like any other.
    if (startedSound_) machine_.audio().finish(now);
    startedSound_ = false;
    return stopSound();
  }
  std::string path = CaptureName(programName_, "wav", std::time(nullptr));
  try {
    sound_ = std::make_unique<AudioRecorder>(path, machine_.audio().outputRate());
  } catch (const RecordError& e) {
    return fmt::format("sound recording not started: {}", e.what());
  }
  soundPath_ = path;
  // Attached before the output is started, so that the recorder is there for its first samples.
  soundSink_ = machine_.audio().addSink(sound_.get());
  if (!machine_.audio().started()) {
    machine_.audio().start(now);
    startedSound_ = true;
  }
  return fmt::format("recording sound to {} (Ctrl+F6 stops)", path);
}

std::string HotkeyCaptures::stopSound() {
  // Detached first, so that no samples are handed over while the file is completed or after the
  // recorder is gone.
  soundSink_.release();
  std::string message = fmt::format("sound saved as {}", soundPath_);
  try {
    sound_->commit();
  } catch (const RecordError& e) {
    message = fmt::format("sound recording failed: {}", e.what());
  }
  sound_.reset();
  return message;
}

std::string HotkeyCaptures::toggleVideoRecording() {
  if (video_) return stopVideo();
  std::string path = CaptureName(programName_, "y4m", std::time(nullptr));
  try {
    video_ = std::make_unique<Y4mWriter>(path);
  } catch (const std::runtime_error& e) {
    return fmt::format("video recording not started: {}", e.what());
  }
  videoPath_ = path;
  frames_.setWanted(sink_, true);
  return fmt::format("recording video to {} (Ctrl+F7 stops)", path);
}

std::string HotkeyCaptures::stopVideo() {
  std::string message = fmt::format("video saved as {}", videoPath_);
  try {
    video_->finish();
  } catch (const std::runtime_error& e) {
    message = fmt::format("video recording failed: {}", e.what());
  }
  video_.reset();
  // Back to the constructor's choice: without shown_ the frames are still needed for last_, with
  // it the sink goes idle.
  frames_.setWanted(sink_, !shown_);
  return message;
}

std::vector<std::string> HotkeyCaptures::finish() {
  std::vector<std::string> messages;
  if (sound_) messages.push_back(stopSound());
  if (video_) messages.push_back(stopVideo());
  return messages;
}

}  // namespace host
