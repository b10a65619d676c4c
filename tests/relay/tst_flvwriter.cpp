// The FLV writer's bytes, tag by tag.
#include "relay/flvmuxer.h"
#include "relay/flvwriter.h"
#include "relay/tagbatch.h"

#include <QtTest>

#include <vector>

namespace {

// Copies the data, so a result stays valid when the same buffer is written again.
QByteArray bytes(const std::uint8_t *data, int length) { return QByteArray(reinterpret_cast<const char *>(data), length); }
QByteArray bytes(const FlvMuxer::Chunk &chunk) { return bytes(chunk.data, chunk.length); }
// Borrows the array's memory. A temporary such as u8(hex("1190")) lasts until the end of the full
// expression, long enough for a callee that does not keep the pointer.
const std::uint8_t *u8(const QByteArray &a) { return reinterpret_cast<const std::uint8_t *>(a.constData()); }
// fromHex skips characters that are not hex digits, so the spaces in the literals merely set the
// fields apart.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// High byte first: be32(996) is 00 00 03 e4. Dropping the first byte with mid(1) gives the 24-bit
// form used for a tag's data size.
QByteArray be32(quint32 v)
{
    std::uint8_t b[4];
    flv::writeUint32BE(b, v);
    return bytes(b, 4);
}

// SPS 67 64 00 28 followed by filler up to 20 bytes; PPS 68 EE 3C 80.
const QByteArray kSps = hex("67640028") + QByteArray(16, '\x11');
const QByteArray kPps = hex("68ee3c80");
// 32 bytes: two 4-byte start codes, 20 of SPS and 4 of PPS. It must stay below kSps and kPps,
// since constants of one source file are initialised in the order they are written.
const QByteArray kConfig = hex("00000001") + kSps + hex("00000001") + kPps;

} // namespace

class TestFlvWriter : public QObject
{
    Q_OBJECT

private slots:
    void fixedTags();
    void sequenceHeader();
    void badConfiguration_data();
    void badConfiguration();
    void videoTag_data();
    void videoTag();
    void startCodeAtAnyOffset_data();
    void startCodeAtAnyOffset();
    void prependOnlyOnFirstKeyFrame();
    void outputBufferHoldsWorstPayload();
    void restartOutputForNextBroadcaster();
    void audioSpecificConfig_data();
    void audioSpecificConfig();
    void tagsWithSound();
    void clock_data();
    void clock();
    void timedStreamWithSound();
};

void TestFlvWriter::fixedTags()
{
    std::uint8_t buf[256];
    // "FLV", version 1, flags 01 for video without sound, and the header's own length of 9. The
    // writer functions leave out the PreviousTagSize that FlvMuxer adds.
    QCOMPARE(bytes(buf, flv::writeFlvHeader(buf)), hex("464c560101 00000009"));

    // Names carry a 16-bit length and numbers are a 00 marker with a big-endian double, so 1080
    // becomes 4090e00000000000. The array announces 4 entries and closes with 000009; an added
    // entry has to raise that count and the size of 98.
    const auto metaBody = [](const char *framerate) {
        return hex("02000a") + "onMetaData" + hex("0800000004") + hex("0005") + "width" + hex("00 4090e00000000000")
               + hex("0006") + "height" + hex("00 409e000000000000") + hex("000d") + "videodatarate"
               + hex("00 4166e36000000000") + hex("0009") + "framerate" + hex("00") + hex(framerate) + hex("000009");
    };
    QCOMPARE(metaBody("3ff0000000000000").size(), 98);
    QCOMPARE(bytes(buf, flv::writeMetaData(buf, 1080, 1920, 12000000, 1)), metaBody("3ff0000000000000"));

    const QByteArray body("abc");
    // The time is stored as its low 24 bits followed by its high byte, so 0x12345678 is written as
    // 345678 12.
    QCOMPARE(bytes(buf, flv::writeScriptTag(buf, u8(body), 3, 0x12345678)), hex("12 000003 345678 12 000000") + body);
    QCOMPARE(bytes(buf, flv::writeEndTag(buf, 1)), hex("09 000005 000001 00 000000 2702000000"));

    // What a relay sends: header with PreviousTagSize 0, 113 bytes of metadata (a frame rate of
    // 0.01, which ends an FFmpeg reader's probe after two frames), 20 of end tag.
    FlvMuxer muxer;
    QCOMPARE(bytes(muxer.fileHeader()), hex("464c5601010000000900000000"));
    // The file header is handed out once per output; a further call gives length -1 instead of a
    // second header in the middle of the stream.
    QCOMPARE(muxer.fileHeader().length, -1);
    // 0x62 is the 98-byte body. The closing 0x6d is 109, the 11-byte tag header plus that body; a
    // PreviousTagSize does not count its own four bytes, which bring the chunk to 113.
    QCOMPARE(bytes(muxer.metaData()), hex("12 000062 000000 00 000000") + metaBody("3f847ae147ae147b") + hex("0000006d"));
    QCOMPARE(bytes(muxer.endTag()), hex("0900000500000100000000270200000000000010"));
}

