// Arbitrary bytes as a sequence parameter set (the first byte made an SPS header), through the
// timing rewrite with the room the input's last byte asks for. The rewrite must stay within
// that room and kMaxGrowth, keep the header byte, and leave its own result alone (it carries
// timing now), which also shows that every field before the timing reads back as it was.
#include "relay/spstiming.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    std::vector<std::uint8_t> nal(data, data + size - 1);
    nal[0] = std::uint8_t((nal[0] & 0xE0) | 7);
    const int capacity = int(nal.size()) + data[size - 1] % (spstiming::kMaxGrowth + 2);
    std::vector<std::uint8_t> out(std::size_t(capacity) + 1, 0xA5);
    const spstiming::Timing timing;
    const int length = spstiming::addTiming(nal.data(), int(nal.size()), timing, out.data(), capacity);
    check(length >= 0 && length <= capacity);
    check(out[std::size_t(capacity)] == 0xA5);
    if (length == 0)
        return 0;
    check(out[0] == nal[0]);
    check(length <= int(nal.size()) + spstiming::kMaxGrowth);
    std::vector<std::uint8_t> again(std::size_t(length) + spstiming::kMaxGrowth);
    check(spstiming::addTiming(out.data(), length, timing, again.data(), int(again.size())) == 0);
    return 0;
}
