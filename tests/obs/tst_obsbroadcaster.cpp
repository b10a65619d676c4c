// "Add to OBS" and "Test connection" against the real broadcaster (obs-studio under Xvfb),
// with streams from the simulated capture server through the relay.
#include "obs/obsclient.h"
#include "obs/obsinput.h"
#include "obs/obslink.h"
#include "relay/flvutils.h"
#include "tools/capturesim/captureserver.h"
#include "tools/phonesim/clipcache.h"

#include "obsinstance.h"
#include "testenv.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QWebSocketServer>
#include <QtTest>

#include <memory>

namespace {
const QString Password = QStringLiteral("t3st-pässword");
const QString Model = QStringLiteral("Pixel 7");

// One phone's stream: the capture server and the relay in front of it.
struct SimulatedStream {
    std::unique_ptr<CaptureServer> phone;
    QString serial;
    int listenPort = 0;
    QString code() const { return QStringLiteral("tcp://:") + QString::number(listenPort); }
};
} // namespace

class TestObsBroadcaster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void testConnection_data();
    void testConnection();
    void tooOld();
    void passwordNeeded();
    void addCreatesThenUpdates();
    void twoPhonesOfOneModelKeepTheirInputs();
    void screenAndBackCameraOfOnePhone();
    void refused();
    void stoppedBroadcaster();

private:
    ObsReply call(const QString &type, const QJsonObject &data);
    // What the source renders now, 160 pixels wide; a null image when OBS gives none.
    QImage screenshot(const QString &sourceName);
    // Whether the source renders a picture that is not black.
    bool showsPicture(const QString &sourceName);
    int inputsNamed(const QString &name);
    int inputsStartingWith(const QString &prefix);
    int sceneItemsOf(const QString &name);
    // A stream of the clip (the screen's unless given) under the relay's key `key`.
    SimulatedStream startStream(const QString &key, const QVector<StreamPacket> &clip = {});
    // Presses "Add to OBS" as the window does, through the link's invokable.
    ObsOutcome::Outcome add(const QString &serial, const QString &code, const QString &model = QString(),
                            const VideoSource &source = VideoSource::screen());
    QString inputCode(const QString &name);

    std::unique_ptr<ObsInstance> obs_;
    // Reads what the broadcaster holds, apart from the link under test.
    ObsClient observer_;
    std::unique_ptr<ObsLink> link_;
    FlvUtils relays_;
    QVector<StreamPacket> clip_;
    // The simulated phone's back camera: its test pattern tinted blue.
    QVector<StreamPacket> backCameraClip_;
};

void TestObsBroadcaster::initTestCase()
{
    clip_ = H264Splitter::packets(testenv::readFile(testenv::buildDir() + QStringLiteral("/clips/single.h264")));
    QVERIFY(!clip_.isEmpty());
    ClipCache clips;
    QString clipError;
    bool made = false;
    clips.request(ClipCache::Picture::BackCamera, QSize(1280, 720), 30, 4000000, this,
                  [&](const QByteArray &clip, const QString &error) {
                      backCameraClip_ = H264Splitter::packets(clip);
                      clipError = error;
                      made = true;
                  });
    QTRY_VERIFY_WITH_TIMEOUT(made, 120000);
    QVERIFY2(!backCameraClip_.isEmpty(), qPrintable(clipError));
    obs_ = std::make_unique<ObsInstance>(Password);
    QVERIFY2(obs_->start(), qPrintable(obs_->log()));
    observer_.setServer(QStringLiteral("127.0.0.1"), obs_->port(), Password);
    link_ = std::make_unique<ObsLink>();
    link_->saveServer(QStringLiteral("127.0.0.1"), obs_->port(), Password, false);
    QVERIFY(link_->hasPassword());
}

void TestObsBroadcaster::cleanupTestCase()
{
    link_.reset();
    obs_.reset();
}

