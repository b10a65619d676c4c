#pragma once
// The capture server's stream, byte by byte: the device header that follows the leading byte,
// the 12-byte header in front of every packet, and which packets a relay takes as
// configuration. Pure functions over buffers (no sockets), so they are tested and fuzzed alone.
#include <cstddef>
#include <cstdint>
#include <string>

namespace streamreader {

constexpr int kLeadingByteSize = 1;
constexpr int kDeviceHeaderSize = 76;
constexpr int kDeviceNameSize = 64;
constexpr int kPacketHeaderSize = 12;
// One payload must fit the relay's receive buffer; larger ones are "too large".
constexpr int kReceiveBufferSize = 0x200000;
// Before the first configuration packet, one is recognised by its size alone.
constexpr int kMinConfigSize = 17;
constexpr int kMaxConfigSize = 511;

struct DeviceInfo
{
    std::string name; // UTF-8, at most 63 bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decodes the 76-byte device header at `data`.
DeviceInfo parseDeviceHeader(const std::uint8_t *data);

struct PacketHeader
{
    std::uint64_t ptsAndFlags = 0;
    std::int32_t size = 0;

    bool configFlag() const { return (ptsAndFlags >> 63) & 1; }
    bool keyFrame() const { return (ptsAndFlags >> 62) & 1; }
    // Presentation time in microseconds (bits 61 to 0).
    std::uint64_t pts() const { return ptsAndFlags & ((std::uint64_t(1) << 62) - 1); }
};

// Decodes the 12-byte packet header at `data`.
PacketHeader parsePacketHeader(const std::uint8_t *data);

std::uint32_t readUint32BE(const std::uint8_t *data);
std::uint64_t readUint64BE(const std::uint8_t *data);

} // namespace streamreader
