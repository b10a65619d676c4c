// The simulated phone as the real adb sees it: listing, shell, push/pull, the capture server
// through a forward tunnel (the screen and the cameras, with their errors), Wi-Fi mode, and
// the unauthorized, disappearing and several-phone cases. Every adb here talks to the
// fixture's private server.
#include "adb/camerafailure.h"
#include "adb/cameralist.h"
#include "adb/servercommand.h"
#include "adbfixture.h"
#include "soundcheck.h"
#include "testenv.h"
#include "tools/capturesim/captureserver.h"
#include "tools/phonesim/phone.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>

namespace {
// The space and the double quotes are there on purpose: the name must come through property
// output, the listing and the stream header unchanged.
const QString kModel = QStringLiteral("Pixel \"Q\" 7");
// The jar is pushed to this path and then copied to the run path below, which is the one CLASSPATH
// names.
const QString kSrcJar = QStringLiteral("/data/local/tmp/tavimo_src.jar");
const QString kRunJar = QStringLiteral("/data/local/tmp/tavimo.jar");

// adb's arguments that run the capture server with these options (the version first).
QStringList adbServer(const QString &serial, const QString &classPath, const QStringList &options)
{
    // adb joins the words after "shell" into one command line for the phone, so CLASSPATH=...
    // there is an environment setting in front of app_process.
    return QStringList{QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("CLASSPATH=") + classPath,
                       QStringLiteral("app_process"), QStringLiteral("/"), QStringLiteral("com.genymobile.scrcpy.Server")}
           + options;
}

// The scid becomes part of the socket name the server listens on. It must be the one in the
// caller's forward, "localabstract:scrcpy_" followed by the scid, or the tunnel leads nowhere.
QStringList serverCommand(const QString &serial, const QString &classPath, const QString &scid, bool audio = false)
{
    const QStringList sound = audio ? QStringList{QStringLiteral("audio=true"), QStringLiteral("audio_codec=aac")}
                                    : QStringList{QStringLiteral("audio=false")};
    return adbServer(serial, classPath,
                     QStringList{QStringLiteral("3.0.2"), QStringLiteral("max_size=720"),
                                 QStringLiteral("video_bit_rate=2000000"), QStringLiteral("max_fps=30"),
                                 QStringLiteral("capture_orientation=0"), QStringLiteral("tunnel_forward=true")}
                         + sound + QStringList{QStringLiteral("scid=") + scid});
}

// Reads exactly size bytes, or fewer when the deadline passes or the peer closes.
QByteArray readExactly(QTcpSocket &socket, int size, const QDeadlineTimer &deadline)
{
    // Bytes beyond the wanted size stay in the socket, so calls can follow each other and take a
    // stream apart piece by piece. Callers compare the size of the result to notice a short read.
    QByteArray data;
    while (data.size() < size && !deadline.hasExpired()) {
        // Waiting is needed only when nothing is buffered: data that came before the peer closed
        // is still read. The minimum of 1 ms keeps the timeout from becoming zero or negative, and
        // a negative one would wait without end.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        data += socket.read(size - data.size());
    }
    return data;
}
} // namespace

// The cases share one adb server and one scratch folder, while phones are made anew for each case
// and data row, except for the shell rows. A case that sets up a forward removes it at its end,
// because forwards belong to the shared server.
class PhonesimAdbTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listedBothWays();
    void shellCommands_data();
    void shellCommands();
    void pushCopyPull();
    void settingsScreencapRemove();
    void captureServerThroughTunnel();
    void captureServerSendsSound_data();
    void captureServerSendsSound();
    void serverWithoutJarEndsAtOnce();
    void serverDiesWithItsShell();
    void unauthorized();
    void disappearing_data();
    void disappearing();
    void severalPhones();
    void command();
    void commandEndsCleanlyOnSignal_data();
    void commandEndsCleanlyOnSignal();
    void commandCameraOptions();
    void commandRefusesCameraOptions_data();
    void commandRefusesCameraOptions();
    void cameraList_data();
    void cameraList();
    void cameraStream_data();
    void cameraStream();
    void cameraMicrophone_data();
    void cameraMicrophone();
    void cameraErrors_data();
    void cameraErrors();

private:
    bool stageJar(const QString &serial);
    bool connectVideo(QTcpSocket &video, quint16 port, QProcess &server);
    QString run(const QStringList &arguments, int expectedCode);
    // A phone with that configuration, listed, its server jar staged; nullptr on failure.
    Phone *cameraPhone(PhoneConfig config);
    // One capture server through a forward tunnel: the forward, the server's adb process and
    // the client's connections (video, audio when asked, control).
    struct Tunnel
    {
        // Kept so that closeTunnel can name the phone when it removes the forward.
        QString serial;
        quint16 port = 0;
        // Members are destroyed in reverse order: when a check fails half-way, the sockets close
        // first, and then QProcess ends an adb that is still running.
        QProcess server;
        QTcpSocket video;
        QTcpSocket audio;
        QTcpSocket control;
    };
    // Forwards a free port to the server's socket and starts the server with these options.
    void startServer(Tunnel &tunnel, const QString &serial, const QString &scid, const QStringList &options);
    // Connects the client as the program does; false when the server never answers.
    bool connectClient(Tunnel &tunnel, bool audio);
    // The client leaves: the server ends, its forward is removed. False when it does not end.
    bool closeTunnel(Tunnel &tunnel);
    // The program's options for a source, from the phone's own camera list.
    QStringList sourceOptions(const QString &serial, const QString &source, int resolution, int fps,
                              const QStringList &sound, const QString &scid);

    AdbFixture m_adb;
    QTemporaryDir m_dir;
    Phone *m_shellPhone = nullptr; // the one phone of all shellCommands rows
};

// When this fails Qt Test runs none of the cases, so they can rely on the folder and the server.
void PhonesimAdbTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_adb.startServer());
}

void PhonesimAdbTest::init()
{
    // Every case but the shell rows starts without phones; the shell rows' phone goes here too.
    if (QTest::currentTestFunction() != QLatin1String("shellCommands")) {
        // The pointer is cleared together with the phones, since the phone it points to is
        // destroyed here.
        m_adb.removePhones();
        m_shellPhone = nullptr;
    }
}

void PhonesimAdbTest::cleanup()
{
    // The shell rows share their phone: it stays from one row to the next.
    if (QTest::currentTestFunction() != QLatin1String("shellCommands"))
        m_adb.removePhones();
}

// Pushes a stand-in for the server jar and copies it to the run path, as the program does.
bool PhonesimAdbTest::stageJar(const QString &serial)
{
    // The text is no Java archive, yet cases that stage it get a running server: the simulated
    // phone needs the file in place, not its content.
    const QString local = m_dir.filePath(QStringLiteral("scrcpy-server"));
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write("not really a jar") < 0)
        return false;
    // Closing writes the buffered text to disk before the separate adb process reads the file.
    file.close();
    // A successful cp prints nothing, so empty output is the success sign. When a command fails,
    // run gives a placeholder text that meets neither condition.
    return run({"-s", serial, "push", local, kSrcJar}, 0).contains("1 file pushed")
           && run({"-s", serial, "shell", "cp", kSrcJar, kRunJar}, 0).isEmpty();
}