ObsReply TestObsBroadcaster::call(const QString &type, const QJsonObject &data)
{
    ObsReply result;
    bool done = false;
    observer_.request(type, data, [&](const ObsReply &reply) {
        result = reply;
        done = true;
    });
    // The client's own time limits end the wait; this deadline only backs them up.
    QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!done)
        result.outcome = ObsOutcome::TIMED_OUT;
    return result;
}

QImage TestObsBroadcaster::screenshot(const QString &sourceName)
{
    const ObsReply r = call(QStringLiteral("GetSourceScreenshot"),
                            {{QStringLiteral("sourceName"), sourceName}, {QStringLiteral("imageFormat"), QStringLiteral("png")},
                             {QStringLiteral("imageWidth"), 160}});
    if (r.outcome != ObsOutcome::OK)
        return {};
    const QString data = r.data.value(QStringLiteral("imageData")).toString();
    return QImage::fromData(QByteArray::fromBase64(data.section(QLatin1Char(','), 1).toLatin1()));
}

bool TestObsBroadcaster::showsPicture(const QString &sourceName)
{
    const QImage image = screenshot(sourceName);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qMax(qRed(p), qMax(qGreen(p), qBlue(p))) > 48)
                ++lit;
        }
    }
    return image.width() > 0 && lit > image.width() * image.height() / 10;
}

int TestObsBroadcaster::inputsNamed(const QString &name)
{
    const ObsReply r = call(QStringLiteral("GetInputList"), {});
    int n = 0;
    for (const QJsonValue &v : r.data.value(QStringLiteral("inputs")).toArray())
        n += v.toObject().value(QStringLiteral("inputName")).toString() == name;
    return n;
}

int TestObsBroadcaster::inputsStartingWith(const QString &prefix)
{
    const ObsReply r = call(QStringLiteral("GetInputList"), {});
    int n = 0;
    for (const QJsonValue &v : r.data.value(QStringLiteral("inputs")).toArray())
        n += v.toObject().value(QStringLiteral("inputName")).toString().startsWith(prefix);
    return n;
}

int TestObsBroadcaster::sceneItemsOf(const QString &name)
{
    const ObsReply r = call(QStringLiteral("GetSceneItemList"), {{QStringLiteral("sceneName"), obs_->sceneName()}});
    int n = 0;
    for (const QJsonValue &v : r.data.value(QStringLiteral("sceneItems")).toArray())
        n += v.toObject().value(QStringLiteral("sourceName")).toString() == name;
    return n;
}

SimulatedStream TestObsBroadcaster::startStream(const QString &key, const QVector<StreamPacket> &clip)
{
    CaptureServerOptions options;
    options.fps = 30;
    options.loops = 1000;
    SimulatedStream s;
    s.serial = key;
    s.phone = std::make_unique<CaptureServer>(clip.isEmpty() ? clip_ : clip, options);
    if (!s.phone->listen())
        return s;
    s.listenPort = testenv::freeTcpPort();
    if (!relays_.flvServerStart(key, s.listenPort, s.phone->port()))
        s.listenPort = 0;
    return s;
}

ObsOutcome::Outcome TestObsBroadcaster::add(const QString &serial, const QString &code, const QString &model,
                                            const VideoSource &source)
{
    QSignalSpy added(link_.get(), &ObsLink::addedToObs);
    if (!QMetaObject::invokeMethod(link_.get(), "addToObs", Q_ARG(QString, serial), Q_ARG(QString, code),
                                   Q_ARG(QString, model.isEmpty() ? Model : model), Q_ARG(VideoSource, source)))
        return ObsOutcome::PROTOCOL_ERROR;
    if (!added.wait(30000))
        return ObsOutcome::TIMED_OUT;
    return added.first().at(1).value<ObsOutcome::Outcome>();
}

QString TestObsBroadcaster::inputCode(const QString &name)
{
    return call(QStringLiteral("GetInputSettings"), {{QStringLiteral("inputName"), name}})
        .data.value(QStringLiteral("inputSettings")).toObject().value(QStringLiteral("input")).toString();
}

