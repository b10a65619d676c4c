#pragma once
// Bytes of a capture-server stream for the relay tests, and a reader for the FLV that comes out.
#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace relaystream {

constexpr quint64 kConfigFlag = quint64(1) << 63;
constexpr quint64 kKeyFlag = quint64(1) << 62;

QByteArray be32(quint32 value);
// Leading byte and the 76-byte device header.
QByteArray deviceHeader(const QByteArray &name = "phone", quint32 width = 1080, quint32 height = 1920);
// A 12-byte packet header and its payload.
QByteArray packet(quint64 ptsAndFlags, const QByteArray &payload);
// SPS (starting 67 <profile>) and PPS, each behind 00 00 00 01.
QByteArray configPayload(char profile = 0x64, int spsLength = 20);
// One NAL unit of `length` bytes (type byte included) behind 00 00 00 01.
QByteArray framePayload(char nalType, int length);
// The usual start of a stream: leading byte, device header, configuration, key frame.
QByteArray streamStart();
// The key frame packet streamStart() ends with.
QByteArray startKeyFrame();
// The start of the sound connection for AAC: codec id and configuration packet (48 kHz stereo).
QByteArray soundStart();
// The packets in `packets` with `ptsUs` as their presentation time, their flags kept.
QByteArray restamped(const QByteArray &packets, quint64 ptsUs);

struct Tag
{
    int type = 0;
    QByteArray body;
    quint32 time = 0; // milliseconds
};

// Splits an FLV byte stream (header, with or without sound, and PreviousTagSize 0 first) into
// its tags; checks each PreviousTagSize. `ok` is false when the bytes are not such a stream (a cut last tag is ok).
QList<Tag> parseFlv(const QByteArray &flv, bool *ok);

// Short names of the tags for comparing sequences: M metadata, C sequence header, K key
// frame, P inter frame, E end of sequence, A sound's sequence header, a sound frame, ? anything
// else.
QByteArray tagLetters(const QList<Tag> &tags);

} // namespace relaystream
