#pragma once
// Turns an H.264 Annex-B elementary stream into the packets a phone's capture server sends:
// one configuration packet (SPS + PPS) whenever the parameter sets change, then one packet
// per access unit. Pure functions over byte arrays; no sockets, no files.
#include <QByteArray>
#include <QSize>
#include <QVector>

struct NalUnit {
    int offset = 0;      // first byte of the NAL header
    int length = 0;      // header and payload, without trailing zero bytes
    int startCode = 0;   // 3 or 4: length of the start code in front of it
    int type = 0;        // nal_unit_type
};

struct StreamPacket {
    bool config = false;    // SPS and PPS only
    bool keyFrame = false;  // an IDR access unit
    QByteArray payload;     // Annex-B, always beginning with the 4-byte start code
    QSize size;             // picture size, from the SPS; set on configuration packets only
};

class H264Splitter
{
public:
    // Every NAL unit of an Annex-B stream, in order.
    static QVector<NalUnit> nalUnits(const QByteArray &stream);
    // The cropped picture size a sequence parameter set describes (the NAL header byte
    // included); an invalid size when the SPS cannot be parsed.
    static QSize spsPictureSize(const QByteArray &sps);
    // The packets of a whole stream; empty, with *error set, when it holds no SPS, PPS
    // or picture. Repeated identical parameter sets in front of key frames are dropped, as a
    // phone encoder sends them once per encoding session.
    static QVector<StreamPacket> packets(const QByteArray &stream, QString *error = nullptr);
};
