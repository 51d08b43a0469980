// Explode: the example stream, the call contract, and every kind of bad input.
#include "dcl/explode.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "corpus.h"
#include "dcl/implode.h"
#include "stream_builder.h"

namespace {

using dcl::Status;
using dcl_test::StreamBuilder;

std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// Runs Explode over `in`, handing out at most `chunk` bytes per read, and records the calls.
struct Recorder {
  std::vector<std::uint16_t> readRequests;
  std::vector<std::uint16_t> writeSizes;
  std::vector<std::uint8_t> out;
  bool readAfterEnd = false;
  Status status = Status::kOk;

  // The whole run happens in the constructor, so a test only has to look at the fields afterwards.
  // Passing `work` picks the overload that uses the caller's work area.
  Recorder(std::span<const std::uint8_t> in, std::size_t chunk = 2048,
           dcl::ExplodeWork* work = nullptr) {
    std::size_t offset = 0;
    bool ended = false;
    auto read = [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
      if (ended) readAfterEnd = true;
      readRequests.push_back(wanted);
      // The smallest of what was asked, the test's chunk limit and what is left. At the end of the
      // input this is 0, which tells Explode that nothing more will come.
      const std::size_t n = std::min({std::size_t{wanted}, chunk, in.size() - offset});
      if (n != 0) std::memcpy(buf, in.data() + offset, n);
      offset += n;
      // Only a read that returned 0 marks the end, so the read that delivers the last bytes may
      // still be followed by one more.
      if (n == 0) ended = true;
      return static_cast<std::uint16_t>(n);
    };
    auto write = [&](const std::uint8_t* buf, std::uint16_t count) {
      writeSizes.push_back(count);
      out.insert(out.end(), buf, buf + count);
    };
    status = work != nullptr ? dcl::Explode(read, write, *work) : dcl::Explode(read, write);
  }