void TestFlvWriter::sequenceHeader()
{
    std::uint8_t buf[256];
    flv::ParameterSets store;
    const int length = flv::writeAvcConfig(buf, u8(kConfig), kConfig.size(), 0, store);
    // 11 bytes of tag header, 5 of body head and a 35-byte configuration record. The data size
    // 0x28 is the last two together, 40.
    QCOMPARE(length, 51);
    // 640028 repeats bytes 1 to 3 of the SPS, which is why a shorter SPS cannot be accepted. 0014
    // and 0004 are the lengths of SPS and PPS.
    const QByteArray expected = hex("09 000028 000000 00 000000 1700000000 01640028ffe1 0014") + kSps + hex("01 0004")
                                + kPps;
    QCOMPARE(bytes(buf, length), expected);
    QCOMPARE(bytes(store.sps, store.spsLength), kSps);
    QCOMPARE(bytes(store.pps, store.ppsLength), kPps);
    // A new configuration arms prepend, so the next key frame carries the two parameter sets in
    // its own body.
    QVERIFY(store.prepend);
}

void TestFlvWriter::badConfiguration_data()
{
    QTest::addColumn<QByteArray>("packet");
    const QByteArray sc = hex("00000001");
    QTest::newRow("no start code") << kSps + kPps;
    QTest::newRow("one start code") << sc + kSps + kPps;
    // Splitting a configuration needs 4-byte start codes, unlike splitting a video payload, where
    // videoTag_data has 3-byte codes accepted.
    QTest::newRow("3-byte start codes only") << hex("000001") + kSps + hex("000001") + kPps;
    QTest::newRow("SPS too short for the profile bytes") << sc + hex("676400") + sc + kPps;
    QTest::newRow("empty PPS") << sc + kSps + sc;
    // The store takes up to kMaxParameterSetSize bytes per set. This SPS has 1120, and the row
    // below does the same with the PPS.
    QTest::newRow("SPS larger than the store") << sc + kSps + QByteArray(1100, '\x22') + sc + kPps;
    QTest::newRow("PPS larger than the store") << sc + kSps + sc + kPps + QByteArray(1100, '\x22');
}

// A packet that cannot be split gives -1 and leaves the store as it was.
void TestFlvWriter::badConfiguration()
{
    QFETCH(QByteArray, packet);
    std::vector<std::uint8_t> buf(4096, 0xAB);
    flv::ParameterSets store;
    // A good configuration fills the store first. With prepend then turned off, a failing call
    // that touched the sets or armed the flag would show up below.
    QVERIFY(flv::writeAvcConfig(buf.data(), u8(kConfig), kConfig.size(), 0, store) > 0);
    store.prepend = false;
    QCOMPARE(flv::writeAvcConfig(buf.data(), u8(packet), packet.size(), 0, store), -1);
    QCOMPARE(bytes(store.sps, store.spsLength), kSps);
    QCOMPARE(bytes(store.pps, store.ppsLength), kPps);
    QVERIFY(!store.prepend);
}

