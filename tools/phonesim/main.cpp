// tavimo-phonesim: simulated Android phones that the real adb lists and talks to.
#include "tools/capturesim/captureserver.h"
#include "tools/phonesim/phone.h"
#include "tools/phonesim/usersignal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

// Reads the options into one PhoneConfig, checks each value before any phone exists, then starts
// the phones from copies of it and runs the event loop. A bad value or a phone that cannot start
// ends the program with code 2. From then on the phones work by signals: they print through note,
// and the loop ends when the last one has disappeared or a termination signal arrives.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavimo-phonesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Android phones for adb: each listens on a loopback port, announces itself to "
        "the adb server as an emulator does, and serves shell, push/pull, forward, tcpip and usb. "
        "Runs until every phone has disappeared or it is stopped."));
    parser.addHelpOption();
    // The variable is only the default of --adb-port, so its value passes the same check below;
    // text that is not a port number stops the program even when the option was not given.
    const QString envPort = qEnvironmentVariable("ANDROID_ADB_SERVER_PORT", QStringLiteral("5037"));
    const QCommandLineOption adbPort({QStringLiteral("adb-port")}, QStringLiteral("Port of the adb server to announce to; 0 announces nothing (default: ANDROID_ADB_SERVER_PORT or 5037)."), QStringLiteral("port"), envPort);
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("adb transport port on 127.0.0.1; 0 lets the system choose (default). Further phones take the next odd ports."), QStringLiteral("port"), QStringLiteral("0"));
    // This option and others declared without a default are read only if isSet says they were
    // given; otherwise the value PhoneConfig starts with stays in place.
    const QCommandLineOption serial({QStringLiteral("serial")}, QStringLiteral("The phone's own serial (ro.boot.serialno); further phones get -2, -3... appended."), QStringLiteral("text"));
    const QCommandLineOption model({QStringLiteral("model")}, QStringLiteral("ro.product.model."), QStringLiteral("text"));
    const QCommandLineOption sdk({QStringLiteral("sdk")}, QStringLiteral("ro.build.version.sdk."), QStringLiteral("level"));
    const QCommandLineOption release({QStringLiteral("release")}, QStringLiteral("ro.build.version.release."), QStringLiteral("text"));
    const QCommandLineOption prop({QStringLiteral("prop")}, QStringLiteral("Any other property; may be repeated."), QStringLiteral("key=value"));
    const QCommandLineOption screen({QStringLiteral("screen")}, QStringLiteral("Screen size the capture server scales from (default 1080x2400)."), QStringLiteral("WxH"));
    const QCommandLineOption wifiIp({QStringLiteral("wifi-ip")}, QStringLiteral("Wi-Fi address on loopback shown by ifconfig wlan0 and used by tcpip; further phones take the next addresses (default 127.0.0.2)."), QStringLiteral("address"), QStringLiteral("127.0.0.2"));
    const QCommandLineOption unauthorized({QStringLiteral("unauthorized")}, QStringLiteral("Do not accept the computer's key: adb lists the phone as unauthorized until SIGUSR1 (the user allows it on the phone)."));
    const QCommandLineOption state({QStringLiteral("state")}, QStringLiteral("How adb lists the phone: device (default), recovery, sideload, bootloader (started into that system) or offline (never answers adb's handshake)."), QStringLiteral("state"), QStringLiteral("device"));
    const QCommandLineOption soundDelay({QStringLiteral("sound-delay")}, QStringLiteral("The sndcpy app opens its socket this many milliseconds after it is started (default 1000)."), QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption soundAnswer({QStringLiteral("sound-answer")}, QStringLiteral("What the capture server answers to audio=true: aac (the phone's sound), none (codec id 0: the phone cannot capture it) or error (codec id 1: configuration error) (default: as the 3.0.2 server answers on the phone: none below --sdk 30, none for audio_source=playback below 33, none on a --locked --sdk 30 phone, else aac)."), QStringLiteral("answer"));
    const QCommandLineOption locked({QStringLiteral("locked")}, QStringLiteral("The screen is locked: an Android 11 phone (--sdk 30) cannot start capturing its sound with the default source, as the capture server says (its stream goes on without sound)."));
    const QCommandLineOption wifiRestart({QStringLiteral("wifi-restart")}, QStringLiteral("After tcpip, adb over Wi-Fi refuses connections this many milliseconds while adbd restarts (default 1500)."), QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption disappearAfter({QStringLiteral("disappear-after")}, QStringLiteral("Drop off the bus after this many milliseconds."), QStringLiteral("ms"));
    const QCommandLineOption getpropFails({QStringLiteral("getprop-fails")}, QStringLiteral("Refuse the first <count> getprop commands, as a phone does right after the user allows the computer (adb says \"error: closed\")."), QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption noWifi({QStringLiteral("no-wifi")}, QStringLiteral("The phones have joined no Wi-Fi network: wlan0 has no address and tcpip cannot listen."));
    const QCommandLineOption cameras({QStringLiteral("cameras")}, QStringLiteral("The phones' cameras: facings separated by commas (back, front, external; ids 0, 1, ... in that order), none, or denied (the camera service refuses the capture server) (default back,front)."), QStringLiteral("list"));
    const QCommandLineOption cameraSizes({QStringLiteral("camera-sizes")}, QStringLiteral("Every camera declares these recording sizes instead of its own, separated by commas (for example 4000x3000)."), QStringLiteral("sizes"));
    const QCommandLineOption cameraTaken({QStringLiteral("camera-taken")}, QStringLiteral("Another app takes the camera this many milliseconds after a camera stream started: the capture server says \"Camera disconnected\" and the stream ends."), QStringLiteral("ms"));
    const QCommandLineOption phones({QStringLiteral("phones")}, QStringLiteral("Number of phones (default 1)."), QStringLiteral("count"), QStringLiteral("1"));
    parser.addOptions({adbPort, port, serial, model, sdk, release, prop, screen, wifiIp, unauthorized, state, soundDelay, soundAnswer, locked, wifiRestart, disappearAfter, getpropFails, noWifi, cameras, cameraSizes, cameraTaken, phones});
    // Prints the help or reports an unknown option and exits by itself, so the code below sees
    // only a command line that parsed.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Returns the exit code, so that a check can report its message and leave main in one
    // statement.
    const auto fail = [&err](const QString &message) {
        err << "tavimo-phonesim: " << message << Qt::endl;
        return 2;
    };

    PhoneConfig base;
    bool ok = true;
    // toUShort refuses negative numbers and anything above 65535, so the cast loses nothing. Zero
    // passes, and Phone::startAnnouncing then does nothing.
    base.adbServerPort = static_cast<quint16>(parser.value(adbPort).toUShort(&ok));
    if (!ok)
        return fail(QStringLiteral("--adb-port needs a port number"));
    // Kept as uint because the loop below adds an offset per phone to it before narrowing. Zero is
    // valid and means that the system chooses.
    const uint firstPort = parser.value(port).toUShort(&ok);
    if (!ok)
        return fail(QStringLiteral("--port needs a port number"));
    const int count = parser.value(phones).toInt(&ok);
    if (!ok || count < 1 || count > 100)
        return fail(QStringLiteral("--phones needs a count from 1 to 100"));
    if (parser.isSet(serial))
        base.serial = parser.value(serial);
    if (parser.isSet(model))
        base.model = parser.value(model);
    if (parser.isSet(sdk)) {
        base.sdk = parser.value(sdk).toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("--sdk needs a number"));
    }
    if (parser.isSet(release))
        base.release = parser.value(release);
    for (const QString &pair : parser.values(prop)) {
        // Splits at the first equals sign: "a=b=c" sets a to "b=c" and "a=" sets it to an empty
        // value. A missing sign gives -1 and an empty key gives 0, and both are refused.
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(QStringLiteral("--prop needs key=value, not %1").arg(pair));
        base.extraProperties.insert(pair.left(eq), pair.mid(eq + 1));
    }
    if (parser.isSet(screen)) {
        // All malformed input ends in the size check: without exactly two parts QSize() is -1 by
        // -1, and a side that is not a number converts to 0. "1080" and "1080xabc" therefore both
        // fail.
        const QStringList sides = parser.value(screen).split(QLatin1Char('x'));
        base.screenSize = sides.size() == 2 ? QSize(sides.at(0).toInt(), sides.at(1).toInt()) : QSize();
        if (base.screenSize.width() < 16 || base.screenSize.height() < 16)
            return fail(QStringLiteral("--screen needs WxH, for example 1080x2400"));
    }
    // Text that is not an address leaves the protocol unknown and fails here; host names are not
    // looked up. IPv4 is required because the loop below counts the address up as a 32-bit number.
    const QHostAddress firstWifi(parser.value(wifiIp));
    if (firstWifi.protocol() != QAbstractSocket::IPv4Protocol || !firstWifi.isLoopback())
        return fail(QStringLiteral("--wifi-ip needs a loopback IPv4 address such as 127.0.0.2"));
    base.unauthorized = parser.isSet(unauthorized);
    // Writes the parsed state straight into base.mode and returns false for a name it does not
    // know.
    if (!PhoneConfig::modeByName(parser.value(state), &base.mode))
        return fail(QStringLiteral("--state needs device, recovery, sideload, bootloader or offline"));
    // A failed conversion yields 0, which would pass as a real delay, so ok has to be tested along
    // with the range. The other numeric options follow the same pattern.
    base.soundStartDelayMs = parser.value(soundDelay).toInt(&ok);
    if (!ok || base.soundStartDelayMs < 0)
        return fail(QStringLiteral("--sound-delay needs milliseconds"));
    if (parser.isSet(soundAnswer)) {
        base.soundAnswer = CaptureServer::audioAnswerFromName(parser.value(soundAnswer), &ok);
        if (!ok)
            return fail(QStringLiteral("--sound-answer needs aac, none or error"));
    }
    base.locked = parser.isSet(locked);
    base.wifiRestartMs = parser.value(wifiRestart).toInt(&ok);
    if (!ok || base.wifiRestartMs < 0)
        return fail(QStringLiteral("--wifi-restart needs milliseconds"));
    base.getpropFailures = parser.value(getpropFails).toInt(&ok);
    if (!ok || base.getpropFailures < 0)
        return fail(QStringLiteral("--getprop-fails needs a count"));
    // Zero is a real value here: the phone drops off as soon as the event loop runs. Phone::start
    // sets its timer for any value that is not negative.
    if (parser.isSet(disappearAfter)) {
        base.disappearAfterMs = parser.value(disappearAfter).toInt(&ok);
        if (!ok || base.disappearAfterMs < 0)
            return fail(QStringLiteral("--disappear-after needs milliseconds"));
    }

    if (parser.isSet(cameras)) {
        QString why;
        if (!PhoneCameras::fromOption(parser.value(cameras), &base.cameras, &why))
            return fail(why);
    }
    // Works on the cameras chosen by the block above, so it has to come after it.
    if (parser.isSet(cameraSizes)) {
        QList<QSize> sizes;
        // One bad entry refuses the whole list, also an empty one such as the end of "4000x3000,".
        for (const QString &text : parser.value(cameraSizes).split(QLatin1Char(','))) {
            const QStringList sides = text.split(QLatin1Char('x'));
            const QSize size = sides.size() == 2 ? QSize(sides.at(0).toInt(), sides.at(1).toInt()) : QSize();
            if (size.width() < 16 || size.height() < 16)
                return fail(QStringLiteral("--camera-sizes needs sizes WxH separated by commas, for example 4000x3000"));
            sizes << size;
        }
        base.cameras.setSizes(sizes);
    }
    if (parser.isSet(cameraTaken)) {
        base.cameraTakenAfterMs = parser.value(cameraTaken).toInt(&ok);
        if (!ok || base.cameraTakenAfterMs < 0)
            return fail(QStringLiteral("--camera-taken needs milliseconds"));
    }

    // SIGUSR1: the user allows this computer on every phone's prompt.
    UserSignal userSignal(SIGUSR1);
    // SIGTERM and SIGINT end the simulator the way its last phone leaving does, so that what
    // it made (the clips' temporary folder) is removed.
    UserSignal terminate(SIGTERM);
    UserSignal interrupt(SIGINT);
    // Quitting makes exec return, so main leaves normally and app deletes the phones, which are
    // its children. Ending the process directly would skip those destructors.
    QObject::connect(&terminate, &UserSignal::raised, &app, &QCoreApplication::quit);
    QObject::connect(&interrupt, &UserSignal::raised, &app, &QCoreApplication::quit);
    // Starts at the full count rather than growing with each start, so a phone that leaves early
    // cannot bring it to zero while others remain.
    int present = count;
    for (int i = 0; i < count; ++i) {
        // A fresh copy per phone, so the suffix added to one serial does not carry over to the
        // next: with serial X, three phones are X, X-2 and X-3.
        PhoneConfig config = base;
        if (i > 0)
            config.serial += QStringLiteral("-%1").arg(i + 1);
        // With --port 5555 three phones get 5555, 5557 and 5559. The step is two because an
        // emulator's serial carries the port below its adb port, so each phone takes up a pair.
        // Zero must stay zero for all, or the later phones would ask for ports 2 and 4.
        config.port = firstPort == 0 ? 0 : static_cast<quint16>(firstPort + 2 * i);
        if (parser.isSet(noWifi))
            config.wifiAddress.clear();
        else
            config.wifiAddress = QHostAddress(firstWifi.toIPv4Address() + static_cast<quint32>(i));
        auto *phone = new Phone(config, &app);
        // Connected before start, which already emits the line naming the port. Qt::endl flushes,
        // so a program reading the output through a pipe gets each line at once.
        QObject::connect(phone, &Phone::note, &app, [&out](const QString &line) { out << line << Qt::endl; });
        QObject::connect(phone, &Phone::disappeared, &app, [&present] {
            if (--present == 0)
                QCoreApplication::quit();
        });
        // A phone that was not started unauthorized, or has already accepted the key, ignores the
        // signal, so raising it repeatedly does no harm.
        QObject::connect(&userSignal, &UserSignal::raised, phone, &Phone::acceptKey);
        QString error;
        if (!phone->start(&error))
            return fail(error);
    }
    return app.exec();
}
