/*
 * Decodes fixed-layout big-endian headers, assembling integers by shifts so that host byte order
 * and alignment do not matter. Nothing here takes a length, so the caller must already hold the
 * whole header before parsing it.
 */
#include "relay/streamreader.h"

#include <cstring>

namespace streamreader {

std::uint32_t readUint32BE(const std::uint8_t *data)
{
    return (std::uint32_t(data[0]) << 24) | (std::uint32_t(data[1]) << 16) | (std::uint32_t(data[2]) << 8)
           | std::uint32_t(data[3]);
}

std::uint64_t readUint64BE(const std::uint8_t *data)
{
    return (std::uint64_t(readUint32BE(data)) << 32) | readUint32BE(data + 4);
}

DeviceInfo parseDeviceHeader(const std::uint8_t *data)
{
    DeviceInfo info;
    // The last name byte is always taken as the terminator, so a name is at most 63 bytes.
    const void *end = std::memchr(data, 0, kDeviceNameSize - 1);
    const std::size_t nameLength =
        end ? std::size_t(static_cast<const std::uint8_t *>(end) - data) : std::size_t(kDeviceNameSize - 1);
    info.name.assign(reinterpret_cast<const char *>(data), nameLength);
    info.width = readUint32BE(data + 68);
    info.height = readUint32BE(data + 72);
    return info;
}

PacketHeader parsePacketHeader(const std::uint8_t *data)
{
    PacketHeader header;
    header.ptsAndFlags = readUint64BE(data);
    // A wire value of 0x80000000 or more turns negative here, so a range check needs a lower bound
    // too.
    header.size = std::int32_t(readUint32BE(data + 8));
    return header;
}

} // namespace streamreader