void TestFlvWriter::videoTag_data()
{
    QTest::addColumn<bool>("keyFrame");
    QTest::addColumn<bool>("prepend");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("units"); // the tag body after its 5-byte head

    // With its start code this makes a payload of 1000 bytes. The 4-byte code gives way to a
    // 4-byte length, so the size stays the same.
    const QByteArray slice(996, '\x41');
    QTest::newRow("single unit, inter") << false << true << hex("00000001") + slice << be32(996) + slice;
    QTest::newRow("single unit, key, no parameter sets") << true << false << hex("00000001") + slice
                                                         << be32(996) + slice;
    // Zeros at the very end of the payload belong to the unit. The padding row further down drops
    // them because a start code follows there.
    QTest::newRow("single unit ending in zero bytes kept whole")
        << false << false << hex("00000001 4142 0000") << be32(4) + hex("41420000");
    QTest::newRow("key frame carries SPS and PPS")
        << true << true << hex("00000001 6588") << be32(20) + kSps + be32(4) + kPps + be32(2) + hex("6588");
    QTest::newRow("SEI and slice, 4-byte start codes")
        << false << false << hex("00000001 0605aa 00000001 4199") << be32(3) + hex("0605aa") + be32(2) + hex("4199");
    QTest::newRow("three slices, 3-byte start codes")
        << false << false << hex("000001 4111 000001 4122 000001 4133")
        << be32(2) + hex("4111") + be32(2) + hex("4122") + be32(2) + hex("4133");
    QTest::newRow("mixed start codes")
        << false << false << hex("00000001 4111 000001 4122 00000001 4133")
        << be32(2) + hex("4111") + be32(2) + hex("4122") + be32(2) + hex("4133");
    QTest::newRow("zero padding before a start code dropped")
        << false << false << hex("00000001 4111 0000 00000001 4122") << be32(2) + hex("4111") + be32(2) + hex("4122");
    // 00 00 03 is not a start code, so the 9 bytes stay one unit and the 03 bytes are neither
    // removed nor taken for a boundary.
    QTest::newRow("emulation prevention bytes untouched")
        << false << false << hex("00000001 41 000003 01 000003 00") << be32(9) + hex("41 000003 01 000003 00");
    // Bytes ahead of the first start code are not lost: they form a unit of their own.
    QTest::newRow("bytes before the first start code")
        << false << false << hex("4111 000001 4122") << be32(2) + hex("4111") + be32(2) + hex("4122");
    QTest::newRow("no start code at all") << false << false << hex("4111") << be32(2) + hex("4111");
    // Two codes in a row and a code at the end enclose nothing. Writing them would put units of
    // length 0 into the tag.
    QTest::newRow("empty units left out") << false << false << hex("00000001 000001 4122 000001")
                                          << be32(2) + hex("4122");
    QTest::newRow("empty payload") << false << false << QByteArray() << QByteArray();
}

void TestFlvWriter::videoTag()
{
    QFETCH(bool, keyFrame);
    QFETCH(bool, prepend);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, units);

    flv::ParameterSets store;
    // The sequence header written here first serves to fill the store with kSps and kPps; the
    // video tag then overwrites it.
    std::vector<std::uint8_t> buf(flv::maxVideoTagSize(std::size_t(payload.size())));
    QVERIFY(flv::writeAvcConfig(buf.data(), u8(kConfig), kConfig.size(), 0, store) > 0);
    store.prepend = prepend;

    const int length = flv::writeVideoTag(buf.data(), keyFrame, 0, u8(payload), payload.size(), store);
    // The data size counts the 5-byte body head and the units. For the 996-byte slice that is 5 +
    // 4 + 996 = 1005, or 0003ed.
    const QByteArray dataSize = be32(quint32(5 + units.size())).mid(1);
    const QByteArray expected = hex("09") + dataSize + hex("000000 00 000000") + (keyFrame ? hex("17") : hex("27"))
                                + hex("01000000") + units;
    QCOMPARE(bytes(buf.data(), length), expected);
    // The flag is used up by the key frame that carries the sets. An inter frame leaves it armed
    // for the key frame still to come.
    QCOMPARE(store.prepend, prepend && !keyFrame);

    // The same tag as pieces of a gathered write.
    store.prepend = prepend;
    // TagBatch must yield the same bytes and treat prepend the same way as writeVideoTag, so a
    // change to one has to be made in the other. The flag is set again above because the first
    // call may have cleared it.
    TagBatch batch;
    QVERIFY(batch.prepare(u8(payload), payload.size()));
    batch.append(keyFrame, 0, store);
    QByteArray gathered;
    for (int i = 0; i < batch.pieceCount(); ++i)
        gathered += bytes(batch.pieces()[i].data, int(batch.pieces()[i].length));
    // The batch carries each tag's PreviousTagSize too.
    QCOMPARE(gathered, expected + be32(quint32(expected.size())));
    QCOMPARE(batch.bytes(), std::size_t(gathered.size()));
    QCOMPARE(store.prepend, prepend && !keyFrame);
}