// Connects through the tunnel until the server's leading byte arrives: until the server
// listens, the tunnel takes the connection and closes it at once.
bool PhonesimAdbTest::connectVideo(QTcpSocket &video, quint16 port, QProcess &server)
{
    // The state checked in the loop below is Running only once the process has started.
    if (!server.waitForStarted())
        return false;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && server.state() == QProcess::Running) {
        // Each round needs a fresh connection; abort drops the one the tunnel has closed.
        video.abort();
        video.connectToHost(QHostAddress::LocalHost, port);
        // The forward's port is adb's own listener and accepts even while no server runs behind
        // it. A refused connection therefore means the forward itself is missing, and trying again
        // would not help.
        if (!video.waitForConnected(5000))
            return false;
        // Nothing within 2 s, or a close, means that the server is not listening yet, and the loop
        // tries again. A byte other than zero ends the search with false. The byte is consumed
        // here, so callers read the stream from the device name on.
        const QByteArray leading = readExactly(video, 1, QDeadlineTimer(2000));
        if (!leading.isEmpty())
            return leading == QByteArray(1, '\0');
    }
    qWarning("no server: %s", server.readAllStandardError().constData());
    return false;
}

// Runs adb, checks its exit code and gives its standard output.
QString PhonesimAdbTest::run(const QStringList &arguments, int expectedCode)
{
    // Both output streams are joined in the result, standard output first. A wrong exit code gives
    // "<exit code>" instead, which matches no expected text, so a caller that checks the text also
    // checks the code. A caller that ignores the result gets only the warning.
    const AdbFixture::Result result = m_adb.adb(arguments);
    if (result.exitCode != expectedCode)
        qWarning("adb %s: exit %d, %s%s", qPrintable(arguments.join(' ')), result.exitCode,
                 result.out.constData(), result.err.constData());
    return result.exitCode == expectedCode ? QString::fromUtf8(result.out + result.err) : QStringLiteral("<exit code>");
}

// One phone is reached over two transports: first by its emulator serial, then by its network
// address after "tcpip". Both entries must work side by side until "usb" closes the network one.
void PhonesimAdbTest::listedBothWays()
{
    PhoneConfig config;
    config.serial = QStringLiteral("WIFI0001");
    Phone *phone = m_adb.addListedPhone(config);
    QVERIFY(phone);
    const QString usbSerial = phone->emulatorSerial();
    const QString address = phone->config().wifiAddress.toString();
    const QString wifiSerial = address + QStringLiteral(":5555");

    QCOMPARE(run({"-s", usbSerial, "shell", "ifconfig", "wlan0"}, 0).contains("inet addr:" + address + "  "), true);
    QCOMPARE(run({"-s", usbSerial, "tcpip", "5555"}, 0), QStringLiteral("restarting in TCP mode port: 5555\n"));
    // adbd restarts first: the address refuses connections for a moment.
    const auto connectOut = [&] { return QString::fromUtf8(m_adb.adb({"connect", wifiSerial}).out); };
    // This try comes right after the restart and must fail; the next line then repeats it until
    // adbd listens again.
    QVERIFY(!connectOut().startsWith("connected to "));
    QVERIFY(QTest::qWaitFor([&] { return connectOut().startsWith("connected to " + wifiSerial); }, 15000));
    QVERIFY(m_adb.waitForState(wifiSerial, QStringLiteral("device")));
    // Going to TCP must not cost the phone its first entry.
    QCOMPARE(m_adb.state(usbSerial), QStringLiteral("device"));
    QCOMPARE(run({"-s", wifiSerial, "shell", "getprop", "ro.boot.serialno"}, 0), QStringLiteral("WIFI0001\n"));
    QCOMPARE(run({"-s", wifiSerial, "shell", "getprop", "service.adb.tcp.port"}, 0), QStringLiteral("5555\n"));

    QCOMPARE(run({"-s", wifiSerial, "usb"}, 0), QStringLiteral("restarting in USB mode\n"));
    // The server may show the lost connection as offline or may have dropped it already. Either is
    // accepted, but not a phone that still answers.
    QVERIFY(m_adb.waitForState(wifiSerial, QStringLiteral("offline")) || m_adb.state(wifiSerial).isEmpty());
    // Back on USB: the network address takes no connections any more.
    QVERIFY(m_adb.adb({"connect", wifiSerial}).out.contains("failed to connect"));
    QCOMPARE(m_adb.state(usbSerial), QStringLiteral("device"));
    // Clears what the server may still hold for this address, so that later cases start with a
    // clean list.
    m_adb.adb({"disconnect", wifiSerial});
}

void PhonesimAdbTest::shellCommands_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // the whole output, or a part of it after "~"

    QTest::newRow("model") << QStringList{"getprop", "ro.product.model"} << 0 << kModel + "\n";
    QTest::newRow("sdk") << QStringList{"getprop", "ro.build.version.sdk"} << 0 << "34\n";
    QTest::newRow("release") << QStringList{"getprop", "ro.build.version.release"} << 0 << "14\n";
    QTest::newRow("unknown property") << QStringList{"getprop", "no.such.key"} << 0 << "\n";
    QTest::newRow("extra property") << QStringList{"getprop", "ro.product.brand"} << 0 << "acme\n";
    // The two properties are checked as neighbours, so the row also covers the order of the
    // listing, not just the presence of the serial.
    QTest::newRow("listing") << QStringList{"getprop"} << 0 << "~[ro.boot.serialno]: [SHELL0001]\n[ro.build.fingerprint]";
    QTest::newRow("listing keeps a quoted model") << QStringList{"getprop"} << 0 << "~\n[ro.product.model]: [" + kModel + "]\n";
    QTest::newRow("other interface") << QStringList{"ifconfig", "eth0"} << 1 << "ifconfig: eth0: No such device\n";
    // The phone's exit codes come back as adb's own, 127 for a program that is not there as in a
    // real shell.
    QTest::newRow("unknown program") << QStringList{"reboot"} << 127 << "~reboot: inaccessible or not found";
    // The words arrive at the phone joined as "getprop; reboot". The simulated shell refuses the
    // line as a whole with exit code 2 instead of running its first half.
    QTest::newRow("two commands refused") << QStringList{"getprop;", "reboot"} << 2 << "~unsupported shell syntax";
    // The single quotes are part of the argument and reach the phone's shell, which takes them off
    // and prints the semicolon as text.
    QTest::newRow("quoted operators are text") << QStringList{"echo", "'a;b'"} << 0 << "a;b\n";
}