void TestObsBroadcaster::testConnection_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<ObsOutcome::Outcome>("outcome");
    QTest::newRow("right password") << Password << ObsOutcome::OK;
    QTest::newRow("wrong password") << QStringLiteral("wrong") << ObsOutcome::WRONG_PASSWORD;
}

void TestObsBroadcaster::testConnection()
{
    QFETCH(QString, password);
    QSignalSpy tested(link_.get(), &ObsLink::connectionTested);
    link_->testConnection(QStringLiteral("127.0.0.1"), obs_->port(), password);
    QVERIFY(tested.wait(30000));
    QTEST(tested.first().at(0).value<ObsOutcome::Outcome>(), "outcome");
    if (password == Password) {
        const QString version = call(QStringLiteral("GetVersion"), {}).data.value(QStringLiteral("obsVersion")).toString();
        QVERIFY(!version.isEmpty());
        QCOMPARE(tested.first().at(1).toString(), version);
    }
}

// A WebSocket server that never says Hello stands for obs-websocket 4.
void TestObsBroadcaster::tooOld()
{
    QWebSocketServer silent(QStringLiteral("v4"), QWebSocketServer::NonSecureMode);
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QSignalSpy tested(link_.get(), &ObsLink::connectionTested);
    link_->testConnection(QStringLiteral("127.0.0.1"), silent.serverPort(), Password);
    QVERIFY(tested.wait(30000));
    QCOMPARE(tested.first().at(0).value<ObsOutcome::Outcome>(), ObsOutcome::TOO_OLD);
}