// The start-code scan looks at 64 or 128 positions at once; a code anywhere in a long payload,
// also one split across the scan's blocks or behind an escaped zero pair (00 00 03) in the same
// block, is found, and one cut off by the payload's end is not.
void TestFlvWriter::startCodeAtAnyOffset_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("units");

    const QByteArray tail(37, '\x66');
    // The code after the head starts at payload position 5 + offset, so 300 offsets carry it
    // across more than two blocks of 128, including the positions where it straddles an edge. The
    // filler bytes are not zero, so they cannot form a code themselves.
    for (int offset = 0; offset < 300; ++offset) {
        const QByteArray head = hex("41") + QByteArray(offset, '\x55');
        for (const char *code : {"000001", "00000001"}) {
            QTest::addRow("%s at %d", code, offset)
                << hex("00000001") + head + hex(code) + tail << be32(quint32(head.size())) + head + be32(37) + tail;
        }
        // The unit keeps its 00 00 03 02 and ends at the real code right behind it. A scan that
        // gave up on a block after the harmless zero pair would miss that code.
        const QByteArray escaped = head + hex("00000302");
        QTest::addRow("000001 behind 000003 at %d", offset)
            << hex("00000001") + escaped + hex("000001") + tail
            << be32(quint32(escaped.size())) + escaped + be32(37) + tail;
        // Two zeros without a 01 are data: the unit keeps them and is offset + 3 bytes long.
        const QByteArray cut = hex("00000001") + head + hex("0000");
        QTest::addRow("00 00 at the end after %d", offset) << cut << be32(quint32(cut.size() - 4)) + cut.mid(4);
    }
}

void TestFlvWriter::startCodeAtAnyOffset()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, units);

    flv::ParameterSets store;
    std::vector<std::uint8_t> buf(flv::maxVideoTagSize(std::size_t(payload.size())));
    const int length = flv::writeVideoTag(buf.data(), false, 0, u8(payload), payload.size(), store);
    // 16 skips the 11-byte tag header and the 5-byte body head, leaving the length-prefixed units.
    QCOMPARE(bytes(buf.data(), length).mid(16), units);
}

void TestFlvWriter::prependOnlyOnFirstKeyFrame()
{
    FlvMuxer muxer;
    QVERIFY(muxer.sequenceHeader(u8(kConfig), kConfig.size()).length > 0);
    const QByteArray frame = hex("00000001 65 8888");
    // 16 bytes of headers, 4 of length with the 3-byte unit, and 4 of PreviousTagSize make 27.
    // Coming before any key frame, this tag must not use up the parameter sets.
    QCOMPARE(muxer.videoTag(false, u8(frame), frame.size()).length, 16 + 7 + 4);
    // SPS and PPS with their lengths add 24 + 8 = 32 bytes, making 59. The next key frame is back
    // at 27.
    QCOMPARE(muxer.videoTag(true, u8(frame), frame.size()).length, 16 + 8 + 20 + 4 + 7 + 4);
    QCOMPARE(muxer.videoTag(true, u8(frame), frame.size()).length, 16 + 7 + 4);
    // A new configuration (the phone rotated) brings its own parameter sets to the next key frame.
    const QByteArray rotated = hex("00000001 674d0020 3333 00000001 68aa");
    const FlvMuxer::Chunk header = muxer.sequenceHeader(u8(rotated), rotated.size());
    QCOMPARE(bytes(header).mid(16, 6), hex("014d0020ffe1"));
    // The 20 bytes are the new 6-byte SPS and 2-byte PPS with their lengths, then the length of
    // the frame's own unit. Had the old sets stayed, they would begin with be32(20).
    QCOMPARE(bytes(muxer.videoTag(true, u8(frame), frame.size())).mid(16, 20),
             be32(6) + hex("674d00203333") + be32(2) + hex("68aa") + be32(3));

    // A muxer started over knows nothing of the stream before: a key frame carries no
    // parameter sets, the file header comes again, and only a configuration counts as one.
    QVERIFY(muxer.sequenceHeader(u8(kConfig), kConfig.size()).length > 0);
    QCOMPARE(muxer.fileHeader().length, 13);
    // This configuration had armed the parameter sets again, so the 27-byte key frame below shows
    // that reset() drops them too. restartOutput(), by contrast, keeps the configuration.
    muxer.reset();
    QVERIFY(!muxer.configHandled());
    QCOMPARE(muxer.fileHeader().length, 13);
    QCOMPARE(muxer.videoTag(true, u8(frame), frame.size()).length, 16 + 7 + 4);
}

