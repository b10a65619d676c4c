// tavimo-capturesim: a stand-in for a phone's capture server, for tests and benchmarks.
#include "tools/capturesim/captureserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

// Turns the command line into server options, loads the clips and runs the server in the event
// loop. Bad values and unreadable clips end the program with status 2 before the port is printed,
// so a caller waiting for that line sees the output end instead of a port it cannot use.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavimo-capturesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves an H.264 clip as a phone's scrcpy 3.0.2 capture server does (forward tunnel, "
        "control on; audio off unless asked for). Prints the port it listens on as its first "
        "line; ends when the client has closed its connections."));
    parser.addHelpOption();
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("TCP port on 127.0.0.1; 0 lets the system choose (default)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption clip({QStringLiteral("clip")}, QStringLiteral("H.264 Annex-B file to stream."), QStringLiteral("file"));
    const QCommandLineOption name({QStringLiteral("name")}, QStringLiteral("Device name sent in the header."), QStringLiteral("text"));
    const QCommandLineOption width({QStringLiteral("width")}, QStringLiteral("Width in the codec block (default: from the clip's SPS)."), QStringLiteral("pixels"));
    const QCommandLineOption height({QStringLiteral("height")}, QStringLiteral("Height in the codec block (default: from the clip's SPS)."), QStringLiteral("pixels"));
    const QCommandLineOption fps({QStringLiteral("fps")}, QStringLiteral("Frames per second for pacing and presentation times (default 60)."), QStringLiteral("rate"), QStringLiteral("60"));
    const QCommandLineOption fast({QStringLiteral("fast")}, QStringLiteral("Send as fast as the client reads, without pacing."));
    const QCommandLineOption loop({QStringLiteral("loop")}, QStringLiteral("Play the clip this many times, then close (default 1)."), QStringLiteral("count"), QStringLiteral("1"));
    const QCommandLineOption stamp({QStringLiteral("stamp")}, QStringLiteral("Put the send time (steady clock) into every frame as a user-data SEI unit."));
    const QCommandLineOption raw({QStringLiteral("raw")}, QStringLiteral("Bare Annex-B on one connection: no leading byte, headers or control connection."));
    const QCommandLineOption noControl({QStringLiteral("no-control")}, QStringLiteral("Do not wait for a control connection."));
    const QCommandLineOption fault({QStringLiteral("fault")}, QStringLiteral("close-mid-stream, stall, split-header, short-header, oversized, garbage or no-codec-header."), QStringLiteral("fault"), QStringLiteral("none"));
    const QCommandLineOption faultAfter({QStringLiteral("fault-after")}, QStringLiteral("Frames sent before the fault (default: half the clip)."), QStringLiteral("frames"), QStringLiteral("-1"));
    const QCommandLineOption audio({QStringLiteral("audio")}, QStringLiteral("AAC clip (ADTS) to send on an audio connection, as with audio=true audio_codec=aac."), QStringLiteral("file"));
    const QCommandLineOption audioAnswer({QStringLiteral("audio-answer")}, QStringLiteral("With an audio connection: aac (default with --audio), none (codec id 0: the phone cannot capture sound) or error (codec id 1)."), QStringLiteral("answer"));
    parser.addOptions({port, clip, name, width, height, fps, fast, loop, stamp, raw, noControl, fault, faultAfter,
                       audio, audioAnswer});
    // Handles --help and unknown options itself by ending the process, so the code below sees just
    // options that were declared above.
    parser.process(app);

    QTextStream err(stderr);
    // Prints the message and yields the exit status, so that a check in main can report and leave
    // with a single return statement.
    const auto fail = [&err](const QString &message) {
        err << "tavimo-capturesim: " << message << Qt::endl;
        return 2;
    };

    if (!parser.isSet(clip))
        return fail(QStringLiteral("--clip is required"));
    QFile file(parser.value(clip));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(file.fileName()));
    QString error;
    // The whole clip is read and cut up before the server exists. An empty result counts as
    // failure, and error then holds the splitter's reason; the same string is reused for the audio
    // clip.
    QVector<StreamPacket> packets = H264Splitter::packets(file.readAll(), &error);
    if (packets.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(file.fileName(), error));

    CaptureServerOptions options;
    // Shared by the conversions below. Each one overwrites it, so it has to be tested before the
    // next conversion runs.
    bool ok = true;
    // Assigned just when given, so that the default in CaptureServerOptions stands otherwise; the
    // size below is treated the same way.
    if (parser.isSet(name))
        options.deviceName = parser.value(name);
    if (parser.isSet(width) || parser.isSet(height))
        options.size = QSize(parser.value(width).toInt(), parser.value(height).toInt());
    options.fps = parser.value(fps).toDouble(&ok);
    // Zero and negative rates convert without error, so ok alone does not refuse them.
    if (!ok || options.fps <= 0)
        return fail(QStringLiteral("--fps needs a positive number"));
    options.fast = parser.isSet(fast);
    options.loops = parser.value(loop).toInt(&ok);
    if (!ok || options.loops < 1)
        return fail(QStringLiteral("--loop needs a positive count"));
    options.stamp = parser.isSet(stamp);
    options.raw = parser.isSet(raw);
    options.control = !parser.isSet(noControl);
    // Without --fault the default text "none" goes through the same lookup, so faultFromName() has
    // to accept that name as well.
    options.fault = CaptureServer::faultFromName(parser.value(fault), &ok);
    if (!ok)
        return fail(QStringLiteral("unknown fault %1").arg(parser.value(fault)));
    // No range check here, because the default of -1 has to get through to the server.
    options.faultAfter = parser.value(faultAfter).toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--fault-after needs a number"));
    const uint listenPort = parser.value(port).toUInt(&ok);
    // The range is checked before the cast to quint16 further down: 65536 would wrap to 0 there
    // and silently ask for a port of the system's choice.
    if (!ok || listenPort > 65535)
        return fail(QStringLiteral("--port needs a port number"));

    AacClip sound;
    // An explicit answer wins over what --audio implies. With --audio and --audio-answer none
    // together, the sound file is not even opened.
    if (parser.isSet(audioAnswer)) {
        options.audio = CaptureServer::audioAnswerFromName(parser.value(audioAnswer), &ok);
        if (!ok)
            return fail(QStringLiteral("unknown audio answer %1").arg(parser.value(audioAnswer)));
    } else if (parser.isSet(audio)) {
        options.audio = AudioAnswer::Aac;
    }
    // Only this answer needs frames to send; for the others sound stays empty and is handed over
    // that way.
    if (options.audio == AudioAnswer::Aac) {
        if (!parser.isSet(audio))
            return fail(QStringLiteral("--audio-answer aac needs --audio"));
        QFile audioFile(parser.value(audio));
        if (!audioFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(audioFile.fileName()));
        sound = AdtsSplitter::split(audioFile.readAll(), &error);
        if (sound.frames.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(audioFile.fileName(), error));
    }

    // Gives the packets away; the vector must not be used after this line.
    CaptureServer server(std::move(packets), options);
    // Set before listen(), so that the sound is in place by the time a client can connect.
    server.setAudioClip(std::move(sound));
    if (!server.listen(QHostAddress::LocalHost, quint16(listenPort)))
        return fail(QStringLiteral("cannot listen on port %1").arg(listenPort));
    // Queued, so that quit() runs from the event loop after the code that emitted finished() has
    // returned. exec() then returns 0, which sets a normal end apart from the status 2 of a failed
    // start.
    QObject::connect(&server, &CaptureServer::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Asks the server for the port instead of printing listenPort, which is 0 when the system was
    // left to choose.
    std::printf("%u\n", unsigned(server.port()));
    // Output to a pipe is block buffered, so without the flush a parent process would wait for the
    // port while the line sat in the buffer.
    std::fflush(stdout);
    // Tells a test that the relay asked for a key frame (and when).
    QObject::connect(&server, &CaptureServer::videoReset, &app, [] {
        std::printf("video reset\n");
        std::fflush(stdout);
    });
    return app.exec();
}