void PhonesimAdbTest::shellCommands()
{
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // Made by whichever row runs first and reused by the rest, which saves a new phone and its
    // listing per row. It also works when a single row is run by name.
    if (!m_shellPhone) {
        PhoneConfig config;
        config.serial = QStringLiteral("SHELL0001");
        config.model = kModel;
        config.sdk = 34;
        config.release = QStringLiteral("14");
        config.extraProperties.insert(QStringLiteral("ro.product.brand"), QStringLiteral("acme"));
        m_shellPhone = m_adb.addListedPhone(config);
        QVERIFY(m_shellPhone);
    }

    const AdbFixture::Result result = m_adb.adb(QStringList{"-s", m_shellPhone->emulatorSerial(), "shell"} + command);
    QCOMPARE(result.exitCode, exitCode);
    const QString text = QString::fromUtf8(result.out + result.err);
    // "~" only marks a partial match and is cut off before the search. Rows without it must match
    // to the last line break.
    if (output.startsWith('~'))
        QVERIFY2(text.contains(output.mid(1)), qPrintable(text));
    else
        QCOMPARE(text, output);
}

void PhonesimAdbTest::pushCopyPull()
{
    Phone *phone = m_adb.addListedPhone();
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    // More than one 64 KiB block of adb's file transfer, so the file crosses in several pieces.
    QByteArray content(300000, Qt::Uninitialized);
    // i * 13 alone repeats every 256 bytes, and all 64 KiB blocks would look the same. The term i
    // / 977 shifts them: byte 0 is 0, byte 65536 is 67, so a lost or swapped block shows in the
    // comparison.
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13 + i / 977);
    const QString local = m_dir.filePath(QStringLiteral("server.jar"));
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Written out before adb, a process of its own, reads it.
    file.close();

    QVERIFY(run({"-s", serial, "push", local, kSrcJar}, 0).contains("1 file pushed"));
    QCOMPARE(run({"-s", serial, "shell", "cp", kSrcJar, kRunJar}, 0), QString());
    const QString back = m_dir.filePath(QStringLiteral("back.jar"));
    QVERIFY(run({"-s", serial, "pull", kRunJar, back}, 0).contains("1 file pulled"));
    // Push, copy and pull have each handled the content by now, so one comparison covers all
    // three.
    QCOMPARE(testenv::readFile(back), content);

    // The failing paths: a missing source, a folder that may not be written, and a missing file to
    // pull. Each must give exit code 1 and its reason.
    QVERIFY(run({"-s", serial, "shell", "cp", "/data/local/tmp/none.jar", kRunJar}, 1).contains("No such file or directory"));
    QVERIFY(run({"-s", serial, "push", local, "/system/app.jar"}, 1).contains("Permission denied"));
    QVERIFY(run({"-s", serial, "pull", "/data/local/tmp/none.jar", back}, 1).contains("does not exist"));
}

void PhonesimAdbTest::settingsScreencapRemove()
{
    Phone *phone = m_adb.addListedPhone();
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    // A setting that was not set reads as the text "null"; after the put below the same query
    // gives the stored value.
    QCOMPARE(run({"-s", serial, "shell", "settings", "get", "system", "show_touches"}, 0), QStringLiteral("null\n"));
    QCOMPARE(run({"-s", serial, "shell", "settings", "put", "system", "show_touches", "1"}, 0), QString());
    QCOMPARE(run({"-s", serial, "shell", "settings", "get", "system", "show_touches"}, 0), QStringLiteral("1\n"));

    QCOMPARE(run({"-s", serial, "shell", "screencap", "-p", "/sdcard/shot.png"}, 0), QString());
    const QString local = m_dir.filePath(QStringLiteral("shot.png"));
    QVERIFY(run({"-s", serial, "pull", "/sdcard/shot.png", local}, 0).contains("1 file pulled"));
    // The signature holds both CR LF and a lone LF, so it would also reveal a transfer that
    // changes line ends.
    QVERIFY(testenv::readFile(local).startsWith("\x89PNG\r\n\x1a\n"));

    QCOMPARE(run({"-s", serial, "shell", "rm", "/sdcard/shot.png"}, 0), QString());
    // The file is gone after the first rm, so the second one fails. With -f the same missing file
    // is no error and nothing is printed.
    QVERIFY(run({"-s", serial, "shell", "rm", "/sdcard/shot.png"}, 1).contains("No such file"));
    QCOMPARE(run({"-s", serial, "shell", "rm", "-f", "/sdcard/shot.png"}, 0), QString());
}

void PhonesimAdbTest::captureServerThroughTunnel()
{
    PhoneConfig config;
    config.model = kModel;
    Phone *phone = m_adb.addListedPhone(config);
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    QVERIFY(stageJar(serial));
    const QString port = QString::number(testenv::freeTcpPort());
    // The forward can be set up before its socket exists on the phone; adb connects to the name
    // only when a client comes.
    run({"-s", serial, "forward", "tcp:" + port, "localabstract:scrcpy_00004e22"}, 0);
    QProcess server;
    server.start(QStringLiteral("adb"), serverCommand(serial, kRunJar, QStringLiteral("00004e22")));
    QTcpSocket video;
    QVERIFY(connectVideo(video, port.toUShort(), server));
    QTcpSocket control;
    // Without sound the second connection is the control one. It must come after the video
    // connection, because the order of arrival is what tells them apart.
    control.connectToHost(QHostAddress::LocalHost, port.toUShort());
    QVERIFY(control.waitForConnected(5000));

    // 64 bytes of device name, then three 4-byte fields: codec id, width and height. The leading
    // zero byte was already taken by connectVideo.
    const QByteArray header = readExactly(video, 64 + 12, QDeadlineTimer(20000));
    QCOMPARE(header.size(), 76);
    // The name fills its field with zero bytes up to 64.
    QCOMPARE(header.left(64), kModel.toUtf8().leftJustified(64, '\0'));
    QCOMPARE(header.mid(64, 4), QByteArray("h264"));
    // 1080x2400 bounded to 720: the width is scaled and rounded to a multiple of 8.
    QCOMPARE(qFromBigEndian<quint32>(header.constData() + 68), 328u);
    // The long side becomes exactly 720. The short one would be 1080 * 720 / 2400 = 324, half-way
    // between 320 and 328, and is rounded up.
    QCOMPARE(qFromBigEndian<quint32>(header.constData() + 72), 720u);

    // The computer side leaves: the server ends and so does its adb process.
    video.close();
    control.close();
    QVERIFY(server.waitForFinished(20000));
    QCOMPARE(server.exitCode(), 0);
    QVERIFY(server.readAllStandardOutput().startsWith("[server] INFO: Device: [Google] google " + kModel.toUtf8()));

    // The forward outlives the server it led to and stays in adb's list until it is removed.
    QCOMPARE(run({"forward", "--list"}, 0).contains("tcp:" + port), true);
    run({"-s", serial, "forward", "--remove", "tcp:" + port}, 0);
    QCOMPARE(run({"forward", "--list"}, 0).contains("tcp:" + port), false);
}

