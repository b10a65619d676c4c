// Building one FLV video tag from a frame payload, the relay's per-packet work: copied whole,
// and as the pieces of a gathered write (the relay's path, which leaves the payload in place);
// beside a plain copy of the same bytes.
#include "relay/flvmuxer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// A frame of `size` bytes made of `units` NAL units, each behind a start code (4 bytes for the
// first, 3 for the others, as multi-slice encoders write them).
std::vector<std::uint8_t> frame(std::size_t size, int units)
{
    // Pseudo-random bytes like entropy-coded slices, with the encoder's emulation prevention
    // (00 00 followed by 03), so the start-code search meets 00 and 01 bytes as often as in video.
    std::vector<std::uint8_t> payload(size);
    std::uint32_t seed = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        payload[i] = std::uint8_t(seed);
        if (i >= 2 && payload[i - 1] == 0 && payload[i - 2] == 0 && payload[i] <= 3)
            payload[i] = 3;
    }
    const std::size_t step = size / std::size_t(units);
    for (int u = 0; u < units; ++u) {
        std::uint8_t *p = payload.data() + std::size_t(u) * step;
        const std::uint8_t code[] = {0, 0, 0, 1, 0x41};
        const std::size_t skip = u == 0 ? 0 : 1;
        std::memcpy(p, code + skip, sizeof code - skip);
    }
    return payload;
}

void videoTag(benchmark::State &state)
{
    const std::vector<std::uint8_t> payload = frame(std::size_t(state.range(0)), int(state.range(1)));
    FlvMuxer muxer;
    for (auto _ : state) {
        const FlvMuxer::Chunk tag = muxer.videoTag(false, payload.data(), int(payload.size()));
        benchmark::DoNotOptimize(tag.data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void batchedVideoTag(benchmark::State &state)
{
    const std::vector<std::uint8_t> payload = frame(std::size_t(state.range(0)), int(state.range(1)));
    FlvMuxer muxer;
    TagBatch batch;
    for (auto _ : state) {
        batch.clear();
        benchmark::DoNotOptimize(muxer.batchVideoTag(batch, false, payload.data(), int(payload.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void copyPeer(benchmark::State &state)
{
    const std::vector<std::uint8_t> payload = frame(std::size_t(state.range(0)), 1);
    std::vector<std::uint8_t> out(payload.size() + 64);
    for (auto _ : state) {
        std::memcpy(out.data() + 16, payload.data(), payload.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

} // namespace

// Arguments: payload bytes, NAL units per frame.
BENCHMARK(videoTag)->ArgNames({"bytes", "units"})->Args({4 << 10, 1})->Args({64 << 10, 1})->Args({1 << 20, 1})
    ->Args({64 << 10, 8})->Args({1 << 20, 8});
BENCHMARK(batchedVideoTag)->ArgNames({"bytes", "units"})->Args({64 << 10, 1})->Args({1 << 20, 1})->Args({64 << 10, 8});
BENCHMARK(copyPeer)->ArgNames({"bytes"})->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

BENCHMARK_MAIN();
