#include "pc/sound/mix_worker.h"

namespace pc {

namespace {

// About a third of a second of a stereo card at 48 kHz: few hand-overs, little held.
constexpr std::size_t kBatchSamples = 1 << 15;
// Batches handed over and not yet done before the machine waits: it may run ahead of the
// worker, but not without bound.
constexpr std::size_t kMaxQueued = 4;

}  // namespace

MixWorker::MixWorker(Execute execute)
    : execute_(std::move(execute)), filling_(takeSpare()), thread_("mixer", kMaxQueued) {}

MixWorker::~MixWorker() {
  post();
}

void MixWorker::push(RateConverter* converter, std::span<const float> samples) {
  MixBatch& b = *filling_;
  b.operations.push_back({.kind = MixOperation::Kind::kPush,
                          .converter = converter,
                          .offset = b.samples.size(),
                          .count = samples.size()});
  b.samples.insert(b.samples.end(), samples.begin(), samples.end());
}

void MixWorker::setRate(RateConverter* converter, double rate) {
  filling_->operations.push_back(
      {.kind = MixOperation::Kind::kSetRate, .converter = converter, .rate = rate});
}

void MixWorker::mix(std::uint64_t upTo) {
  std::vector<MixOperation>& ops = filling_->operations;
  if (!ops.empty() && ops.back().kind == MixOperation::Kind::kMix)
    ops.back().upTo = upTo;
  else
    ops.push_back({.kind = MixOperation::Kind::kMix, .upTo = upTo});
  if (filling_->samples.size() >= kBatchSamples) post();
}

void MixWorker::drain() {
  post();
  thread_.drain();
}

// Hands the filling batch over (unless it is empty); it comes back to the spares once done.
void MixWorker::post() {
  if (filling_->operations.empty()) return;
  MixBatch* batch = filling_;
  thread_.post([this, batch] {
    // Back to the spares however the work ends.
    struct Recycle {
      MixWorker* worker;
      MixBatch* batch;
      ~Recycle() {
        batch->clear();
        worker->batches_.giveBack(batch);
      }
    } recycle{this, batch};
    execute_(*batch);
  });
  filling_ = takeSpare();
}

}  // namespace pc