void PhonesimAdbTest::captureServerSendsSound_data()
{
    QTest::addColumn<int>("sdk");
    QTest::addColumn<QString>("answer"); // the phone's --sound-answer; empty: by its sdk
    // The first row has 4 bytes of codec id, 8 of flags and time, 4 of packet size and 2 of
    // payload, 18 in all. The payload 1190 is 00010 0011 0010 000 in bits: object type 2, rate
    // index 3, 2 channels. The other rows have the 4-byte id only.
    QTest::addColumn<QByteArray>("audioStart"); // codec id, then the configuration packet
    // "aac", then a configuration packet: flag bit 63, 2 bytes of AAC-LC 48000 Hz stereo.
    QTest::newRow("Android 13") << 33 << "" << QByteArray::fromHex("00616163 8000000000000000 00000002 1190");
    // The codec id 0: the phone cannot capture its sound; the video goes on.
    QTest::newRow("Android 10") << 29 << "" << QByteArray::fromHex("00000000");
    // The codec id 1: a configuration error, on a phone that could capture its sound.
    QTest::newRow("configuration error") << 33 << "error" << QByteArray::fromHex("00000001");
}

// With audio=true audio_codec=aac the connections are video, audio, control, as on a phone.
void PhonesimAdbTest::captureServerSendsSound()
{
    QFETCH(int, sdk);
    QFETCH(QString, answer);
    QFETCH(QByteArray, audioStart);
    PhoneConfig config;
    config.sdk = sdk;
    // An empty answer leaves the configuration's default in place. The flag catches a row whose
    // answer name the simulator does not know, which would otherwise test something else
    // unnoticed.
    if (!answer.isEmpty()) {
        bool known = false;
        config.soundAnswer = CaptureServer::audioAnswerFromName(answer, &known);
        QVERIFY(known);
    }
    Phone *phone = m_adb.addListedPhone(config);
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    QVERIFY(stageJar(serial));
    const QString port = QString::number(testenv::freeTcpPort());
    run({"-s", serial, "forward", "tcp:" + port, "localabstract:scrcpy_00000001"}, 0);
    QProcess server;
    server.start(QStringLiteral("adb"), serverCommand(serial, kRunJar, QStringLiteral("00000001"), true));
    QTcpSocket video;
    QVERIFY(connectVideo(video, port.toUShort(), server));
    QTcpSocket audio;
    // Opened between video and control, since with sound on the server expects the audio
    // connection second.
    audio.connectToHost(QHostAddress::LocalHost, port.toUShort());
    QVERIFY(audio.waitForConnected(5000));
    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, port.toUShort());
    QVERIFY(control.waitForConnected(5000));

    QCOMPARE(readExactly(video, 64 + 12, QDeadlineTimer(20000)).size(), 76);
    // Reads only as many bytes as the row expects; later sound packets stay unread in the socket.
    QCOMPARE(readExactly(audio, audioStart.size(), QDeadlineTimer(20000)), audioStart);
    // Video packets follow either way.
    QCOMPARE(readExactly(video, 12, QDeadlineTimer(20000)).size(), 12);
    video.close();
    audio.close();
    control.close();
    QVERIFY(server.waitForFinished(20000));
    run({"-s", serial, "forward", "--remove", "tcp:" + port}, 0);
}

void PhonesimAdbTest::serverWithoutJarEndsAtOnce()
{
    Phone *phone = m_adb.addListedPhone();
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    const QString port = QString::number(testenv::freeTcpPort());
    // Only the forward is made here, without staging the jar.
    run({"-s", serial, "forward", "tcp:" + port, "localabstract:scrcpy_00000007"}, 0);

    // Nothing pushed: the process ends by itself, with nothing left listening.
    QProcess server;
    server.start(QStringLiteral("adb"), serverCommand(serial, kRunJar, QStringLiteral("00000007")));
    QVERIFY(server.waitForFinished(20000));
    QCOMPARE(server.exitCode(), 1);
    // The same error a real app_process gives when CLASSPATH leads to no file.
    QVERIFY(server.readAllStandardError().contains("ClassNotFoundException"));

    QTcpSocket video;
    video.connectToHost(QHostAddress::LocalHost, port.toUShort());
    // The connection itself succeeds, because adb listens on the forwarded port. That nobody is
    // behind it shows only in the close that follows, with no byte sent.
    QVERIFY(video.waitForConnected(5000));
    QCOMPARE(readExactly(video, 1, QDeadlineTimer(5000)), QByteArray());
    QCOMPARE(video.state(), QAbstractSocket::UnconnectedState);
    run({"-s", serial, "forward", "--remove", "tcp:" + port}, 0);
}

void PhonesimAdbTest::serverDiesWithItsShell()
{
    Phone *phone = m_adb.addListedPhone();
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    QVERIFY(stageJar(serial));
    const QString port = QString::number(testenv::freeTcpPort());
    run({"-s", serial, "forward", "tcp:" + port, "localabstract:scrcpy_00000abc"}, 0);
    QProcess first;
    first.start(QStringLiteral("adb"), serverCommand(serial, kRunJar, QStringLiteral("00000abc")));
    QTcpSocket video;
    // Waiting for the leading byte makes sure the first server owns the socket name before the
    // second one tries to take it.
    QVERIFY(connectVideo(video, port.toUShort(), first));

    // While it runs, a second server cannot take the same socket name.
    QProcess clash;
    clash.start(QStringLiteral("adb"), serverCommand(serial, kRunJar, QStringLiteral("00000abc")));
    QVERIFY(clash.waitForFinished(20000));
    QCOMPARE(clash.exitCode(), 1);
    QVERIFY(clash.readAllStandardError().contains("Address already in use"));

    // Its adb process killed, the server goes too and frees the name for the next start.
    first.kill();
    first.waitForFinished();
    // The socket notices the close only while events are handled, and this macro handles them as
    // it waits.
    QTRY_COMPARE_WITH_TIMEOUT(video.state(), QAbstractSocket::UnconnectedState, 15000);
    QProcess second;
    second.start(QStringLiteral("adb"), serverCommand(serial, kRunJar, QStringLiteral("00000abc")));
    QTcpSocket again;
    // The connection has to reach the new process: the first one's adb is dead and its video
    // socket has been seen to close.
    QVERIFY(connectVideo(again, port.toUShort(), second));
    second.kill();
    second.waitForFinished();
    run({"-s", serial, "forward", "--remove", "tcp:" + port}, 0);
}

void PhonesimAdbTest::unauthorized()
{
    PhoneConfig config;
    config.unauthorized = true;
    // addPhone, not addListedPhone: the latter waits for the state "device", which this phone does
    // not reach until its key is accepted.
    Phone *phone = m_adb.addPhone(config);
    QVERIFY(phone);
    QVERIFY(m_adb.waitForState(phone->emulatorSerial(), QStringLiteral("unauthorized")));
    // Called directly rather than through run, because the failing exit code only has to differ
    // from 0 and the message is read from the error stream.
    const AdbFixture::Result result = m_adb.adb({"-s", phone->emulatorSerial(), "shell", "echo", "hi"});
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.err.contains("unauthorized"), result.err.constData());

    // The user allows this computer on the phone: the same connection becomes ready.
    m_adb.onPhoneThread([phone] { phone->acceptKey(); });
    QVERIFY(m_adb.waitForState(phone->emulatorSerial(), QStringLiteral("device")));
    QCOMPARE(run({"-s", phone->emulatorSerial(), "shell", "echo", "hi"}, 0), QStringLiteral("hi\n"));
}