  // Blocks of exactly 4096, then one final call with 0..4095 bytes.
  void expectBlockContract() const {
    // ASSERT leaves only this function, not the calling test, but it keeps back() below from being
    // called on an empty vector.
    ASSERT_FALSE(writeSizes.empty());
    for (std::size_t i = 0; i + 1 < writeSizes.size(); ++i) EXPECT_EQ(writeSizes[i], 4096) << i;
    EXPECT_LT(writeSizes.back(), 4096);
    // The final call is made even when nothing is left over: 4095 bytes take one call, 4096 take
    // two (4096 and 0), and 8193 take three (4096, 4096 and 1).
    EXPECT_EQ(writeSizes.size(), out.size() / 4096 + 1);
    for (std::uint16_t r : readRequests) EXPECT_EQ(r, 2048);
    EXPECT_FALSE(readAfterEnd);
  }
};

TEST(Explode, FormatExample) {
  const std::vector<std::uint8_t> stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
  Status status;
  EXPECT_EQ(dcl::ExplodeBuffer(stream, &status), Bytes("AIAIAIAIAIAIA"));
  EXPECT_EQ(status, Status::kOk);
  Recorder rec(stream);
  EXPECT_EQ(rec.status, Status::kOk);
  // The 13 bytes arrive in a single call, which is also the final one.
  EXPECT_EQ(rec.writeSizes, std::vector<std::uint16_t>{13});
}

TEST(Explode, BlockContract) {
  // Sizes lie on and around multiples of the 4096-byte block, where an off-by-one in flushing
  // would show; 100000 gives 24 full blocks and a last one of 1696.
  for (std::size_t size : {0, 1, 4095, 4096, 4097, 8191, 8192, 8193, 100000}) {
    SCOPED_TRACE(size);
    const auto data = dcl_corpus::Structured(size, 7);
    const auto stream = dcl::Implode(data);
    Recorder rec(stream);
    EXPECT_EQ(rec.status, Status::kOk);
    EXPECT_EQ(rec.out, data);
    rec.expectBlockContract();
    if (size % 4096 == 0) {
      EXPECT_EQ(rec.writeSizes.back(), 0);
    }
  }
}

TEST(Explode, ShortReads) {
  const auto data = dcl_corpus::Text(20000, 3);
  const auto stream = dcl::Implode(data);
  // A chunk of 1 splits even the two header bytes over two reads. The contract check still expects
  // each request to be for 2048 bytes: a short read must not lead to a smaller request.
  for (std::size_t chunk : {1, 2, 3, 7, 8, 9, 1000, 2047}) {
    SCOPED_TRACE(chunk);
    Recorder rec(stream, chunk);
    EXPECT_EQ(rec.status, Status::kOk);
    EXPECT_EQ(rec.out, data);
    rec.expectBlockContract();
  }
}

// The input read past a stream's end is handed back whole, whatever the stream's length in bits,
// what follows it and how the input arrives: a following stream can start from there.
TEST(Explode, RestAfterTheStreamIsExactlyWhatFollowsIt) {
  const std::vector<std::uint8_t> tails[] = {
      {}, {0x5A}, Bytes("seven b"), dcl_corpus::Structured(3000, 2)};
  for (std::size_t size : {0, 1, 13, 5000, 9000}) {
    for (auto coding : {dcl::LiteralCoding::kBinary, dcl::LiteralCoding::kAscii}) {
      const auto data = dcl_corpus::Text(size, 5);
      const auto stream = dcl::Implode(data, {.coding = coding, .dictSize = 1024});
      for (const auto& tail : tails) {
        std::vector<std::uint8_t> in = stream;
        in.insert(in.end(), tail.begin(), tail.end());
        for (std::size_t chunk : {1, 3, 8, 2048}) {
          SCOPED_TRACE(testing::Message()
                       << "size " << size << ", tail " << tail.size() << ", chunk " << chunk);
          // `offset` counts what Explode has taken from the input, which can lie beyond the
          // stream's end because reads are made in blocks.
          std::size_t offset = 0;
          std::vector<std::uint8_t> out;
          std::vector<std::uint8_t> rest;
          dcl::ExplodeWork work;
          const Status status = dcl::Explode(
              [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
                const std::size_t n = std::min({std::size_t{wanted}, chunk, in.size() - offset});
                if (n != 0) std::memcpy(buf, in.data() + offset, n);
                offset += n;
                return static_cast<std::uint16_t>(n);
              },
              [&](const std::uint8_t* buf, std::uint16_t count) {
                out.insert(out.end(), buf, buf + count);
              },
              work, rest);
          ASSERT_EQ(status, Status::kOk);
          EXPECT_EQ(out, data);
          // What follows the stream is in two parts: bytes Explode had read ahead and gave back in
          // `rest`, and bytes it never asked for. Joined in that order they must equal the tail,
          // with nothing lost or doubled.
          rest.insert(rest.end(), in.begin() + static_cast<long>(offset), in.end());
          EXPECT_EQ(rest, tail);
        }
      }
    }
  }
}

TEST(Explode, ReadReturningMoreThanAskedIsCapped) {
  const auto data = dcl_corpus::Text(10000, 4);
  const auto stream = dcl::Implode(data);
  std::size_t offset = 0;
  std::vector<std::uint8_t> out;
  const Status status = dcl::Explode(
      [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
        const std::size_t n = std::min<std::size_t>(wanted, stream.size() - offset);
        std::memcpy(buf, stream.data() + offset, n);
        offset += n;
        // A true end still returns 0. In the last filled read only `n` bytes are real, but the end
        // marker lies among them, so the stale bytes behind it do not reach the output.
        return n == 0 ? 0 : 60000;  // claims more than it could have written
      },
      [&](const std::uint8_t* buf, std::uint16_t count) {
        out.insert(out.end(), buf, buf + count);
      });
  EXPECT_EQ(status, Status::kOk);
  EXPECT_EQ(out, data);
}

TEST(Explode, WorkAreaIsReusable) {
  auto work = std::make_unique<dcl::ExplodeWork>();
  // Filled with a nonzero pattern, and not cleared between rounds, so a decoder that relied on a
  // zeroed or fresh work area would fail here.
  std::memset(work.get(), 0xA5, sizeof *work);
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const auto data = dcl_corpus::Structured(9000 * seed, seed);
    const auto stream = dcl::Implode(data);
    Recorder rec(stream, 2048, work.get());
    EXPECT_EQ(rec.status, Status::kOk);
    EXPECT_EQ(rec.out, data);
  }
}

