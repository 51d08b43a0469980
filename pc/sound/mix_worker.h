#pragma once
// A second thread for the mixer's own work (resampling, mixing, the sinks), so that a recording
// is made while the machine runs on. The machine's thread writes what it would have done into
// batches of operations; the worker carries them out in the same order, so the output is that
// of doing them at once, bit for bit. Only where the machine must see their effect (a sink or
// channel coming or going, the end of a stream) does it wait for the worker to catch up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pc/core/spare_pool.h"
#include "pc/core/worker_thread.h"

namespace pc {

class RateConverter;

struct MixOperation {
  enum class Kind : std::uint8_t { kPush, kSetRate, kMix };
  Kind kind;
  RateConverter* converter = nullptr;  // kPush, kSetRate
  std::size_t offset = 0;              // kPush: where its samples start in the batch
  std::size_t count = 0;               // kPush: how many
  double rate = 0;                     // kSetRate
  std::uint64_t upTo = 0;              // kMix: output frames since start
};

struct MixBatch {
  std::vector<MixOperation> operations;
  std::vector<float> samples;
  void clear() {
    operations.clear();
    samples.clear();
  }
};

class MixWorker {
 public:
  using Execute = std::function<void(const MixBatch&)>;
  explicit MixWorker(Execute execute);
  // Finishes what was handed over, then stops the thread; errors are dropped (drain() first to
  // see them).
  ~MixWorker();
  MixWorker(const MixWorker&) = delete;
  MixWorker& operator=(const MixWorker&) = delete;

  void push(RateConverter* converter, std::span<const float> samples);
  void setRate(RateConverter* converter, double rate);
  // Mixing up to an output frame; consecutive ones become the last (what is mixed does not
  // depend on the steps it is mixed in).
  void mix(std::uint64_t upTo);
  // Returns once everything handed over is done; rethrows the first error the worker met.
  void drain();

 private:
  void post();
  MixBatch* takeSpare() {
    return batches_.take([] { return MixBatch{}; });
  }

  Execute execute_;
  SparePool<MixBatch> batches_;
  MixBatch* filling_;
  WorkerThread thread_;  // last: it stops before the batches go
};

}  // namespace pc