void PhonesimAdbTest::disappearing_data()
{
    QTest::addColumn<int>("afterMs");
    // -1 leaves the phone in place until the case itself takes it away.
    QTest::newRow("on command") << -1;
    QTest::newRow("after a delay") << 3000;
}

void PhonesimAdbTest::disappearing()
{
    QFETCH(int, afterMs);
    PhoneConfig config;
    config.disappearAfterMs = afterMs;
    Phone *phone = m_adb.addListedPhone(config);
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    // The phone lives on the fixture's thread, so it may be touched only from there.
    if (afterMs < 0)
        m_adb.onPhoneThread([phone] { phone->disappear(); });
    // An empty state stands for "not listed": the entry must be gone, not just offline.
    QVERIFY(m_adb.waitForState(serial, QString()));
    QVERIFY(m_adb.adb({"-s", serial, "shell", "echo"}).exitCode != 0);
}

void PhonesimAdbTest::severalPhones()
{
    QStringList serials;
    for (const char *own : {"MULTI01", "MULTI02", "MULTI03"}) {
        PhoneConfig config;
        config.serial = QString::fromLatin1(own);
        Phone *phone = m_adb.addListedPhone(config);
        QVERIFY(phone);
        serials.append(phone->emulatorSerial());
    }
    // A set drops duplicates, so a size of 3 means that no two phones share a serial.
    QCOMPARE(QSet<QString>(serials.begin(), serials.end()).size(), 3);
    // Each emulator serial must lead to its own phone: index 0 has to answer MULTI01, and so on.
    for (int i = 0; i < serials.size(); ++i)
        QCOMPARE(run({"-s", serials.at(i), "shell", "getprop", "ro.boot.serialno"}, 0),
                 QStringLiteral("MULTI0%1\n").arg(i + 1));
}

// Runs the simulator as a separate program instead of through the fixture's phones. It is given
// the port of the private adb server, so its phones appear in the same list as the fixture's
// would.
void PhonesimAdbTest::command()
{
    QProcess sim;
    sim.start(testenv::buildDir() + QStringLiteral("/tools/phonesim/tavimo-phonesim"),
              {"--adb-port", QString::number(m_adb.serverPort()), "--phones", "2", "--serial", "CMD",
               "--model", "Cmd Phone", "--sdk", "30", "--disappear-after", "6000"});
    QVERIFY(sim.waitForStarted());
    QStringList serials;
    // The one capture is the serial adb will use for that phone; the port before it differs from
    // run to run.
    static const QRegularExpression listens(QStringLiteral("listens on 127\\.0\\.0\\.1:\\d+ as (emulator-\\d+)"));
    const QDeadlineTimer deadline(10000);
    while (serials.size() < 2 && !deadline.hasExpired()) {
        // Complete lines may already be buffered, and waiting for new data then could last until
        // the deadline. So the buffer is looked at first.
        if (!sim.canReadLine() && !sim.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        while (sim.canReadLine()) {
            const QRegularExpressionMatch m = listens.match(QString::fromUtf8(sim.readLine()));
            if (m.hasMatch())
                serials.append(m.captured(1));
        }
    }
    QCOMPARE(serials.size(), 2);
    for (const QString &serial : serials)
        QVERIFY(m_adb.waitForState(serial, QStringLiteral("device")));
    QCOMPARE(run({"-s", serials.at(0), "shell", "getprop", "ro.product.model"}, 0), QStringLiteral("Cmd Phone\n"));
    // With two phones the given serial gets a number: the second phone printed is CMD-2.
    QCOMPARE(run({"-s", serials.at(1), "shell", "getprop", "ro.boot.serialno"}, 0), QStringLiteral("CMD-2\n"));
    QCOMPARE(run({"-s", serials.at(1), "shell", "getprop", "ro.build.version.sdk"}, 0), QStringLiteral("30\n"));

    // Once every phone has gone the command ends by itself.
    QVERIFY(sim.waitForFinished(20000));
    QCOMPARE(sim.exitCode(), 0);
    for (const QString &serial : serials)
        QVERIFY(m_adb.waitForState(serial, QString()));
}

void PhonesimAdbTest::commandEndsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// Stopped the way tests and the demo stop it, the command removes its temporary folder.
void PhonesimAdbTest::commandEndsCleanlyOnSignal()
{
    QFETCH(int, signalNumber);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QProcess sim;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Temporary folders are made below TMPDIR. With an empty folder of its own, whatever the
    // command leaves behind can be seen without mistaking another program's files for it.
    environment.insert("TMPDIR", temp.path());
    sim.setProcessEnvironment(environment);
    sim.start(testenv::buildDir() + QStringLiteral("/tools/phonesim/tavimo-phonesim"), {"--adb-port", "0"});
    QVERIFY(sim.waitForStarted());
    QByteArray out;
    // Each read takes the output out of the process, so the pieces are collected: the words looked
    // for may arrive split over two reads.
    QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains("listens on"), 10000);
    const QDir folder(temp.path());
    // Looked at while the command still runs: the empty folder at the end proves a removal only if
    // there was something to remove.
    const QStringList made = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(made.size(), 1);
    QVERIFY2(made.first().startsWith("tavimo-phonesim"), qPrintable(made.first()));
    ::kill(pid_t(sim.processId()), signalNumber);
    QVERIFY(sim.waitForFinished(10000));
    // A process ended by an unhandled signal counts as crashed here, so this shows that the signal
    // was caught and the command left by its normal way out.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The command's camera options reach its phones.
void PhonesimAdbTest::commandCameraOptions()
{
    QProcess sim;
    sim.start(testenv::buildDir() + QStringLiteral("/tools/phonesim/tavimo-phonesim"),
              {"--adb-port", QString::number(m_adb.serverPort()), "--cameras", "front", "--camera-sizes", "800x600"});
    QVERIFY(sim.waitForStarted());
    static const QRegularExpression listens(QStringLiteral("listens on 127\\.0\\.0\\.1:\\d+ as (emulator-\\d+)"));
    QString serial;
    // qWaitFor calls the condition again and again while events are handled, so lines are picked
    // up as they come. The serial stays empty until the announcing line has been read.
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (sim.canReadLine()) {
                const QRegularExpressionMatch m = listens.match(QString::fromUtf8(sim.readLine()));
                if (m.hasMatch())
                    serial = m.captured(1);
            }
            return !serial.isEmpty();
        },
        10000));
    QVERIFY(m_adb.waitForState(serial, QStringLiteral("device")));
    QVERIFY(stageJar(serial));
    // The options are checked from the outside, in the list the phone's capture server prints: one
    // front camera with id 0 and the single size that was given.
    const QString list = run(adbServer(serial, kRunJar, ServerCommand::cameraListOptions()), 0);
    QVERIFY2(list.contains("List of cameras:\n    --camera-id=0    (front, 3280x2464, fps=[15, 30])\n        - 800x600\n"),
             qPrintable(list));
    // Ended as the tests end it, so that it removes its temporary folder.
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    // Waits until adb has noticed the end, so that the dead phone is not in the list when the next
    // case starts.
    QVERIFY(m_adb.waitForState(serial, QString()));
}

