#include "pc/sound/rate_converter.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "pc/core/worker_thread.h"

namespace pc {

namespace {

// 20-bit precision, 91 % of the band kept, and faster than a plain windowed-sinc converter;
// bench/resampler measured the medium recipe against it (see there).
constexpr unsigned long kRecipe = SOXR_HQ;

// Ratios the converter is asked for: a card at a few kHz up to one at several hundred.
constexpr double kMinRatio = 1.0 / 256;
constexpr double kMaxRatio = 256.0;

// Zero input this long puts every tap of the converter's filter on silence, so after it the
// converter's output is exactly zero until the input is not.
constexpr std::uint64_t kQuietAfterFrames = 1024;

// Blocks gathered before converting while the output goes off the machine's thread.
constexpr std::size_t kGatherBlocks = 256;

}  // namespace

// One converter for each side: they make what one for both sides would, and the two can run
// at once.
struct RateConverter::Soxr {
  std::array<soxr_t, 2> side{};
  int sides = 0;
  double ratio = 0.0;  // the converters', 0 while there are none
  // Clearing a converter designs its filter again, which costs as much as making it: done when
  // the converter is next used, so that one replaced or never used again costs nothing.
  bool stale = false;
  ~Soxr() { drop(); }
  void drop() {
    for (soxr_t& s : side) soxr_delete(std::exchange(s, nullptr));
  }
  bool made() const { return side[0] != nullptr; }
  void clear() { stale = made(); }

