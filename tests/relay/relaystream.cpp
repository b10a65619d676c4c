/*
 * Builds the bytes a phone would send and reads back the FLV the relay makes of them. The builders
 * nest: be32() writes the numbers, packet() puts a header before a payload, and streamStart()
 * joins whole packets behind the device header. On the way back parseFlv() cuts the stream into
 * tags and tagLetters() turns those into a string that tests can match with a pattern.
 */
#include "relaystream.h"

namespace relaystream {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

QByteArray deviceHeader(const QByteArray &name, quint32 width, quint32 height)
{
    QByteArray header(1, '\0');
    // Cut or zero-padded to exactly 64 bytes, so the sizes behind it stay at fixed offsets
    // whatever the name.
    header += name.left(64).leftJustified(64, '\0');
    header += "h264";
    header += be32(width) + be32(height);
    return header;
}

QByteArray packet(quint64 ptsAndFlags, const QByteArray &payload)
{
    // The flags are the top two bits of the first byte, and the payload size sits at offset 8;
    // restamped() relies on both.
    return be32(quint32(ptsAndFlags >> 32)) + be32(quint32(ptsAndFlags)) + be32(quint32(payload.size())) + payload;
}

QByteArray configPayload(char profile, int spsLength)
{
    QByteArray sps = QByteArray::fromHex("6700") + QByteArray(1, profile) + QByteArray::fromHex("28");
    // The length counts from the 67 byte, without the start code: 20 means 16 filler bytes after
    // the four fixed ones.
    sps += QByteArray(spsLength - sps.size(), '\x5a');
    return QByteArray::fromHex("00000001") + sps + QByteArray::fromHex("0000000168ee3c80");
}

QByteArray framePayload(char nalType, int length)
{
    // The payload is four bytes longer than `length`, for the start code: 300 gives 304.
    return QByteArray::fromHex("00000001") + QByteArray(1, nalType) + QByteArray(length - 1, '\x77');
}

QByteArray streamStart() { return deviceHeader() + packet(kConfigFlag, configPayload()) + startKeyFrame(); }

QByteArray startKeyFrame() { return packet(kKeyFlag, framePayload(0x65, 300)); }

QByteArray soundStart()
{
    return be32(0x00616163) + packet(kConfigFlag, QByteArray::fromHex("1190"));
}

QByteArray restamped(const QByteArray &packets, quint64 ptsUs)
{
    QByteArray out = packets;
    // The input must begin at a packet header, with no leading byte or device header before it.
    // Eight bytes replace eight, so offsets hold; a 304-byte payload puts the next header 316
    // bytes on.
    for (int pos = 0; pos + 12 <= out.size();) {
        const quint64 flags = (quint64(quint8(out[pos])) >> 6) << 62;
        const QByteArray head = be32(quint32((flags | ptsUs) >> 32)) + be32(quint32(flags | ptsUs));
        out.replace(pos, 8, head);
        pos += 12 + int(out.mid(pos + 8, 4).toHex().toUInt(nullptr, 16));
    }
    return out;
}

QList<Tag> parseFlv(const QByteArray &flv, bool *ok)
{
    QList<Tag> tags;
    const QByteArray videoOnly = QByteArray::fromHex("464c5601010000000900000000");
    const QByteArray withSound = QByteArray::fromHex("464c5601050000000900000000");
    *ok = flv.startsWith(videoOnly) || flv.startsWith(withSound);
    // The 9-byte file header and the first 4-byte PreviousTagSize.
    int pos = 13;
    const auto u24 = [&flv](int at) {
        return (quint32(quint8(flv[at])) << 16) | (quint32(quint8(flv[at + 1])) << 8) | quint8(flv[at + 2]);
    };
    while (*ok && pos + 11 <= flv.size()) {
        const int dataSize = int(u24(pos + 1));
        if (pos + 11 + dataSize + 4 > flv.size())
            break;
        // FLV keeps the low 24 bits of the time first and the top 8 bits in the byte after them.
        const quint32 time = (u24(pos + 4) | (quint32(quint8(flv[pos + 7])) << 24));
        tags.append({quint8(flv[pos]), flv.mid(pos + 11, dataSize), time});
        // A tag with 5 data bytes must be followed by 16. On a mismatch the tag stays in the list,
        // but reading ends.
        if (flv.mid(pos + 11 + dataSize, 4) != be32(quint32(11 + dataSize)))
            *ok = false;
        pos += 11 + dataSize + 4;
    }
    return tags;
}

QByteArray tagLetters(const QList<Tag> &tags)
{
    QByteArray letters;
    for (const Tag &tag : tags) {
        // For video the first byte holds frame type and codec, the second the AVC packet type; a
        // body too short for both becomes '?', except in metadata, which goes by type alone.
        const QByteArray head = tag.body.left(2).toHex();
        if (tag.type == 18)
            letters += 'M';
        else if (tag.type == 9 && head == "1700")
            letters += 'C';
        else if (tag.type == 9 && head == "1701")
            letters += 'K';
        else if (tag.type == 9 && head == "2701")
            letters += 'P';
        else if (tag.type == 9 && head == "2702")
            letters += 'E';
        else if (tag.type == 8 && head == "af00")
            letters += 'A';
        else if (tag.type == 8 && head == "af01")
            letters += 'a';
        else
            letters += '?';
    }
    return letters;
}

} // namespace relaystream