void PhonesimAdbTest::commandRefusesCameraOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown facing") << QStringList{"--cameras", "back,side"} << "--cameras needs none, denied or facings";
    QTest::newRow("size without x") << QStringList{"--camera-sizes", "1920"} << "--camera-sizes needs sizes WxH";
    // One bad entry refuses the whole list, although 1920x1080 before it is good.
    QTest::newRow("tiny size") << QStringList{"--camera-sizes", "1920x1080,8x8"} << "--camera-sizes needs sizes WxH";
    QTest::newRow("negative time") << QStringList{"--camera-taken", "-5"} << "--camera-taken needs milliseconds";
}

// A wrong camera option ends the command at once with the reason, before any phone starts.
void PhonesimAdbTest::commandRefusesCameraOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QProcess sim;
    sim.start(testenv::buildDir() + QStringLiteral("/tools/phonesim/tavimo-phonesim"),
              QStringList{"--adb-port", "0"} + arguments);
    // No signal is sent: the command has to end by itself. If it took the option and started a
    // phone, this wait would run out.
    QVERIFY(sim.waitForFinished(20000));
    QCOMPARE(sim.exitCode(), 2);
    const QString error = QString::fromUtf8(sim.readAllStandardError());
    QVERIFY2(error.contains(said), qPrintable(error));
}

namespace {

// Reads the packets behind the codec header until the first frame: the configuration and
// that frame as Annex-B.
QByteArray firstPicture(QTcpSocket &video)
{
    QByteArray annexB;
    // One deadline for all packets, so a stream that trickles cannot extend the wait packet by
    // packet.
    const QDeadlineTimer deadline(30000);
    for (;;) {
        const QByteArray header = readExactly(video, 12, deadline);
        if (header.size() < 12)
            return {};
        // Each packet has a 12-byte header: 8 bytes with flags and time, then 4 with the payload's
        // size. Bit 63, the top one, marks a configuration packet.
        const bool config = (qFromBigEndian<quint64>(header.constData()) >> 63) != 0;
        const int size = int(qFromBigEndian<quint32>(header.constData() + 8));
        const QByteArray payload = readExactly(video, size, deadline);
        if (payload.size() < size)
            return {};
        // The configuration goes in front of the frame because a decoder needs its parameter sets
        // to read the picture. A connection that ends early gives an empty result, which tintOf
        // reports as undecoded.
        annexB += payload;
        if (!config)
            return annexB;
    }
}

// The picture's colour, averaged: "blue", "green" or "red" when that channel is more than
// twice each other one, else "none".
QString tintOf(const QByteArray &annexB, const QString &folder)
{
    const QString file = folder + QStringLiteral("/picture.h264");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(annexB) != annexB.size())
        return QStringLiteral("unwritten");
    out.close();
    QProcess ffmpeg;
    // Scaling to one pixel with the area filter averages the whole picture, and rgb24 makes that
    // pixel exactly 3 bytes on standard output.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", file, "-frames:v", "1", "-vf",
                                            "scale=1:1:flags=area", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(30000))
        return QStringLiteral("undecoded");
    const QByteArray rgb = ffmpeg.readAllStandardOutput();
    // Also catches an ffmpeg that ran but could not decode: it leaves nothing here. The texts for
    // failures match no row's tint, so the comparison in the case fails and names the reason.
    if (rgb.size() != 3)
        return QStringLiteral("undecoded");
    // char may be signed, and a bright 200 would then count as -56.
    const int channel[3] = {uchar(rgb[0]), uchar(rgb[1]), uchar(rgb[2])};
    const char *names[3] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        // Average 30, 40, 200 is "blue", as 200 is more than 60 and 80. Average 100, 120, 200 is
        // "none": 200 is not more than 240.
        if (channel[i] > 2 * channel[(i + 1) % 3] && channel[i] > 2 * channel[(i + 2) % 3])
            return QString::fromLatin1(names[i]);
    }
    return QStringLiteral("none");
}

// AAC frames with the 7-byte ADTS header of AAC-LC, 48000 Hz, stereo (the simulator's
// configuration), so ffmpeg reads them as a file.
QByteArray adts(const QList<QByteArray> &frames)
{
    QByteArray out;
    for (const QByteArray &frame : frames) {
        // The length field counts the header as well as the frame.
        const int length = frame.size() + 7;
        // The 13-bit length is spread over bytes 3 to 5. For a 300-byte frame it is 307: its top
        // two bits are 0, giving 0x80; 307 >> 3 is 0x26; the low three bits, 3, give 0x7f.
        const unsigned char header[7] = {0xff, 0xf1, 0x4c, static_cast<unsigned char>(0x80 | (length >> 11)),
                                         static_cast<unsigned char>((length >> 3) & 0xff),
                                         static_cast<unsigned char>(((length & 7) << 5) | 0x1f), 0xfc};
        out += QByteArray(reinterpret_cast<const char *>(header), 7) + frame;
    }
    return out;
}

} // namespace

Phone *PhonesimAdbTest::cameraPhone(PhoneConfig config)
{
    Phone *phone = m_adb.addListedPhone(std::move(config));
    // A phone whose jar could not be staged is reported as nullptr too; it stays with the fixture,
    // which removes it after the case.
    return phone && stageJar(phone->emulatorSerial()) ? phone : nullptr;
}

void PhonesimAdbTest::startServer(Tunnel &tunnel, const QString &serial, const QString &scid, const QStringList &options)
{
    // The scid is needed twice: here for the forward and inside options for the server. The caller
    // must give the same one in both places.
    tunnel.serial = serial;
    tunnel.port = testenv::freeTcpPort();
    run({"-s", serial, "forward", "tcp:" + QString::number(tunnel.port), "localabstract:scrcpy_" + scid}, 0);
    tunnel.server.start(QStringLiteral("adb"), adbServer(serial, kRunJar, options));
}

bool PhonesimAdbTest::connectClient(Tunnel &tunnel, bool audio)
{
    if (!connectVideo(tunnel.video, tunnel.port, tunnel.server))
        return false;
    // The order in this list is the order the server expects: audio before control. Without sound
    // the audio connection is left out altogether, as the server would take it for the control
    // one.
    for (QTcpSocket *socket : {&tunnel.audio, &tunnel.control}) {
        if (socket == &tunnel.audio && !audio)
            continue;
        socket->connectToHost(QHostAddress::LocalHost, tunnel.port);
        if (!socket->waitForConnected(5000))
            return false;
    }
    return true;
}

bool PhonesimAdbTest::closeTunnel(Tunnel &tunnel)
{
    tunnel.video.close();
    tunnel.audio.close();
    tunnel.control.close();
    // waitForFinished gives false for a process that has already ended, so that case is asked for
    // first. Cases that waited for the server themselves can therefore still call this.
    const bool ended = tunnel.server.state() == QProcess::NotRunning || tunnel.server.waitForFinished(30000);
    // Removed even when the server did not end, so a failure here leaves no forward to later
    // cases.
    run({"-s", tunnel.serial, "forward", "--remove", "tcp:" + QString::number(tunnel.port)}, 0);
    return ended;
}