// 3-byte start codes make a tag longer than its payload; with the largest SPS and PPS and the
// largest accepted payload made of such units, the tag still fits the relay's output buffer.
void TestFlvWriter::outputBufferHoldsWorstPayload()
{
    FlvMuxer muxer;
    const QByteArray big(flv::kMaxParameterSetSize, '\x22');
    // SPS and PPS are 1024 bytes each, exactly the limit: 4 literal bytes with 1020 of filler, and
    // the filler alone.
    const QByteArray config = hex("00000001 67640028") + big.mid(4) + hex("00000001") + big;
    QVERIFY(muxer.sequenceHeader(u8(config), config.size()).length > 0);
    const int size = streamreader::kReceiveBufferSize - 1;
    // One unit takes 4 bytes here and 5 in the tag, as its 3-byte start code becomes a 4-byte
    // length. The repeats are cut to the exact size; if that leaves a bare start code at the end,
    // it adds nothing, since empty units are left out.
    QByteArray payload = hex("000001 41").repeated(size / 4 + 1).left(size);
    const FlvMuxer::Chunk tag = muxer.videoTag(true, u8(payload), payload.size());
    QCOMPARE(tag.length, 16 + 2 * (4 + 1024) + (size / 4) * 5 + 4);
    QVERIFY(std::size_t(tag.length) <= FlvMuxer::kOutputBufferSize);
}

// A next broadcaster gets the file header again; the stream's configuration stays known.
void TestFlvWriter::restartOutputForNextBroadcaster()
{
    FlvMuxer muxer;
    QCOMPARE(muxer.fileHeader().length, 13);
    QVERIFY(muxer.sequenceHeader(u8(kConfig), kConfig.size()).length > 0);
    const QByteArray frame = hex("00000001 41 8888");
    const QByteArray tag = bytes(muxer.videoTag(false, u8(frame), frame.size()));
    muxer.restartOutput();
    // Without sound every tag has time 0, so the same frame gives the same bytes before and after
    // the restart.
    QCOMPARE(bytes(muxer.videoTag(false, u8(frame), frame.size())), tag);
    QVERIFY(!muxer.headerSent());
    QCOMPARE(muxer.fileHeader().length, 13);
    QVERIFY(muxer.configHandled());
}

void TestFlvWriter::audioSpecificConfig_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    // 5 bits object type, 4 bits rate index, 4 bits channel configuration.
    QTest::newRow("AAC-LC 48000 Hz stereo") << hex("1190") << true << 48000 << 2;
    // 1208 is 00010 0100 0001 000 in bits: object type 2, rate index 4 for 44100 Hz, channel
    // configuration 1.
    QTest::newRow("AAC-LC 44100 Hz mono") << hex("1208") << true << 44100 << 1;
    // The channel configuration is not always the channel count: 7 stands for 8 channels.
    QTest::newRow("7.1 channels") << hex("11b8") << true << 48000 << 8;
    QTest::newRow("too short") << hex("11") << false << 0 << 0;
    // Rate index 15 announces a rate written out in the following bits. That form is refused, and
    // so is channel configuration 0 in the row below.
    QTest::newRow("explicit rate") << hex("1780") << false << 0 << 0;
    QTest::newRow("no channel configuration") << hex("1180") << false << 0 << 0;
}

void TestFlvWriter::audioSpecificConfig()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, ok);
    QFETCH(int, rate);
    QFETCH(int, channels);
    // A refused configuration must leave the format at its initial zeros, which the failing rows
    // expect.
    flv::AudioFormat format;
    QCOMPARE(flv::parseAudioSpecificConfig(u8(config), config.size(), format), ok);
    QCOMPARE(format.sampleRate, rate);
    QCOMPARE(format.channels, channels);
}

