#include "tools/capturesim/h264splitter.h"

#include <QString>

#include <algorithm>

namespace {

enum NalType { NalSlice = 1, NalIdr = 5, NalSei = 6, NalSps = 7, NalPps = 8, NalAud = 9 };

const QByteArray kStartCode("\x00\x00\x00\x01", 4);

// Reads the bits of an RBSP, skipping the emulation-prevention bytes (00 00 03).
class BitReader
{
public:
    explicit BitReader(const QByteArray &nal)
    {
        m_rbsp.reserve(nal.size());
        int zeros = 0;
        for (char c : nal) {
            const auto byte = static_cast<unsigned char>(c);
            if (zeros >= 2 && byte == 3) {
                zeros = 0;
                continue;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            m_rbsp.append(c);
        }
    }

    bool failed() const { return m_failed; }

    quint32 bit()
    {
        if (m_pos >= m_rbsp.size() * 8) {
            m_failed = true;
            return 0;
        }
        const auto byte = static_cast<unsigned char>(m_rbsp.at(m_pos / 8));
        const quint32 value = (byte >> (7 - m_pos % 8)) & 1;
        ++m_pos;
        return value;
    }

    quint32 bits(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    quint32 ue()
    {
        int zeros = 0;
        while (!m_failed && bit() == 0) {
            if (++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return zeros == 0 ? 0 : ((1u << zeros) - 1) + bits(zeros);
    }

    qint32 se()
    {
        const quint32 code = ue();
        return (code & 1) ? static_cast<qint32>((code + 1) / 2) : -static_cast<qint32>(code / 2);
    }

private:
    QByteArray m_rbsp;
    int m_pos = 0;
    bool m_failed = false;
};

void skipScalingList(BitReader &in, int size)
{
    qint32 last = 8;
    qint32 next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0)
            next = (last + in.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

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
    if (!units.isEmpty() && units.last().length <= 0)
        units.removeLast();
    return units;
}

QSize H264Splitter::spsPictureSize(const QByteArray &sps)
{
    if (sps.size() < 4 || (sps.at(0) & 0x1f) != NalSps)
        return {};
    BitReader in(sps.mid(1));
    const quint32 profile = in.bits(8);
    in.bits(16); // constraint flags, level
    in.ue();     // seq_parameter_set_id
    quint32 chromaFormat = 1;
    bool separateColourPlanes = false;
    static const quint32 kHighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), profile) != std::end(kHighProfiles)) {
        chromaFormat = in.ue();
        if (chromaFormat == 3)
            separateColourPlanes = in.bit();
        in.ue(); // bit_depth_luma_minus8
        in.ue(); // bit_depth_chroma_minus8
        in.bit(); // qpprime_y_zero_transform_bypass_flag
        if (in.bit()) { // seq_scaling_matrix_present_flag
            for (int i = 0; i < (chromaFormat != 3 ? 8 : 12); ++i) {
                if (in.bit())
                    skipScalingList(in, i < 6 ? 16 : 64);
            }
        }
    }
    in.ue(); // log2_max_frame_num_minus4
    const quint32 pocType = in.ue();
    if (pocType == 0) {
        in.ue(); // log2_max_pic_order_cnt_lsb_minus4
    } else if (pocType == 1) {
        in.bit();
        in.se();
        in.se();
        const quint32 cycle = in.ue();
        if (cycle > 255)
            return {};
        for (quint32 i = 0; i < cycle; ++i)
            in.se();
    }
    in.ue();  // max_num_ref_frames
    in.bit(); // gaps_in_frame_num_value_allowed_flag
    const quint32 widthMbs = in.ue() + 1;
    const quint32 heightMapUnits = in.ue() + 1;
    const quint32 frameMbsOnly = in.bit();
    if (!frameMbsOnly)
        in.bit(); // mb_adaptive_frame_field_flag
    in.bit();     // direct_8x8_inference_flag
    quint32 cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (in.bit()) {
        cropLeft = in.ue();
        cropRight = in.ue();
        cropTop = in.ue();
        cropBottom = in.ue();
    }
    if (in.failed() || widthMbs > 1024 || heightMapUnits > 1024)
        return {};
    const quint32 chromaArray = separateColourPlanes ? 0 : chromaFormat;
    const quint32 cropUnitX = chromaArray == 0 ? 1 : (chromaArray == 3 ? 1 : 2);
    const quint32 cropUnitY = (chromaArray == 0 || chromaArray == 3 ? 1 : (chromaArray == 2 ? 1 : 2))
                              * (2 - frameMbsOnly);
    const qint64 width = qint64(widthMbs) * 16 - qint64(cropUnitX) * (cropLeft + cropRight);
    const qint64 height = qint64(heightMapUnits) * 16 * (2 - frameMbsOnly)
                          - qint64(cropUnitY) * (cropTop + cropBottom);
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
        if (!unit.hasPicture)
            continue;
        if (sps.isEmpty() || pps.isEmpty())
            return fail(QStringLiteral("a picture comes before its SPS and PPS"));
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
    if (packets.isEmpty())
        return fail(QStringLiteral("no picture in the stream"));
    return packets;
}