QStringList PhonesimAdbTest::sourceOptions(const QString &serial, const QString &source, int resolution, int fps,
                                           const QStringList &sound, const QString &scid)
{
    ServerCommand command;
    command.resolution = resolution;
    command.bitRate = 2000000;
    command.maxFps = fps;
    command.scid = scid;
    command.source = VideoSource::fromKey(source);
    command.sound = sound;
    if (command.source.isCamera()) {
        // The camera is chosen from what the phone itself reports, which takes one extra run of
        // its server. The screen needs no such list.
        const CameraList cameras = CameraList::parse(
            run(adbServer(serial, kRunJar, ServerCommand::cameraListOptions()), 0));
        // The entry is copied, since the list ends with this block. When no camera fits the
        // source, the command keeps its default one.
        if (const CameraInfo *camera = cameras.cameraFor(command.source))
            command.camera = *camera;
    }
    return command.options();
}

void PhonesimAdbTest::cameraList_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("keepFile");
    QTest::addColumn<QString>("list");
    QTest::newRow("back only, file kept")
        << "back" << true
        << "List of cameras:\n    --camera-id=0    (back, 4080x3072, fps=[15, 24, 30, 60])\n"
           "        - 4080x3072\n        - 3840x2160\n        - 1920x1440\n        - 1920x1080\n"
           "        - 1280x720\n        - 640x480\n";
    QTest::newRow("none, file deleted") << "none" << false << "List of cameras:\n    (none)\n";
    QTest::newRow("access denied") << "denied" << true << "List of cameras:\n    (access denied)\n";
}

// The listing through adb, as the program asks for it; without cleanup=false the server
// deletes its own file, as the 3.0.2 server does.
void PhonesimAdbTest::cameraList()
{
    QFETCH(QString, option);
    QFETCH(bool, keepFile);
    QFETCH(QString, list);
    PhoneConfig config;
    config.model = QStringLiteral("Pixel 7");
    QString error;
    QVERIFY(PhoneCameras::fromOption(option, &config.cameras, &error));
    Phone *phone = cameraPhone(config);
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    QStringList options = ServerCommand::cameraListOptions();
    // Without this option the server tidies up after itself and deletes the jar it was started
    // from.
    if (!keepFile)
        options.removeAll(QStringLiteral("cleanup=false"));
    const AdbFixture::Result result = m_adb.adb(adbServer(serial, kRunJar, options));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(QString::fromUtf8(result.out),
             "[server] INFO: Device: [Google] google Pixel 7 (Android 13)\n[server] INFO: " + list);
    QCOMPARE(result.err, QByteArray());
    // The copy serves as a test for the file: cp complains about a missing source only if the
    // server has deleted it.
    const QString ls = QString::fromUtf8(m_adb.adb({"-s", serial, "shell", "cp", kRunJar, kRunJar + ".copy"}).err);
    QCOMPARE(ls.contains("No such file"), !keepFile);
}

void PhonesimAdbTest::cameraStream_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("cameras");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("tint");
    // The screen keeps its shape: 2400 becomes 1280 and 1080 * 1280 / 2400 = 576, already a
    // multiple of 8. Cameras give one of their own sizes, wider than high.
    QTest::newRow("screen") << "screen" << "back,front" << QSize(576, 1280) << "none";
    QTest::newRow("back camera") << "back" << "back,front" << QSize(1280, 720) << "blue";
    QTest::newRow("front camera") << "front" << "back,front" << QSize(1280, 720) << "green";
    // Ids follow the order of the cameras option, so with "back,external" id 1 is the external
    // camera. Its own tint shows that the id, not the first camera, was used.
    QTest::newRow("camera by id") << "camera:1" << "back,external" << QSize(1280, 720) << "red";
}

// Each source streams at the size the program asked for, and its own picture.
void PhonesimAdbTest::cameraStream()
{
    QFETCH(QString, source);
    QFETCH(QString, cameras);
    QFETCH(QSize, size);
    QFETCH(QString, tint);
    PhoneConfig config;
    QString error;
    QVERIFY(PhoneCameras::fromOption(cameras, &config.cameras, &error));
    Phone *phone = cameraPhone(config);
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    Tunnel tunnel;
    // The 1280 passed on is the limit the expected sizes in the rows come from.
    startServer(tunnel, serial, "00000c01", sourceOptions(serial, source, 1280, 30, {}, "00000c01"));
    QVERIFY(connectClient(tunnel, false));
    const QByteArray header = readExactly(tunnel.video, 64 + 12, QDeadlineTimer(60000));
    QCOMPARE(header.size(), 76);
    QCOMPARE(QSize(int(qFromBigEndian<quint32>(header.constData() + 68)), int(qFromBigEndian<quint32>(header.constData() + 72))),
             size);
    // Size alone would not tell front from back, which share 1280x720; the colour does. The
    // packets must be read after the header, as they follow it on the same connection.
    QCOMPARE(tintOf(firstPicture(tunnel.video), m_dir.path()), tint);
    QVERIFY(closeTunnel(tunnel));
}

void PhonesimAdbTest::cameraMicrophone_data()
{
    QTest::addColumn<QStringList>("sound");
    QTest::addColumn<double>("frequency");
    // The two sounds differ only in the audio_source option, and each has a pitch of its own, so
    // the tone heard tells which source was captured.
    QTest::newRow("the microphone") << QStringList{"audio=true", "audio_codec=aac", "audio_source=mic"} << 440.0;
    QTest::newRow("what the phone plays") << QStringList{"audio=true", "audio_codec=aac"} << 1000.0;
}