TEST(Explode, BadHeader) {
  // Each entry breaks one of two rules: the first byte must be 0 or 1, the second 4 to 6. A lone
  // 0x05 is a bad header rather than a truncated one because its first byte is already wrong.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {2, 4, 0, 0, 0}, {0x80, 5, 0, 0}, {0, 3, 0xFF, 0xFF}, {1, 7, 0xFF, 0xFF}, {0, 0, 0xFF},
      {0xFF, 0xFF},    {0x05}};
  for (const auto& stream : bad) {
    Recorder rec(stream);
    EXPECT_EQ(rec.status, Status::kBadHeader);
    EXPECT_EQ(rec.writeSizes, std::vector<std::uint16_t>{0});  // final call, nothing in it
  }
}

TEST(Explode, EmptyOrHalfHeaderIsTruncated) {
  // Here the bytes present are valid as far as they go, so the missing ones decide the status. The
  // final empty write call is still due.
  for (const std::vector<std::uint8_t>& stream :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0}, std::vector<std::uint8_t>{1}}) {
    Recorder rec(stream);
    EXPECT_EQ(rec.status, Status::kTruncated);
    EXPECT_EQ(rec.writeSizes, std::vector<std::uint16_t>{0});
  }
}

TEST(Explode, TruncatedAtEveryByte) {
  for (auto coding : {dcl::LiteralCoding::kBinary, dcl::LiteralCoding::kAscii}) {
    dcl::ImplodeOptions opt;
    opt.coding = coding;
    const auto data = dcl_corpus::Structured(1500, 11);
    const auto stream = dcl::Implode(data, opt);
    // Guards the loop below: with a tiny stream it would test little beyond cuts in the header.
    ASSERT_GT(stream.size(), 20u);
    // The cut stops one byte short of the full stream, so each part lacks at least some of the end
    // and none may report success.
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
      SCOPED_TRACE(cut);
      const std::span<const std::uint8_t> part(stream.data(), cut);
      Recorder rec(part);
      EXPECT_EQ(rec.status, Status::kTruncated);
      rec.expectBlockContract();
      // What was delivered is a prefix of the original.
      ASSERT_LE(rec.out.size(), data.size());
      // This form of std::equal reads as many bytes from `data` as `out` holds, so the length must
      // have been checked first.
      EXPECT_TRUE(std::equal(rec.out.begin(), rec.out.end(), data.begin()));
    }
  }
}

TEST(Explode, MissingEndMarkerIsTruncated) {
  for (unsigned coding : {0u, 1u}) {
    // copy takes the length, then the distance: 4 bytes from 5 back repeat HELL. Output decoded
    // before the input runs out is still delivered.
    const auto stream =
        StreamBuilder(coding, 4).literals("HELLO").copy(4, 5).finishWithoutEndMarker();
    Recorder rec(stream);
    EXPECT_EQ(rec.status, Status::kTruncated);
    EXPECT_EQ(rec.out, Bytes("HELLOHELL"));
  }
  // Input ending inside the end marker's extra bits.
  auto stream = StreamBuilder(0, 6).literals("AB").finish();
  stream.pop_back();
  EXPECT_EQ(Recorder(stream).status, Status::kTruncated);
}

TEST(Explode, DistanceBeforeStart) {
  struct Case {
    std::vector<std::uint8_t> stream;
    std::string delivered;
  };
  // Each stream ends in a copy that reaches back past the first output byte. In the last case ABC
  // and a copy of 10 make 13 bytes, so a distance of 14 is one too far; the bytes before the bad
  // copy must still arrive.
  const std::vector<Case> cases = {
      {StreamBuilder(0, 4).copy(3, 1).finish(), ""},
      {StreamBuilder(0, 6).copy(2, 1).finish(), ""},
      {StreamBuilder(1, 5).literal('A').copy(2, 2).finish(), "A"},
      {StreamBuilder(0, 4).literals("ABC").copy(10, 3).copy(5, 14).finish(), "ABCABCABCABCA"},
  };
  for (const auto& c : cases) {
    Recorder rec(c.stream);
    EXPECT_EQ(rec.status, Status::kBadDistance);
    EXPECT_EQ(rec.out, Bytes(c.delivered));
    rec.expectBlockContract();
  }
}

