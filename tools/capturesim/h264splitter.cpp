/*
 * Cuts an Annex-B stream at its start codes, groups the units into pictures and turns each picture
 * into a packet. packets() drives this: it takes the list from nalUnits(), gathers access units,
 * then lifts the parameter sets out of the frames and sends them as a configuration packet only
 * when they differ from the last ones sent. spsPictureSize() supplies the size for that packet,
 * and an SPS it rejects fails the whole stream.
 */
#include "tools/capturesim/h264splitter.h"

#include "relay/spsreader.h"

#include <QString>

namespace {

enum NalType { NalSlice = 1, NalIdr = 5, NalSei = 6, NalSps = 7, NalPps = 8, NalAud = 9 };

// The length is given because the leading zero bytes would otherwise end the string at once.
const QByteArray kStartCode("\x00\x00\x00\x01", 4);

bool isVcl(int type) { return type == NalSlice || type == NalIdr; }

// first_mb_in_slice is the first ue(v) after the header: zero (a new picture) when its
// first bit is 1.
bool startsPicture(const QByteArray &stream, const NalUnit &nal)
{
    return nal.length > 1 && (static_cast<unsigned char>(stream.at(nal.offset + 1)) & 0x80);
}

struct AccessUnit {
    QVector<NalUnit> nals;
    bool hasPicture = false;
};

} // namespace

// Each unit first reaches to the end of the stream and is shortened when the next start code is
// found. In 00 00 00 01 67 42 00 00 00 01 68 the first unit has offset 4 and length 2, and both
// start codes count as 4 bytes.
QVector<NalUnit> H264Splitter::nalUnits(const QByteArray &stream)
{
    QVector<NalUnit> units;
    const int size = stream.size();
    int i = 0;
    while (i + 2 < size) {
        const int at = stream.indexOf(QByteArray::fromRawData("\x00\x00\x01", 3), i);
        if (at < 0)
            break;
        if (!units.isEmpty()) {
            // The previous unit ends where this start code (and any zero bytes before it) begins.
            int end = at;
            while (end > units.last().offset && stream.at(end - 1) == 0)
                --end;
            units.last().length = end - units.last().offset;
        }
        NalUnit unit;
        unit.offset = at + 3;
        unit.startCode = (at > 0 && stream.at(at - 1) == 0) ? 4 : 3;
        unit.type = unit.offset < size ? (stream.at(unit.offset) & 0x1f) : 0;
        unit.length = size - unit.offset;
        units.append(unit);
        i = at + 3;
    }
    // A start code at the very end of the stream has no unit behind it.
    if (!units.isEmpty() && units.last().length <= 0)
        units.removeLast();
    return units;
}

QSize H264Splitter::spsPictureSize(const QByteArray &sps)
{
    if (sps.size() < 4 || (sps.at(0) & 0x1f) != NalSps)
        return {};
    SpsReader in(reinterpret_cast<const std::uint8_t *>(sps.constData()) + 1, sps.size() - 1);
    const bool read = in.readToVuiFlag();
    const SpsReader::Fields &f = in.fields();
    // Limits each side to 1024 units of 16 pixels before cropping, so a damaged SPS cannot give an
    // absurd size.
    if (!read || f.widthMbs > 1024 || f.heightMapUnits > 1024)
        return {};
    const quint32 frameMbsOnly = f.frameMbsOnly ? 1 : 0;
    const quint32 chromaFormat = f.chromaFormat;
    // Separately coded colour planes are cropped like monochrome, in steps of one pixel.
    const quint32 chromaArray = f.separateColourPlanes ? 0 : chromaFormat;
    const quint32 cropUnitX = chromaArray == 0 ? 1 : (chromaArray == 3 ? 1 : 2);
    const quint32 cropUnitY = (chromaArray == 0 || chromaArray == 3 ? 1 : (chromaArray == 2 ? 1 : 2))
                              * (2 - frameMbsOnly);
    // With 4:2:0 frames, 120 by 68 macroblocks give 1920x1088, and a bottom crop of 4 units of 2
    // lines leaves 1080. Signed 64-bit arithmetic lets an oversized crop go negative and be caught
    // below.
    const qint64 width = qint64(f.widthMbs) * 16 - qint64(cropUnitX) * (qint64(f.cropLeft) + f.cropRight);
    const qint64 height = qint64(f.heightMapUnits) * 16 * (2 - frameMbsOnly)
                          - qint64(cropUnitY) * (qint64(f.cropTop) + f.cropBottom);
    if (width <= 0 || height <= 0)
        return {};
    return QSize(int(width), int(height));
}

QVector<StreamPacket> H264Splitter::packets(const QByteArray &stream, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QVector<StreamPacket>();
    };

    // Group the NAL units into access units: a parameter set, SEI or delimiter after a
    // picture, or the first slice of another picture, opens the next one.
    QVector<AccessUnit> units;
    for (const NalUnit &nal : nalUnits(stream)) {
        // Units ahead of the first picture join its access unit, so parameter sets and SEI stay
        // with the picture they precede.
        const bool opens = units.isEmpty()
                           || (units.last().hasPicture
                               && ((nal.type >= NalSei && nal.type <= NalAud)
                                   || (isVcl(nal.type) && startsPicture(stream, nal))));
        if (opens)
            units.append(AccessUnit());
        units.last().nals.append(nal);
        units.last().hasPicture = units.last().hasPicture || isVcl(nal.type);
    }

    QVector<StreamPacket> packets;
    QByteArray sps, pps, sentSps, sentPps;
    for (const AccessUnit &unit : units) {
        StreamPacket frame;
        for (const NalUnit &nal : unit.nals) {
            const QByteArray bytes = stream.mid(nal.offset, nal.length);
            if (nal.type == NalSps) {
                // Only remembered here; the latest pair is compared with the sent pair once the
                // whole access unit has been read.
                sps = bytes;
                continue;
            }
            if (nal.type == NalPps) {
                pps = bytes;
                continue;
            }
            // A phone's frame begins with the 4-byte start code; later units keep theirs.
            frame.payload += frame.payload.isEmpty() || nal.startCode == 4
                                 ? kStartCode
                                 : kStartCode.right(3);
            frame.payload += bytes;
            frame.keyFrame = frame.keyFrame || nal.type == NalIdr;
        }
        // Units left after the last picture make no packet.
        if (!unit.hasPicture)
            continue;
        if (sps.isEmpty() || pps.isEmpty())
            return fail(QStringLiteral("a picture comes before its SPS and PPS"));
        // A change in either one sends both again, ahead of the frame that needs them.
        if (sps != sentSps || pps != sentPps) {
            StreamPacket config;
            config.config = true;
            config.payload = kStartCode + sps + kStartCode + pps;
            config.size = spsPictureSize(sps);
            if (!config.size.isValid())
                return fail(QStringLiteral("the SPS cannot be parsed"));
            packets.append(config);
            sentSps = sps;
            sentPps = pps;
        }
        packets.append(frame);
    }
    // Reached with no packets when the stream is empty or holds no slice of type 1 or 5.
    if (packets.isEmpty())
        return fail(QStringLiteral("no picture in the stream"));
    return packets;
}