void TestObsBroadcaster::passwordNeeded()
{
    ObsClient withoutPassword;
    withoutPassword.setServer(QStringLiteral("127.0.0.1"), obs_->port(), QString());
    ObsReply result;
    bool done = false;
    withoutPassword.request(QStringLiteral("GetVersion"), {}, [&](const ObsReply &reply) {
        result = reply;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(result.outcome, ObsOutcome::PASSWORD_NEEDED);
}

void TestObsBroadcaster::addCreatesThenUpdates()
{
    const SimulatedStream first = startStream(QStringLiteral("sim-1"));
    QVERIFY(first.listenPort > 0);
    const QString name = ObsInput::name(Model);

    QElapsedTimer sincePress;
    sincePress.start();
    QCOMPARE(add(first.serial, first.code()), ObsOutcome::OK);
    QCOMPARE(link_->inputs().value(first.serial).toString(), first.code());

    // The input has exactly the settings chosen (what GetInputSettings leaves out is the default).
    const ObsReply settings = call(QStringLiteral("GetInputSettings"), {{QStringLiteral("inputName"), name}});
    QCOMPARE(settings.outcome, ObsOutcome::OK);
    QCOMPARE(settings.data.value(QStringLiteral("inputKind")).toString(), QStringLiteral("ffmpeg_source"));
    QJsonObject have = call(QStringLiteral("GetInputDefaultSettings"), {{QStringLiteral("inputKind"), QStringLiteral("ffmpeg_source")}})
                               .data.value(QStringLiteral("defaultInputSettings")).toObject();
    const QJsonObject current = settings.data.value(QStringLiteral("inputSettings")).toObject();
    for (auto it = current.begin(); it != current.end(); ++it)
        have.insert(it.key(), it.value());
    QCOMPARE(have.value(QStringLiteral("is_local_file")), QJsonValue(false));
    QCOMPARE(have.value(QStringLiteral("input")), QJsonValue(first.code()));
    QCOMPARE(have.value(QStringLiteral("input_format")), QJsonValue(QStringLiteral("flv")));
    QCOMPARE(have.value(QStringLiteral("buffering_mb")), QJsonValue(1));
    QCOMPARE(have.value(QStringLiteral("reconnect_delay_sec")), QJsonValue(1));
    QCOMPARE(have.value(QStringLiteral("restart_on_activate")), QJsonValue(false));
    QCOMPARE(have.value(QStringLiteral("close_when_inactive")), QJsonValue(false));
    QCOMPARE(have.value(QStringLiteral("ffmpeg_options")), QJsonValue(QStringLiteral("fpsprobesize=0 timeout=3000000")));

    // In the current scene, scaled to fit the canvas.
    const ObsReply item = call(QStringLiteral("GetSceneItemId"),
                               {{QStringLiteral("sceneName"), obs_->sceneName()}, {QStringLiteral("sourceName"), name}});
    QCOMPARE(item.outcome, ObsOutcome::OK);
    const QJsonObject transform = call(QStringLiteral("GetSceneItemTransform"),
                                       {{QStringLiteral("sceneName"), obs_->sceneName()},
                                        {QStringLiteral("sceneItemId"), item.data.value(QStringLiteral("sceneItemId"))}})
                                          .data.value(QStringLiteral("sceneItemTransform")).toObject();
    QCOMPARE(transform.value(QStringLiteral("boundsType")).toString(), QStringLiteral("OBS_BOUNDS_SCALE_INNER"));
    QCOMPARE(transform.value(QStringLiteral("boundsWidth")).toDouble(), double(ObsInstance::CanvasWidth));
    QCOMPARE(transform.value(QStringLiteral("boundsHeight")).toDouble(), double(ObsInstance::CanvasHeight));

    // The phone's picture, within 5 s of the press.
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(name) || sincePress.elapsed() > 5000, 6000);
    qInfo("press to a picture in OBS: %lld ms", sincePress.elapsed());
    QVERIFY2(sincePress.elapsed() <= 5000, "no picture within 5 s");

    // Pressed again with nothing changed: no settings update, so the media source keeps its
    // connection (an update would close it, which the relay reports).
    QSignalSpy relayCodes(&relays_, &FlvUtils::flvServerState);
    QCOMPARE(add(first.serial, first.code()), ObsOutcome::OK);
    QTest::qWait(2000);   // a reconnect would show within this window
    QCOMPARE(relayCodes.count(), 0);
    QCOMPARE(inputsNamed(name), 1);
    QCOMPARE(sceneItemsOf(name), 1);

    // A new code for the same phone updates the one input.
    const SimulatedStream second = startStream(QStringLiteral("sim-1b"));
    QVERIFY(second.listenPort > 0);
    QCOMPARE(add(first.serial, second.code()), ObsOutcome::OK);
    QCOMPARE(call(QStringLiteral("GetInputSettings"), {{QStringLiteral("inputName"), name}})
                     .data.value(QStringLiteral("inputSettings")).toObject().value(QStringLiteral("input")).toString(),
             second.code());
    QCOMPARE(inputsNamed(name), 1);
    QCOMPARE(sceneItemsOf(name), 1);
    // The update makes the broadcaster reopen its media source; once in a dozen runs that took
    // over 15 s to show the new stream's picture (the first picture's time is checked above).
    // The source may keep the old stream's last picture for a moment and go dark while it
    // reopens, so a picture counts once it has stayed for 3 s. Bounded by the clock: QTRY
    // counts its polls, and in two runs its 30 s of polls took under 8 s.
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    QElapsedTimer lit;
    while (sinceUpdate.elapsed() < 30000 && !(lit.isValid() && lit.elapsed() >= 3000)) {
        if (!showsPicture(name))
            lit.invalidate();
        else if (!lit.isValid())
            lit.start();
        QTest::qWait(100);
    }
    qInfo("update to a lasting picture in OBS: %lld ms", sinceUpdate.elapsed());
    QVERIFY2(lit.isValid() && lit.elapsed() >= 3000, "no lasting picture of the new stream within 30 s");

    // Taken out of the scene by the user: the next press puts it back, still one input.
    QCOMPARE(call(QStringLiteral("RemoveSceneItem"), {{QStringLiteral("sceneName"), obs_->sceneName()},
                                                      {QStringLiteral("sceneItemId"), item.data.value(QStringLiteral("sceneItemId"))}})
                     .outcome, ObsOutcome::OK);
    QCOMPARE(sceneItemsOf(name), 0);
    QCOMPARE(add(first.serial, second.code()), ObsOutcome::OK);
    QCOMPARE(sceneItemsOf(name), 1);
    QCOMPARE(inputsNamed(name), 1);
    relays_.flvServerStop(first.serial);
    relays_.flvServerStop(second.serial);
}

// Two phones of one model get an input each, and keep them across a restart of the program
// in which the second phone is added first: neither ever plays the other's code.
void TestObsBroadcaster::twoPhonesOfOneModelKeepTheirInputs()
{
    const QString model = QStringLiteral("Twin Phone");
    const QString first = QStringLiteral("TWIN0001");
    const QString second = QStringLiteral("TWIN0002");
    const QString plain = ObsInput::name(model);
    const QString own = ObsInput::name(model, VideoSource::screen(), second, {plain});
    QVERIFY(own != plain);

    QCOMPARE(add(first, QStringLiteral("tcp://:57101"), model), ObsOutcome::OK);
    QCOMPARE(add(second, QStringLiteral("tcp://:57102"), model), ObsOutcome::OK);
    QCOMPARE(inputCode(plain), QStringLiteral("tcp://:57101"));
    QCOMPARE(inputCode(own), QStringLiteral("tcp://:57102"));

    // The program starts again; the second phone is added first, then the first one, each
    // with a new code.
    link_ = std::make_unique<ObsLink>();
    // No keyring here: the password lasts one session and is typed again.
    link_->saveServer(QStringLiteral("127.0.0.1"), obs_->port(), Password, false);
    QCOMPARE(add(second, QStringLiteral("tcp://:57112"), model), ObsOutcome::OK);
    QCOMPARE(inputCode(own), QStringLiteral("tcp://:57112"));
    QCOMPARE(inputCode(plain), QStringLiteral("tcp://:57101"));
    QCOMPARE(add(first, QStringLiteral("tcp://:57111"), model), ObsOutcome::OK);
    QCOMPARE(inputCode(plain), QStringLiteral("tcp://:57111"));
    QCOMPARE(inputCode(own), QStringLiteral("tcp://:57112"));
    QCOMPARE(inputsNamed(plain), 1);
    QCOMPARE(inputsNamed(own), 1);
    QCOMPARE(sceneItemsOf(plain), 1);
    QCOMPARE(sceneItemsOf(own), 1);
}

namespace {
// The mean of each colour channel over the picture.
QVector<double> meanColour(const QImage &image)
{
    QVector<double> sum(3, 0.0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum[0] += qRed(p);
            sum[1] += qGreen(p);
            sum[2] += qBlue(p);
        }
    }
    const double n = qMax(1, image.width() * image.height());
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

// The simulated back camera's tint: blue well above red and green.
bool blueTinted(const QVector<double> &mean)
{
    return mean[2] > 2 * qMax(mean[0], mean[1]);
}
} // namespace

// A phone streaming its screen and its back camera at once: "Add to OBS" on each gives an
// input of its own, named after its source, with its own code, both in the scene and both
// playing their own picture; pressed again, neither makes another input. After a restart the
// camera, added first, still finds its own input.
void TestObsBroadcaster::screenAndBackCameraOfOnePhone()
{
    const QString model = QStringLiteral("Duo Phone");
    const QString serial = QStringLiteral("DUO00001");
    const VideoSource back = VideoSource::byKind(VideoSource::BACK_CAMERA);
    const SimulatedStream screen = startStream(serial);
    const SimulatedStream camera = startStream(back.streamKey(serial), backCameraClip_);
    QVERIFY(screen.listenPort > 0);
    QVERIFY(camera.listenPort > 0);
    const QString screenName = ObsInput::name(model);
    const QString cameraName = ObsInput::name(model, back);
    QCOMPARE(cameraName, QString::fromUtf8("Tavimo – Duo Phone (back camera)"));

    QCOMPARE(add(serial, screen.code(), model), ObsOutcome::OK);
    QCOMPARE(add(serial, camera.code(), model, back), ObsOutcome::OK);
    QCOMPARE(link_->inputs().value(serial).toString(), screen.code());
    QCOMPARE(link_->inputs().value(back.streamKey(serial)).toString(), camera.code());
    QCOMPARE(inputCode(screenName), screen.code());
    QCOMPARE(inputCode(cameraName), camera.code());
    QCOMPARE(sceneItemsOf(screenName), 1);
    QCOMPARE(sceneItemsOf(cameraName), 1);

    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(screenName) && showsPicture(cameraName), 15000);
    const QVector<double> screenMean = meanColour(screenshot(screenName));
    const QVector<double> cameraMean = meanColour(screenshot(cameraName));
    qInfo("mean colour (r, g, b): screen %.0f %.0f %.0f, back camera %.0f %.0f %.0f", screenMean[0], screenMean[1],
          screenMean[2], cameraMean[0], cameraMean[1], cameraMean[2]);
    QVERIFY(blueTinted(cameraMean));
    QVERIFY(!blueTinted(screenMean));

    QCOMPARE(add(serial, screen.code(), model), ObsOutcome::OK);
    QCOMPARE(add(serial, camera.code(), model, back), ObsOutcome::OK);
    QCOMPARE(inputsNamed(screenName), 1);
    QCOMPARE(inputsNamed(cameraName), 1);
    QCOMPARE(inputsStartingWith(screenName), 2);

    link_ = std::make_unique<ObsLink>();
    link_->saveServer(QStringLiteral("127.0.0.1"), obs_->port(), Password, false);
    QCOMPARE(add(serial, QStringLiteral("tcp://:57122"), model, back), ObsOutcome::OK);
    QCOMPARE(inputCode(cameraName), QStringLiteral("tcp://:57122"));
    QCOMPARE(inputCode(screenName), screen.code());
    QCOMPARE(inputsStartingWith(screenName), 2);
    relays_.flvServerStop(screen.serial);
    relays_.flvServerStop(camera.serial);
}