  // Ready for the ratio, holding nothing of what came before the last clear(): a converter's
  // ratio is fixed when it is made, so a new one makes a new one.
  void make(double inputRate, double outputRate, int channels) {
    if (made() && ratio == outputRate / inputRate) {
      if (std::exchange(stale, false))
        for (int i = 0; i < sides; ++i) soxr_clear(side[static_cast<std::size_t>(i)]);
      return;
    }
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    soxr_quality_spec_t quality = soxr_quality_spec(kRecipe, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // one thread: the same output always
    std::array<soxr_t, 2> fresh{};
    for (int i = 0; i < channels; ++i) {
      soxr_error_t error = nullptr;
      fresh[static_cast<std::size_t>(i)] =
          soxr_create(inputRate, outputRate, 1, &error, &io, &quality, &runtime);
      if (!fresh[static_cast<std::size_t>(i)]) {
        for (soxr_t f : fresh) soxr_delete(f);
        throw std::runtime_error(std::string("resampler: ") + soxr_strerror(error));
      }
    }
    drop();
    side = fresh;
    sides = channels;
    ratio = outputRate / inputRate;
    stale = false;
  }
};

void RateConverter::CheckRates(double inputRate, int outputRate) {
  double ratio = static_cast<double>(outputRate) / inputRate;
  if (!(ratio >= kMinRatio && ratio <= kMaxRatio))
    throw std::invalid_argument("audio rate out of range");
}

// A device already at the output rate needs no converter at all; the others get theirs when
// sound first reaches it (making one designs its filter, and rates change while a program sets
// a card up).
RateConverter::RateConverter(int samplesPerFrame, double inputRate, int outputRate)
    : samplesPerFrame_(samplesPerFrame),
      inputRate_(inputRate),
      outputRate_(outputRate),
      soxr_(std::make_unique<Soxr>()) {
  if (samplesPerFrame != 1 && samplesPerFrame != 2)
    throw std::invalid_argument("audio channel: mono or stereo only");
  CheckRates(inputRate, outputRate);
}

RateConverter::~RateConverter() = default;

// Blocks of about 2 ms of input: small enough for a live sink, big enough to be efficient.
std::size_t RateConverter::blockFrames() const {
  return std::max<std::size_t>(32, static_cast<std::size_t>(inputRate_ / 500.0));
}

void RateConverter::setOutputRate(int outputRate) {
  CheckRates(inputRate_, outputRate);
  outputRate_ = outputRate;
  fedIn_ = madeOut_ = 0;
}

void RateConverter::begin(std::size_t leadingSilence) {
  resetConverter();
  pending_.clear();
  out_.assign(leadingSilence * samplesPerFrame_, 0.0f);
  outRead_ = 0;
  // A converter that has taken nothing holds silence, as after a long quiet stretch.
  quiet_ = true;
  silentFrames_ = kQuietAfterFrames;
}

void RateConverter::finishInput() {
  resample(true);
}

void RateConverter::setInputRate(double rate, bool streaming) {
  if (rate == inputRate_) return;
  CheckRates(rate, outputRate_);
  if (streaming) {
    resample(false);
    if (!identity() && !quiet_) convert({}, true);
  }
  inputRate_ = rate;
  fedIn_ = madeOut_ = 0;
  soxr_->clear();
}

void RateConverter::gatherBlocks(WorkerThread* side) {
  gather_ = true;
  side_ = side;
}

void RateConverter::convertEachBlock() {
  gather_ = false;
  side_ = nullptr;
  convertWholeBlocks();
}

void RateConverter::take(std::span<const float> samples) {
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  std::size_t gather = gather_ ? kGatherBlocks : 1;
  if (pending_.size() >= blockFrames() * samplesPerFrame_ * gather) convertWholeBlocks();
}

// Whole blocks only, so that what becomes of the input does not depend on how it arrived. Once
// the input has been zero for kQuietAfterFrames, the converter is drained and zero frames are
// given at the ratio instead; the blocks that go to the converter in a row go in one call.
void RateConverter::convertWholeBlocks() {
  std::size_t block = blockFrames() * samplesPerFrame_;
  std::size_t whole = pending_.size() / block * block;
  if (whole == 0) return;
  std::span<const float> all(pending_.data(), whole);
  if (identity()) {
    out_.insert(out_.end(), all.begin(), all.end());
  } else {
    std::size_t runFrom = 0, runTo = 0;  // blocks taken for the converter, not yet given it
    auto giveRun = [&] {
      if (runTo > runFrom) convert(all.subspan(runFrom, runTo - runFrom), false);
      runFrom = runTo;
    };
    auto frames = static_cast<std::uint64_t>(block / samplesPerFrame_);
    for (std::size_t at = 0; at < whole; at += block) {
      std::span<const float> b = all.subspan(at, block);
      bool silent = std::all_of(b.begin(), b.end(), [](float v) { return v == 0.0f; });
      if (silent && silentFrames_ >= kQuietAfterFrames) {
        giveRun();
        if (!quiet_) {
          convert({}, true);  // what the converter still holds comes out, on silence as it would
          quiet_ = true;
        }
        giveQuietFrames(frames);
        silentFrames_ += frames;
        runFrom = runTo = at + block;
        continue;
      }
      silentFrames_ = silent ? silentFrames_ + frames : 0;
      if (quiet_) {
        leaveQuiet();
        runFrom = at;
      }
      runTo = at + block;
    }
    giveRun();
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
}

void RateConverter::giveQuietFrames(std::uint64_t inputFrames) {
  // Counted from the converter's last reset, so that the frames its drain held back (they are
  // silence) are given here too and the sound comes back on time.
  fedIn_ += inputFrames;
  auto due = static_cast<std::uint64_t>(static_cast<double>(fedIn_) * ratio());
  if (due <= madeOut_) return;
  out_.resize(out_.size() + static_cast<std::size_t>(due - madeOut_) * samplesPerFrame_, 0.0f);
  madeOut_ = due;
}

void RateConverter::leaveQuiet() {
  if (!quiet_) return;
  resetConverter();
  quiet_ = false;
}

void RateConverter::resetConverter() {
  soxr_->clear();
  fedIn_ = madeOut_ = 0;
}

// Converts what is left in pending_; with endOfInput also drains.
void RateConverter::resample(bool endOfInput) {
  convertWholeBlocks();
  if (identity()) {
    out_.insert(out_.end(), pending_.begin(), pending_.end());
  } else if (quiet_ &&
             std::all_of(pending_.begin(), pending_.end(), [](float v) { return v == 0.0f; })) {
    giveQuietFrames(pending_.size() / samplesPerFrame_);
  } else {
    leaveQuiet();
    convert(pending_, endOfInput);
  }
  pending_.clear();
}

void RateConverter::convert(std::span<const float> in, bool endOfInput) {
  // A converter nothing has reached since it was made or cleared holds nothing to drain.
  if (in.empty() && (!soxr_->made() || soxr_->stale)) return;
  soxr_->make(inputRate_, outputRate_, samplesPerFrame_);
  std::size_t frames = in.size() / samplesPerFrame_;
  const float* sides[2] = {in.data(), nullptr};
  if (samplesPerFrame_ == 2) {
    split_.resize(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
      split_[i] = in[2 * i];
      split_[frames + i] = in[2 * i + 1];
    }
    sides[0] = split_.data();
    sides[1] = split_.data() + frames;
  }
  std::size_t used = 0, usedRight = 0, made = 0;
  if (samplesPerFrame_ == 1) {
    // Mono comes out as the frames themselves: the converter writes them in place.
    std::size_t old = out_.size();
    used = convertSide(0, sides[0], frames, endOfInput, out_, old);
    made = madeCount_[0];
    out_.resize(old + made);
  } else {
    if (side_) {
      // The right side on the other thread while the left one is done here.
      side_->post([&] { usedRight = convertSide(1, sides[1], frames, endOfInput, made_[1], 0); });
      used = convertSide(0, sides[0], frames, endOfInput, made_[0], 0);
      side_->drain();
    } else {
      used = convertSide(0, sides[0], frames, endOfInput, made_[0], 0);
      usedRight = convertSide(1, sides[1], frames, endOfInput, made_[1], 0);
    }
    made = madeCount_[0];
    if (madeCount_[1] != made || usedRight != used)
      throw std::logic_error("resampler: the two sides came apart");
    std::size_t old = out_.size();
    out_.resize(old + 2 * made);
    float* out = out_.data() + old;
    for (std::size_t i = 0; i < made; ++i) {
      out[2 * i] = made_[0][i];
      out[2 * i + 1] = made_[1][i];
    }
  }
  fedIn_ += used;
  madeOut_ += made;
}

// One side's input through its converter, into `made` from `at` on (madeCount_[side] of them;
// `made` may be left longer); then, to drain, no input (a null buffer) until nothing more comes
// out. Returns the input frames taken.
std::size_t RateConverter::convertSide(int side, const float* data, std::size_t frames,
                                       bool endOfInput, std::vector<float>& made, std::size_t at) {
  auto s = static_cast<std::size_t>(side);
  soxr_t state = soxr_->side[s];
  double ratio = this->ratio();
  std::size_t count = 0;
  std::size_t done = 0;
  bool draining = false;
  for (;;) {
    std::size_t left = frames - done;
    if (left == 0 && !draining) {
      if (!endOfInput) break;
      draining = true;
    }
    auto capacity = static_cast<std::size_t>(std::ceil(static_cast<double>(left) * ratio)) + 256;
    // Grown, never shrunk: the converter writes what it makes, nothing needs clearing first.
    if (made.size() < at + count + capacity) made.resize(at + count + capacity);
    const float* from[1] = {data + done};
    float* to[1] = {made.data() + at + count};
    std::size_t used = 0, got = 0;
    soxr_error_t error =
        soxr_process(state, draining ? nullptr : from, left, &used, to, capacity, &got);
    if (error) throw std::runtime_error(std::string("resampler: ") + soxr_strerror(error));
    count += got;
    done += used;
    if (draining && got == 0) break;
  }
  madeCount_[s] = count;
  return done;
}

void RateConverter::consume(std::size_t frames) {
  outRead_ += std::min(frames, available()) * samplesPerFrame_;
  // Keep the buffer from growing: drop what was read once it is the bigger part.
  if (outRead_ > 4096 && outRead_ * 2 > out_.size()) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outRead_));
    outRead_ = 0;
  }
}

}  // namespace pc