// A camera stream with the microphone carries a tone of its own.
void PhonesimAdbTest::cameraMicrophone()
{
    QFETCH(QStringList, sound);
    QFETCH(double, frequency);
    Phone *phone = cameraPhone({});
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    Tunnel tunnel;
    startServer(tunnel, serial, "00000c02", sourceOptions(serial, "back", 640, 30, sound, "00000c02"));
    QVERIFY(connectClient(tunnel, true));
    QTcpSocket &audio = tunnel.audio;
    // The length is needed because the text starts with a zero byte: without it the array would
    // end there and be empty.
    QCOMPARE(readExactly(audio, 4, QDeadlineTimer(60000)), QByteArray("\0aac", 4));
    // The configuration packet, then about 1.5 s of frames.
    QList<QByteArray> frames;
    const QDeadlineTimer deadline(30000);
    // An AAC frame holds 1024 samples, so 71 frames at 48000 Hz are 71 * 1024 / 48000 = 1.51 s.
    while (frames.size() < 71 && !deadline.hasExpired()) {
        const QByteArray header = readExactly(audio, 12, deadline);
        QCOMPARE(header.size(), 12);
        const QByteArray payload = readExactly(audio, int(qFromBigEndian<quint32>(header.constData() + 8)), deadline);
        // The configuration packet is no sound; its content is carried by the ADTS headers
        // instead.
        if ((qFromBigEndian<quint64>(header.constData()) >> 63) == 0)
            frames << payload;
    }
    QCOMPARE(frames.size(), 71);
    const QString file = m_dir.filePath(QStringLiteral("sound.aac"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(adts(frames));
    out.close();
    const double heard = soundcheck::toneFrequency(file);
    // A tolerance of 5 Hz allows for the measurement and still keeps 440 and 1000 far apart.
    QVERIFY2(qAbs(heard - frequency) < 5, qPrintable(QString::number(heard)));
    QVERIFY(closeTunnel(tunnel));
}

void PhonesimAdbTest::cameraErrors_data()
{
    QTest::addColumn<int>("sdk");
    QTest::addColumn<QString>("cameras");
    QTest::addColumn<QString>("sizes");  // --camera-sizes, or empty
    QTest::addColumn<int>("takenAfter"); // --camera-taken, or -1
    QTest::addColumn<QStringList>("options");
    // 64 means the device name alone: the stream failed before its codec header. 76 means that the
    // header came and frames after it.
    QTest::addColumn<int>("headerBytes"); // what the video connection gets before it closes; -1: no server
    QTest::addColumn<QString>("said");    // on standard error; empty: no error line at all
    QTest::addColumn<int>("failure");     // what the program reads from it

    const QStringList rest{"video_bit_rate=2000000", "capture_orientation=0", "tunnel_forward=true", "audio=false",
                           "scid=00000c03"};
    const QStringList back = QStringList{"3.0.2", "video_source=camera", "camera_facing=back"} + rest;
    QTest::newRow("Android 11") << 30 << "back,front" << "" << -1 << back << -1
                                << "[server] ERROR: Camera mirroring is not supported before Android 12\n"
                                << int(CameraFailure::NEEDS_ANDROID_12);
    QTest::newRow("camera id not found")
        << 33 << "back,front" << "" << -1 << QStringList{"3.0.2", "video_source=camera", "camera_id=7"} + rest << 64
        << "[server] ERROR: Camera with id 7 not found\nList of cameras:\n"
           "    --camera-id=0    (back, 4080x3072, fps=[15, 24, 30, 60])\n"
           "    --camera-id=1    (front, 3280x2464, fps=[15, 30])\n"
        << int(CameraFailure::ID_NOT_FOUND);
    // The server prints no error for this one, so the program has to conclude the failure from a
    // stream without a codec header.
    QTest::newRow("no camera of that facing")
        << 33 << "back" << "" << -1 << QStringList{"3.0.2", "video_source=camera", "camera_facing=front"} + rest << 64
        << "" << int(CameraFailure::FACING_MISSING);
    // The only size offered is 4000x3000 and the limit is 1920, so none is left to choose.
    QTest::newRow("no size within max_size")
        << 33 << "back" << "4000x3000" << -1
        << QStringList{"3.0.2", "video_source=camera", "camera_facing=back", "max_size=1920"} + rest << 64
        << "~Could not select camera size" << int(CameraFailure::NO_SIZE);
    // The camera works at first and is taken after 1500 ms, so this row gets frames before the
    // stream ends.
    QTest::newRow("camera taken by another app") << 33 << "back" << "" << 1500
                                                 << QStringList{"3.0.2", "video_source=camera", "camera_facing=back",
                                                                "camera_size=640x480"} + rest
                                                 << 76 << "[server] WARN: Camera disconnected\n"
                                                 << int(CameraFailure::DISCONNECTED);
}

// Each way a camera stream fails, as the 3.0.2 server fails: what it prints, how far the
// video connection gets, and an exit status of 0 all the same.
void PhonesimAdbTest::cameraErrors()
{
    QFETCH(int, sdk);
    QFETCH(QString, cameras);
    QFETCH(QString, sizes);
    QFETCH(int, takenAfter);
    QFETCH(QStringList, options);
    QFETCH(int, headerBytes);
    QFETCH(QString, said);
    QFETCH(int, failure);
    PhoneConfig config;
    config.sdk = sdk;
    QString error;
    QVERIFY(PhoneCameras::fromOption(cameras, &config.cameras, &error));
    // The row's text only switches this on; the size set is the same 4000x3000.
    if (!sizes.isEmpty())
        config.cameras.setSizes({QSize(4000, 3000)});
    config.cameraTakenAfterMs = takenAfter;
    Phone *phone = cameraPhone(config);
    QVERIFY(phone);
    Tunnel tunnel;
    startServer(tunnel, phone->emulatorSerial(), "00000c03", options);
    QProcess &server = tunnel.server;
    bool codecHeader = false;
    // Rows with -1 have no server to connect to, so connectClient would fail for them; they are
    // checked at the end instead.
    if (headerBytes >= 0) {
        QVERIFY(connectClient(tunnel, false));
        QTcpSocket &video = tunnel.video;
        // Everything until the server closes the connection.
        QByteArray got;
        const QDeadlineTimer deadline(60000);
        // Bytes can still be buffered after the connection has closed, so the loop ends only when
        // both are used up. The deadline check behind it tells a real close from a server that
        // keeps the line open.
        while (!deadline.hasExpired() && (video.state() == QAbstractSocket::ConnectedState || video.bytesAvailable())) {
            if (!video.bytesAvailable())
                video.waitForReadyRead(200);
            got += video.readAll();
        }
        QVERIFY(!deadline.hasExpired());
        // 64 bytes of name and 12 of codec header. Whether the header came is handed to
        // CameraFailure::read below, along with the printed text.
        codecHeader = got.size() >= 76;
        if (headerBytes == 64)
            QCOMPARE(got.size(), 64);
        else
            QVERIFY2(got.size() > headerBytes, qPrintable(QString::number(got.size()))); // header and frames
    }
    QVERIFY(server.waitForFinished(30000));
    // The exit code does not tell a failure from a normal end, so the reason has to be read from
    // the output.
    QCOMPARE(server.exitCode(), 0);
    const QString errors = QString::fromUtf8(server.readAllStandardError());
    QCOMPARE(int(CameraFailure::read(errors + QString::fromUtf8(server.readAllStandardOutput()), codecHeader)), failure);
    // With "~" the encoder's error line must come first and the row's text somewhere after it. The
    // other rows compare the whole error output, so an empty text demands silence.
    if (said.startsWith('~'))
        QVERIFY2(errors.startsWith("[server] ERROR: Video encoding error\n") && errors.contains(said.mid(1)),
                 qPrintable(errors));
    else
        QCOMPARE(errors, said);
    if (headerBytes < 0) {
        // Nothing ever listened: the tunnel's connection closes at once.
        tunnel.video.connectToHost(QHostAddress::LocalHost, tunnel.port);
        QVERIFY(tunnel.video.waitForConnected(5000));
        QCOMPARE(readExactly(tunnel.video, 1, QDeadlineTimer(5000)), QByteArray());
    }
    QVERIFY(closeTunnel(tunnel));
}

// Neither adb nor the sockets need a window system, so the test runs without a display.
QTEST_GUILESS_MAIN(PhonesimAdbTest)
#include "tst_phonesimadb.moc"