// With sound: the header's audio flag, the metadata naming AAC, its rate and channels, and
// AAC tags (SoundFormat 10 with the flags AAC requires, then the AACPacketType).
void TestFlvWriter::tagsWithSound()
{
    std::uint8_t buf[512];
    // Flags 05 are 4 for sound and 1 for video. The literal also holds a PreviousTagSize, which
    // left(9) cuts off.
    QCOMPARE(bytes(buf, flv::writeFlvHeader(buf, true)), hex("464c5601050000000900000000").left(9));
    const flv::AudioFormat format{48000, 2};
    // Passing a format adds four entries of 23, 26, 26 and 10 bytes, so the announced count rises
    // from 4 to 8. It stands at offset 13, behind the 3-byte string head and the 10 letters of
    // onMetaData.
    const QByteArray body = bytes(buf, flv::writeMetaData(buf, 1080, 1920, 12000000, 1, &format));
    QCOMPARE(body.size(), flv::kMetaDataWithAudioSize);
    QCOMPARE(body.mid(13, 5), hex("0800000008")); // eight entries
    QVERIFY(body.contains(hex("000c") + "audiocodecid" + hex("00 4024000000000000")));
    QVERIFY(body.contains(hex("000f") + "audiosamplerate" + hex("00 40e7700000000000")));
    QVERIFY(body.contains(hex("000f") + "audiosamplesize" + hex("00 4030000000000000")));
    QVERIFY(body.contains(hex("0006") + "stereo" + hex("0101")));
    QVERIFY(body.endsWith(hex("000009")));

    // The data size 4 is af 00 and the two configuration bytes. In a frame tag the second byte is
    // 01 and the rest is the AAC data.
    QCOMPARE(bytes(buf, flv::writeAacConfig(buf, u8(hex("1190")), 2, 0)), hex("08 000004 000000 00 000000 af00 1190"));
    QCOMPARE(bytes(buf, flv::writeAacFrame(buf, u8(hex("212345")), 3, 0x01020304)),
             hex("08 000005 020304 01 000000 af01 212345"));

    // A muxer without sound stays as it was; one given a bad configuration too.
    FlvMuxer muxer;
    QVERIFY(!muxer.setAudio(u8(hex("1780")), 2));
    QVERIFY(!muxer.hasAudio());
    QCOMPARE(muxer.metaData().length, 113);
    // Sound has to be set before the file header and metadata are asked for, because both depend
    // on it: the flags become 05 and the metadata grows by the sound entries.
    QVERIFY(muxer.setAudio(u8(hex("1190")), 2));
    QCOMPARE(bytes(muxer.fileHeader()), hex("464c5601050000000900000000"));
    QCOMPARE(muxer.metaData().length, 11 + flv::kMetaDataWithAudioSize + 4);
    QCOMPARE(bytes(muxer.audioConfig()), hex("08 000004 000000 00 000000 af00 1190 0000000f"));
}

void TestFlvWriter::clock_data()
{
    QTest::addColumn<QVector<int>>("kinds");  // FlvClock::Kind of each packet
    QTest::addColumn<QVector<qint64>>("pts"); // its presentation time, µs
    QTest::addColumn<QVector<int>>("stamps"); // the tag times, ms

    const int v = FlvClock::Video;
    const int a = FlvClock::Audio;
    // Times run at half speed for the first 600 ms (the broadcaster catches up on what it
    // held while probing), then at the phone's pace, without a step.
    QTest::newRow("from the first packet, one clock for both")
        << QVector<int>{v, a, v, a, a} << QVector<qint64>{5000000, 5010000, 5016667, 5031333, 5052666}
        << QVector<int>{0, 5, 8, 15, 26};
    // Below 600 ms the time is halved, from there on 300 ms are taken off. Both give 300 at 600000
    // µs, so there is no jump; 1621333 µs becomes 1321 ms.
    QTest::newRow("half speed, then the phone's pace")
        << QVector<int>{v, a, v, a, v, a} << QVector<qint64>{0, 300000, 598000, 600000, 633333, 1621333}
        << QVector<int>{0, 150, 299, 300, 333, 1321};
    // Whichever kind comes first sets the origin for both. 20000 and 21333 µs after it are both 10
    // ms, as fractions are cut off.
    QTest::newRow("sound first") << QVector<int>{a, v, a} << QVector<qint64>{900000, 920000, 921333}
                                 << QVector<int>{0, 10, 10};
    // Sound that began before the first packet is placed at 0, not before it.
    QTest::newRow("older than the origin") << QVector<int>{v, a, a} << QVector<qint64>{1000000, 990000, 1011000}
                                           << QVector<int>{0, 0, 5};
    // The last video packet would be at 20 ms but is held at 25, the time of the video before it.
    // The sound at 10 ms is not held back by video.
    QTest::newRow("never back within a kind, the other kind is free")
        << QVector<int>{v, v, a, v} << QVector<qint64>{0, 50000, 20000, 40000} << QVector<int>{0, 25, 10, 25};
    // 24 bits end at 16777215 ms. The time goes on to 19999700, which is why a tag needs the extra
    // high byte.
    QTest::newRow("past 24 bits of milliseconds") << QVector<int>{v, v} << QVector<qint64>{0, 20000000000LL}
                                                  << QVector<int>{0, 19999700};
}