TEST(Explode, DistanceAtWindowEdge) {
  // Exactly 4096 bytes out, then a copy from 4096 back: valid. From 4096 back after only
  // 4095 bytes: invalid.
  for (std::size_t have : {4095u, 4096u}) {
    StreamBuilder b(0, 6);
    b.literal('x');
    std::size_t out = 1;
    // Long copies of the first byte bring the output to 3627 bytes (1 + 7 * 518); another would
    // pass the target, so literals fill the rest up to exactly `have`.
    while (out + 518 <= have) {
      b.copy(518, 1);
      out += 518;
    }
    while (out < have) {
      b.literal(static_cast<std::uint8_t>(out));
      ++out;
    }
    const auto stream = b.copy(518, 4096).finish();
    Recorder rec(stream);
    EXPECT_EQ(rec.status, have == 4096 ? Status::kOk : Status::kBadDistance);
    // The valid copy adds its 518 bytes for 4614 in all; the invalid one adds nothing, leaving the
    // 4095 before it.
    EXPECT_EQ(rec.out.size(), have == 4096 ? 4096u + 518u : have);
    if (have == 4096) {
      EXPECT_TRUE(std::equal(rec.out.begin(), rec.out.begin() + 518, rec.out.begin() + 4096));
    }
  }
}

TEST(Explode, LongestCopyAndEveryLength) {
  StreamBuilder b(0, 4);
  b.literals("ab");
  std::string expect = "ab";
  for (unsigned len = 2; len <= 518; ++len) {
    b.copy(len, 2);
    // Appending one byte at a time makes the source run into bytes just written, which is what an
    // overlapping copy must do. The total of 134422 bytes also carries copies across many block
    // boundaries.
    for (unsigned i = 0; i < len; ++i) expect += expect[expect.size() - 2];
  }
  Recorder rec(b.finish());
  EXPECT_EQ(rec.status, Status::kOk);
  EXPECT_EQ(rec.out, Bytes(expect));
  rec.expectBlockContract();
}

TEST(Explode, EveryDistanceSmallOverlaps) {
  // Copies at every distance 1..64 and lengths that overlap the source, in all dictionaries.
  for (unsigned bits = 4; bits <= 6; ++bits) {
    StreamBuilder b(1, bits);
    std::vector<std::uint8_t> expect;
    // 64 literals come first so that the largest distance tested is valid from the start.
    for (int i = 0; i < 64; ++i) {
      b.literal(static_cast<std::uint8_t>('a' + i % 26));
      expect.push_back(static_cast<std::uint8_t>('a' + i % 26));
    }
    for (unsigned d = 1; d <= 64; ++d) {
      for (unsigned len : {2u, 3u, 7u, 8u, 9u, 17u, 100u}) {
        if (len == 2 && d > 256) continue;
        b.copy(len, d);
        // The string grows with each byte, so the index moves along with it: at distance 3 and
        // length 7, a tail of xyz is followed by xyzxyzx.
        for (unsigned i = 0; i < len; ++i) expect.push_back(expect[expect.size() - d]);
      }
    }
    Recorder rec(b.finish());
    EXPECT_EQ(rec.status, Status::kOk);
    EXPECT_EQ(rec.out, expect);
  }
}

