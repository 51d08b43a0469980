#pragma once
// One sound channel's frames from its device's rate to the output rate, through libsoxr.
//
// The input is converted in whole blocks of about 2 ms, fixed by the data and never by how it
// arrives, so what comes out does not depend on when anybody asks for it. Most of the time a
// card plays nothing, and a band-limited converter running over silence would be most of the
// cost of a recording: once the input has been zero long enough, zero frames are given at the
// ratio instead, until sound comes back and a fresh converter takes it. A device already at the
// output rate is copied through.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pc {

class WorkerThread;

class RateConverter {
 public:
  // Mono or stereo (`samplesPerFrame` 1 or 2); std::invalid_argument for other frames and for
  // rates the converter does not take.
  RateConverter(int samplesPerFrame, double inputRate, int outputRate);
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  // std::invalid_argument unless the converter takes input at `inputRate` to `outputRate`.
  static void CheckRates(double inputRate, int outputRate);

  int samplesPerFrame() const { return samplesPerFrame_; }
  double inputRate() const { return inputRate_; }
  // Output frames per input frame.
  double ratio() const { return static_cast<double>(outputRate_) / inputRate_; }

  // A new stream: nothing held, `leadingSilence` zero frames ready to be read first.
  void begin(std::size_t leadingSilence);
  // Whole frames of input, interleaved.
  void take(std::span<const float> samples);
  // The input from now on is at `rate`. While `streaming`, what came before leaves the old
  // converter first, drained (a converter's ratio is fixed), and the new one starts on silence.
  void setInputRate(double rate, bool streaming);
  // The end of the input: everything taken is converted and the converter drained.
  void finishInput();
  // Only between streams.
  void setOutputRate(int outputRate);

  // While the output goes off the machine's thread nobody waits for it: blocks gather and the
  // converter gets fewer, longer calls (what it makes does not depend on how it is called).
  // With `side`, the right side of a stereo channel is converted there meanwhile.
  void gatherBlocks(WorkerThread* side);
  // Back to converting each block as it comes; what was gathered is converted now.
  void convertEachBlock();

  // Converted frames not yet read: available() of them from ready() on.
  std::size_t available() const { return (out_.size() - outRead_) / samplesPerFrame_; }
  const float* ready() const { return out_.data() + outRead_; }
  // The last frame ever converted in this stream, read or not; null before the first.
  const float* lastFrame() const {
    return out_.size() >= static_cast<std::size_t>(samplesPerFrame_)
               ? out_.data() + out_.size() - samplesPerFrame_
               : nullptr;
  }
  void consume(std::size_t frames);

 private:
  struct Soxr;
  bool identity() const { return ratio() == 1.0; }
  std::size_t blockFrames() const;
  void convertWholeBlocks();
  void resample(bool endOfInput);
  void convert(std::span<const float> in, bool endOfInput);
  std::size_t convertSide(int side, const float* data, std::size_t frames, bool endOfInput,
                          std::vector<float>& made, std::size_t at);
  void giveQuietFrames(std::uint64_t inputFrames);
  void leaveQuiet();
  void resetConverter();

  int samplesPerFrame_;
  double inputRate_;
  int outputRate_;
  std::unique_ptr<Soxr> soxr_;
  WorkerThread* side_ = nullptr;
  bool gather_ = false;
  std::vector<float> pending_;              // input not yet converted: less than one block
  std::vector<float> out_;                  // converted, not yet read
  std::size_t outRead_ = 0;                 // of out_, the samples read
  std::vector<float> split_;                // the converter's input, a side at a time
  std::array<std::vector<float>, 2> made_;  // and a stereo one's output: the first madeCount_
  std::array<std::size_t, 2> madeCount_{};
  bool quiet_ = false;              // zero frames given instead of the converter's
  std::uint64_t silentFrames_ = 0;  // trailing input frames that were all zero
  std::uint64_t fedIn_ = 0;         // input frames since the converter's last reset
  std::uint64_t madeOut_ = 0;       // output frames made for them
};

}  // namespace pc