// The scene collection refuses: a scene holds the phone's name, and OBS says why.
void TestObsBroadcaster::refused()
{
    const QString model = QStringLiteral("Refusing Phone");
    QCOMPARE(call(QStringLiteral("CreateScene"), {{QStringLiteral("sceneName"), ObsInput::name(model)}}).outcome,
             ObsOutcome::OK);
    QSignalSpy added(link_.get(), &ObsLink::addedToObs);
    link_->addToObs(QStringLiteral("sim-3"), QStringLiteral("tcp://:57002"), model);
    QVERIFY(added.wait(30000));
    QCOMPARE(added.first().at(1).value<ObsOutcome::Outcome>(), ObsOutcome::REFUSED);
    const QString comment = added.first().at(2).toString();
    qInfo("the server's comment: %s", qPrintable(comment));
    QVERIFY(!comment.isEmpty());
    QVERIFY(!link_->inputs().contains(QStringLiteral("sim-3")));
}

void TestObsBroadcaster::stoppedBroadcaster()
{
    obs_->stop();
    QSignalSpy tested(link_.get(), &ObsLink::connectionTested);
    link_->testConnection(QStringLiteral("127.0.0.1"), obs_->port(), Password);
    QVERIFY(tested.wait(30000));
    QCOMPARE(tested.first().at(0).value<ObsOutcome::Outcome>(), ObsOutcome::NOT_RUNNING);
    // The link's connection, kept from the additions, is gone with the broadcaster.
    QCOMPARE(add(QStringLiteral("sim-2"), QStringLiteral("tcp://:57001")), ObsOutcome::NOT_RUNNING);
}

QTEST_MAIN(TestObsBroadcaster)
#include "tst_obsbroadcaster.moc"