void TestFlvWriter::clock()
{
    QFETCH(QVector<int>, kinds);
    QFETCH(QVector<qint64>, pts);
    QFETCH(QVector<int>, stamps);
    // One clock serves the whole row, since a stamp depends on the origin and on the earlier
    // stamps of its kind.
    FlvClock clock;
    for (int i = 0; i < kinds.size(); ++i)
        QCOMPARE(int(clock.stamp(FlvClock::Kind(kinds[i]), std::uint64_t(pts[i]))), stamps[i]);
    // A next broadcaster: times from 0 again.
    clock.restart();
    // The restart forgets the last times and the origin. The next packet sets a new one, and half
    // speed begins again: the video comes 33000 µs after the sound and gets 16 ms.
    QCOMPARE(int(clock.last(FlvClock::Video)), 0);
    QCOMPARE(int(clock.stamp(FlvClock::Audio, std::uint64_t(pts.last()) + 7000)), 0);
    QCOMPARE(int(clock.stamp(FlvClock::Video, std::uint64_t(pts.last()) + 40000)), 16);
}

// With sound every tag carries its time; a next broadcaster's stream starts at 0 again; the
// video-only stream keeps time 0 on every tag.
void TestFlvWriter::timedStreamWithSound()
{
    const QByteArray frame = hex("00000001 41 8888");
    const QByteArray aac = hex("2110");
    // Puts the time together from bytes 4 to 6, the low 24 bits, and byte 7, the high ones.
    const auto timeOf = [](const FlvMuxer::Chunk &chunk) {
        return (int(chunk.data[4]) << 16) | (int(chunk.data[5]) << 8) | int(chunk.data[6]) | (int(chunk.data[7]) << 24);
    };
    FlvMuxer plain;
    QVERIFY(plain.sequenceHeader(u8(kConfig), kConfig.size()).length > 0);
    // Without sound the presentation time passed in is ignored. The end tag then has time 1, just
    // after the tags at 0.
    QCOMPARE(timeOf(plain.videoTag(true, u8(frame), frame.size(), 123456789)), 0);
    QCOMPARE(timeOf(plain.endTag()), 1);

    FlvMuxer muxer;
    QVERIFY(muxer.setAudio(u8(hex("1190")), 2));
    // Both configuration tags have time 0, and asking for them does not set the clock's origin:
    // the first frame below still starts at 0.
    QCOMPARE(timeOf(muxer.sequenceHeader(u8(kConfig), kConfig.size())), 0);
    QCOMPARE(timeOf(muxer.audioConfig()), 0);
    QCOMPARE(timeOf(muxer.videoTag(true, u8(frame), frame.size(), 2000000)), 0);
    const FlvMuxer::Chunk sound = muxer.audioFrame(u8(aac), aac.size(), 2021333);
    // 21333 µs after the first frame, halved and cut to whole milliseconds: 10, the 00000a in the
    // bytes below.
    QCOMPARE(timeOf(sound), 10);
    QCOMPARE(bytes(sound), hex("08 000004 00000a 00 000000 af01 2110 0000000f"));
    QCOMPARE(timeOf(muxer.videoTag(false, u8(frame), frame.size(), 2033333)), 16);
    // With sound the end tag takes the time reached by the stream, 16, since time 1 would lie
    // before the frames already sent.
    QCOMPARE(timeOf(muxer.endTag()), 16);
    muxer.restartOutput();
    QCOMPARE(timeOf(muxer.sequenceHeader(u8(kConfig), kConfig.size())), 0);
    // Without the restart this frame, 7 s after the first, would be stamped 6700 ms. The sound
    // setting outlives the restart, as the timed AAC tag below shows.
    QCOMPARE(timeOf(muxer.videoTag(true, u8(frame), frame.size(), 9000000)), 0);
    QCOMPARE(timeOf(muxer.audioFrame(u8(aac), aac.size(), 9010000)), 5);
}

QTEST_GUILESS_MAIN(TestFlvWriter)
#include "tst_flvwriter.moc"