TEST(Explode, GarbageTerminatesSafely) {
  // A fixed seed gives the same streams in each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  std::size_t ok = 0, badDistance = 0, truncated = 0;
  for (int iter = 0; iter < 3000; ++iter) {
    std::vector<std::uint8_t> stream(2 + rng() % 700);
    for (auto& b : stream) b = static_cast<std::uint8_t>(rng());
    // The two header bytes are forced into their valid ranges; otherwise nearly all streams would
    // stop at the header and never reach the decoder.
    stream[0] = static_cast<std::uint8_t>(rng() % 2);
    stream[1] = static_cast<std::uint8_t>(4 + rng() % 3);
    if (iter % 3 == 0 && stream.size() > 2)
      stream[2] = 0;  // start with a literal: fewer instant bad distances
    Recorder rec(stream, 1 + rng() % 2048);
    rec.expectBlockContract();
    ok += rec.status == Status::kOk;
    badDistance += rec.status == Status::kBadDistance;
    truncated += rec.status == Status::kTruncated;
  }
  // No other status may occur, bad header included. The two checks below make sure the random
  // streams did reach both kinds of failure.
  EXPECT_EQ(ok + badDistance + truncated, 3000u);
  EXPECT_GT(badDistance, 0u);
  EXPECT_GT(truncated, 0u);
}

TEST(Explode, BitFlipsTerminateSafely) {
  const auto data = dcl_corpus::Structured(30000, 5);
  const auto stream = dcl::Implode(data);
  std::mt19937 rng(777);
  for (int iter = 0; iter < 300; ++iter) {
    auto broken = stream;
    // Flips start behind the two header bytes. The status is left unchecked because a changed
    // stream can still decode to its end, with other bytes; what must hold is that Explode returns
    // and keeps the block contract.
    for (int k = 0; k < 3; ++k)
      broken[2 + rng() % (broken.size() - 2)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
    Recorder rec(broken);
    rec.expectBlockContract();
  }
}

}  // namespace

namespace {

// The output routine may suspend (the module loader's parser runs as a resumable consumer):
// while one Explode waits inside its write call, another one runs to completion. Emulated
// with a thread that is held inside write.
TEST(Explode, ConsumerMaySuspendInsideWrite) {
  const auto dataA = dcl_corpus::Structured(50000, 21);
  const auto dataB = dcl_corpus::Text(30000, 22);
  const auto streamA = dcl::Implode(dataA);
  const auto streamB = dcl::Implode(dataB);

  std::mutex mu;
  std::condition_variable cv;
  bool aSuspended = false, bDone = false;
  std::vector<std::uint8_t> outA;
  // Starts as a failure, so the check at the end passes only if Explode has really returned
  // success.
  dcl::Status statusA = Status::kTruncated;
  std::thread a([&] {
    std::size_t offset = 0;
    statusA = dcl::Explode(
        [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
          const std::size_t n = std::min<std::size_t>(wanted, streamA.size() - offset);
          if (n != 0) std::memcpy(buf, streamA.data() + offset, n);
          offset += n;
          return static_cast<std::uint16_t>(n);
        },
        [&](const std::uint8_t* buf, std::uint16_t count) {
          // Two blocks of 4096 have been stored by then. The size equals 8192 in one call only, so
          // the thread is held once, with A's decoding half done.
          if (outA.size() == 8192) {  // suspend in the third call
            std::unique_lock lock(mu);
            aSuspended = true;
            cv.notify_all();
            // The mutex is held from setting the flag until this wait releases it, so the main
            // thread cannot go on before A is parked. The predicate covers spurious wake-ups.
            cv.wait(lock, [&] { return bDone; });
          }
          outA.insert(outA.end(), buf, buf + count);
        });
  });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return aSuspended; });
  }
  Status statusB;
  // B runs from start to end on the main thread while A is held; state shared between calls of
  // Explode would spoil one of the two outputs.
  EXPECT_EQ(dcl::ExplodeBuffer(streamB, &statusB), dataB);
  EXPECT_EQ(statusB, Status::kOk);
  {
    std::lock_guard lock(mu);
    bDone = true;
  }
  cv.notify_all();
  // Joining comes before the checks: only then has A finished writing outA and statusA, and
  // reading them is free of a race.
  a.join();
  EXPECT_EQ(statusA, Status::kOk);
  EXPECT_EQ(outA, dataA);
}

}  // namespace
