// The obs-websocket 5 messages and the media input's settings, without a socket.
#include "obs/obsinput.h"
#include "obs/obsprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace P = ObsProtocol;

namespace {
// Builds the expected side of a comparison from a JSON literal. QJsonObject equality ignores key
// order and spacing, so the literals may be written in whatever order reads best.
QJsonObject object(const char *json)
{
    // A literal with a syntax error gives a null document and so an empty object. The comparison
    // with a filled message then fails, and a typo here looks like a wrong message.
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without that
// ending runs once per row. The pairing is by spelling alone, so rename both together. The class
// has no fields, so no test depends on another having run.
class TestObsProtocol : public QObject
{
    Q_OBJECT

private slots:
    void authString_data();
    void authString();
    void hello_data();
    void hello();
    void identify();
    void request();
    void response_data();
    void response();
    void failures_data();
    void failures();
    void inputName_data();
    void inputName();
    void settings();
    void hasSettings_data();
    void hasSettings();
    void fitTransform();
};

// Expected values from an independent implementation (Python's hashlib and base64).
void TestObsProtocol::authString_data()
{
    // QFETCH and QTEST find a column by this name and require the same type, so a change here must
    // be made in authString() too.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("salt");
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("expected");
    QTest::newRow("protocol example") << "supersecretpassword" << "lM3MkjlwJWiUj5dS0ybMDgWBctciSHY4B5sXIx3uuxQ="
                                      << "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY="
                                      << "1Ct943GAT+6YQUUX47Ia/ncufilbe6+oD6lY+5kaCu4=";
    // No password text is still hashed with the salt and the challenge: the result is a full
    // 44-character Base64 string, not an empty one.
    QTest::newRow("empty password") << "" << "salt" << "challenge" << "5fvzuiC1U5dfSSvAO/Rt53CgQM21IvEiLuTb4oQAuhE=";
    // The characters outside ASCII show which encoding is hashed: the 10 characters become 14
    // bytes in UTF-8, with two each for ä and ö and three for ✓. Another encoding would give
    // another digest.
    QTest::newRow("non-ASCII password as UTF-8") << QString::fromUtf8("pässwört ✓") << "abc" << "xyz"
                                                 << "MMRh9OExfsH1yhy91bTjNVb/SCV+05EkG7N0ytBIk3Y=";
}

void TestObsProtocol::authString()
{
    QFETCH(QString, password);
    QFETCH(QString, salt);
    QFETCH(QString, challenge);
    QFETCH(QString, expected);
    QCOMPARE(P::authString(password, salt, challenge), expected);
}

void TestObsProtocol::hello_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("rpcVersion");
    QTest::addColumn<bool>("authRequired");
    QTest::addColumn<QString>("salt");
    // The explicit QByteArray is needed: Qt Test stores a bare literal as a QString, which does
    // not fit the column's type.
    QTest::newRow("with authentication")
            << QByteArray(R"({"op":0,"d":{"obsWebSocketVersion":"5.1.0","rpcVersion":1,)"
                          R"("authentication":{"challenge":"ch","salt":"sa"}}})")
            << true << 1 << true << "sa";
    QTest::newRow("without authentication")
            << QByteArray(R"({"op":0,"d":{"obsWebSocketVersion":"5.1.0","rpcVersion":1}})") << true << 1 << false << "";
    // Valid JSON with another op. The negotiated version it carries must not end up in rpcVersion,
    // which stays 0.
    QTest::newRow("not a Hello") << QByteArray(R"({"op":2,"d":{"negotiatedRpcVersion":1}})") << false << 0 << false << "";
    QTest::newRow("no RPC version") << QByteArray(R"({"op":0,"d":{}})") << false << 0 << false << "";
    // There is no op at all here. QJsonValue::toInt() gives 0 for a missing value, and 0 is also
    // the op of a Hello, so a missing op must not be enough to pass for one.
    QTest::newRow("obs-websocket 4 answer")
            << QByteArray(R"({"message-id":"1","status":"ok"})") << false << 0 << false << "";
    // parse() has no result that hello() could check in between, so text that is not JSON must
    // come out as something parseHello() turns down.
    QTest::newRow("not JSON") << QByteArray("hello") << false << 0 << false << "";
}

// Runs both parsing steps as one chain. The fields are compared for invalid messages as well, so a
// rejected text must leave them at the values in its row.
void TestObsProtocol::hello()
{
    QFETCH(QByteArray, text);
    const P::Hello h = P::parseHello(P::parse(text));
    QTEST(h.valid, "valid");
    QTEST(h.rpcVersion, "rpcVersion");
    QTEST(h.authRequired, "authRequired");
    QTEST(h.salt, "salt");
}

void TestObsProtocol::identify()
{
    // The message is parsed back before comparing, so the test fixes its content and not the order
    // in which its keys are written.
    const QJsonObject withAuth = QJsonDocument::fromJson(P::identify(QStringLiteral("abc="))).object();
    QCOMPARE(withAuth, object(R"({"op":1,"d":{"rpcVersion":1,"authentication":"abc=","eventSubscriptions":0}})"));
    // Without an authentication string the key must be absent, not present with an empty value.
    // eventSubscriptions stays 0 in both forms, which asks the server for no events.
    const QJsonObject without = QJsonDocument::fromJson(P::identify(QString())).object();
    QCOMPARE(without, object(R"({"op":1,"d":{"rpcVersion":1,"eventSubscriptions":0}})"));
}

void TestObsProtocol::request()
{
    const QJsonObject data{{QStringLiteral("inputName"), QStringLiteral("x")}};
    QCOMPARE(QJsonDocument::fromJson(P::request(QStringLiteral("GetInputSettings"), QStringLiteral("7"), data)).object(),
             object(R"({"op":6,"d":{"requestType":"GetInputSettings","requestId":"7","requestData":{"inputName":"x"}}})"));
    // With empty data the requestData key is left out altogether instead of being sent as an empty
    // object.
    QCOMPARE(QJsonDocument::fromJson(P::request(QStringLiteral("GetVersion"), QStringLiteral("8"), {})).object(),
             object(R"({"op":6,"d":{"requestType":"GetVersion","requestId":"8"}})"));
}

void TestObsProtocol::response_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("comment");
    // Names one key that responseData must hold; rows that expect no data leave it empty.
    QTest::addColumn<QString>("dataKey");
    QTest::newRow("success")
            << QByteArray(R"({"op":7,"d":{"requestType":"GetVersion","requestId":"3",)"
                          R"("requestStatus":{"result":true,"code":100},"responseData":{"obsVersion":"29.0.2"}}})")
            << "3" << true << 100 << "" << "obsVersion";
    QTest::newRow("not found")
            << QByteArray(R"({"op":7,"d":{"requestType":"GetInputSettings","requestId":"4",)"
                          R"("requestStatus":{"result":false,"code":600,"comment":"No source was found by the name of `x`."}}})")
            << "4" << false << 600 << "No source was found by the name of `x`." << "";
    // Here op is 5 instead of 7. The id stays empty, so an event cannot be taken for the answer to
    // a request.
    QTest::newRow("an event is no response")
            << QByteArray(R"({"op":5,"d":{"eventType":"InputCreated","eventIntent":8,"eventData":{}}})")
            << "" << false << 0 << "" << "";
    // The id survives although the status is missing: the answer counts as failed with code 0, yet
    // can still be matched to request 5.
    QTest::newRow("status missing") << QByteArray(R"({"op":7,"d":{"requestId":"5"}})") << "5" << false << 0 << "" << "";
}

void TestObsProtocol::response()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, dataKey);
    const P::Response r = P::parseResponse(P::parse(text));
    QTEST(r.id, "id");
    QTEST(r.ok, "ok");
    QTEST(r.code, "code");
    QTEST(r.comment, "comment");
    // One comparison serves both kinds of row: for "obsVersion" both sides must be true, and where
    // the row names no key both must be false.
    QCOMPARE(r.data.contains(dataKey), !dataKey.isEmpty());
}

void TestObsProtocol::failures_data()
{
    QTest::addColumn<int>("closeCode");   // -1: a socket error instead
    QTest::addColumn<int>("socketError");
    // A column type of the project's own must be known to Qt's meta-type system, or addColumn()
    // does not compile. The same holds for VideoSource in inputName_data().
    QTest::addColumn<ObsOutcome::Outcome>("outcome");
    QTest::newRow("refused") << -1 << int(QAbstractSocket::ConnectionRefusedError) << ObsOutcome::NOT_RUNNING;
    QTest::newRow("no such host") << -1 << int(QAbstractSocket::HostNotFoundError) << ObsOutcome::NOT_RUNNING;
    // A peer that accepts the connection and hangs up before the WebSocket upgrade counts as not
    // running, like a refused connection.
    QTest::newRow("closed before upgrade") << -1 << int(QAbstractSocket::RemoteHostClosedError) << ObsOutcome::NOT_RUNNING;
    // Something did answer here, only not in the expected way, so this is a protocol error and not
    // NOT_RUNNING.
    QTest::newRow("TLS needed") << -1 << int(QAbstractSocket::SslHandshakeFailedError) << ObsOutcome::PROTOCOL_ERROR;
    QTest::newRow("authentication failed") << 4009 << 0 << ObsOutcome::WRONG_PASSWORD;
    QTest::newRow("RPC version unsupported") << 4010 << 0 << ObsOutcome::TOO_OLD;
    QTest::newRow("session invalidated") << 4011 << 0 << ObsOutcome::PROTOCOL_ERROR;
}

void TestObsProtocol::failures()
{
    QFETCH(int, closeCode);
    QFETCH(int, socketError);
    // The sign of closeCode picks the function under test. The 0 in the socketError column of the
    // close rows could not decide it, since 0 is itself ConnectionRefusedError.
    const ObsOutcome::Outcome got = closeCode < 0
            ? P::outcomeOfSocketError(QAbstractSocket::SocketError(socketError))
            : P::outcomeOfClose(closeCode);
    QTEST(got, "outcome");
}

void TestObsProtocol::inputName_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<VideoSource>("source");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    const VideoSource screen = VideoSource::screen();
    const VideoSource back = VideoSource::byKind(VideoSource::BACK_CAMERA);
    const VideoSource front = VideoSource::byKind(VideoSource::FRONT_CAMERA);
    // The expected names contain an en dash, three bytes in UTF-8, so they are decoded explicitly.
    const auto t = [](const char *text) { return QString::fromUtf8(text); };
    QTest::newRow("plain") << "Pixel 7" << screen << "s1" << QStringList() << t("Tavimo – Pixel 7");
    QTest::newRow("spaces trimmed") << " Pixel 7 " << screen << "s1" << QStringList() << t("Tavimo – Pixel 7");
    // A taken name matters only if it equals the wanted one; sharing the "Tavimo – " prefix is no
    // clash.
    QTest::newRow("other model taken") << "Pixel 7" << screen << "s1" << QStringList{t("Tavimo – SM-G991B")}
                                       << t("Tavimo – Pixel 7");
    // The list says that a name is taken, not by which phone. The clash alone brings in the
    // serial: "Tavimo – Pixel 7" is held, so s2 gets "(s2)" after the model.
    QTest::newRow("same model on another phone") << "Pixel 7" << screen << "s2" << QStringList{t("Tavimo – Pixel 7")}
                                                 << t("Tavimo – Pixel 7 (s2)");
    QTest::newRow("back camera") << "Pixel 7" << back << "s1" << QStringList() << t("Tavimo – Pixel 7 (back camera)");
    QTest::newRow("front camera") << "Pixel 7" << front << "s1" << QStringList() << t("Tavimo – Pixel 7 (front camera)");
    QTest::newRow("camera by id") << "Pixel 7" << VideoSource::byId(QStringLiteral("2")) << "s1" << QStringList()
                                  << t("Tavimo – Pixel 7 (camera 2)");
    // The phone's own screen input holds the plain name: its camera is not a second phone.
    QTest::newRow("camera beside its screen") << "Pixel 7" << back << "s1" << QStringList{t("Tavimo – Pixel 7")}
                                              << t("Tavimo – Pixel 7 (back camera)");
    // The wanted name "Tavimo – Pixel 7 (back camera)" is itself taken this time, unlike in the
    // row above. The serial goes after the model and before the camera, so the camera stays last.
    QTest::newRow("camera of another phone's model") << "Pixel 7" << back << "s2"
                                                     << QStringList{t("Tavimo – Pixel 7"), t("Tavimo – Pixel 7 (back camera)")}
                                                     << t("Tavimo – Pixel 7 (s2) (back camera)");
    // Another phone's front camera leaves this phone's back camera its plain name.
    QTest::newRow("other camera taken") << "Pixel 7" << back << "s2" << QStringList{t("Tavimo – Pixel 7 (front camera)")}
                                        << t("Tavimo – Pixel 7 (back camera)");
}

void TestObsProtocol::inputName()
{
    QFETCH(QString, model);
    QFETCH(VideoSource, source);
    QFETCH(QString, serial);
    QFETCH(QStringList, taken);
    QTEST(ObsInput::name(model, source, serial, taken), "expected");
}

void TestObsProtocol::settings()
{
    // The whole object is compared, so a key added to, dropped from or changed in settings() must
    // be changed here as well.
    QCOMPARE(ObsInput::settings(QStringLiteral("tcp://:57042")),
             object(R"({"is_local_file":false,"input":"tcp://:57042","input_format":"flv","buffering_mb":1,)"
                    R"("reconnect_delay_sec":1,"restart_on_activate":false,"close_when_inactive":false,)"
                    R"("ffmpeg_options":"fpsprobesize=0 timeout=3000000"})"));
    // With false as the second argument the key is missing, not empty. The call above shows that
    // leaving the argument out includes the options.
    QVERIFY(!ObsInput::settings(QStringLiteral("tcp://:57042"), false).contains(QStringLiteral("ffmpeg_options")));
}

void TestObsProtocol::hasSettings_data()
{
    // The media source's defaults, as GetInputDefaultSettings gives them in OBS 29.0.2: false
    // and empty values are left out.
    const QJsonObject defaults = object(R"({"buffering_mb":2,"clear_on_media_end":true,"is_local_file":true,)"
                                        R"("linear_alpha":false,"looping":false,"reconnect_delay_sec":10,)"
                                        R"("restart_on_activate":true,"speed_percent":100})");
    // The rows are derived from the settings for this address, and hasSettings() asks for the same
    // one. The two must stay equal, or the rows expecting true fail.
    const QJsonObject wanted = ObsInput::settings(QStringLiteral("tcp://:57042"));
    // GetInputSettings leaves out what equals the default (close_when_inactive false).
    QJsonObject same = wanted;
    // Now the key is in neither the current settings nor the defaults. A wanted false must still
    // match, so a value missing from both counts as false.
    same.remove(QStringLiteral("close_when_inactive"));
    QJsonObject otherCode = same;
    otherCode.insert(QStringLiteral("input"), QStringLiteral("tcp://:57043"));
    QJsonObject restarts = same;
    // Once removed, the default applies: true in the table above, while false is wanted, so the
    // input does not have the settings.
    restarts.remove(QStringLiteral("restart_on_activate"));
    QJsonObject extra = same;
    // This key is not among the wanted ones. The check goes from wanted to current only, so
    // additional settings do not count as a difference.
    extra.insert(QStringLiteral("hw_decode"), true);

    QTest::addColumn<QJsonObject>("current");
    QTest::addColumn<QJsonObject>("defaults");
    QTest::addColumn<bool>("expected");
    QTest::newRow("same, defaults left out") << same << defaults << true;
    QTest::newRow("another code") << otherCode << defaults << false;
    QTest::newRow("restart on activate back to its default") << restarts << defaults << false;
    QTest::newRow("a setting of the user's own is kept") << extra << defaults << true;
    // With nothing set, the defaults alone are compared: is_local_file is true where false is
    // wanted, and buffering_mb is 2 instead of 1.
    QTest::newRow("a fresh input") << QJsonObject() << defaults << false;
    QJsonObject noOptions = same;
    // Also missing on both sides, like close_when_inactive, but the wanted value is a filled
    // string. A missing value can stand for false, not for that text.
    noOptions.remove(QStringLiteral("ffmpeg_options"));
    QTest::newRow("options missing from settings and defaults") << noOptions << defaults << false;
}

void TestObsProtocol::hasSettings()
{
    QFETCH(QJsonObject, current);
    QFETCH(QJsonObject, defaults);
    QTEST(ObsInput::hasSettings(current, defaults, ObsInput::settings(QStringLiteral("tcp://:57042"))), "expected");
}

// The bounds box is the given size, placed at the origin. The inner scale type keeps the picture's
// proportions: a 1080x2400 portrait screen in 1920x1080 is scaled by 0.45 to 486x1080.
void TestObsProtocol::fitTransform()
{
    const QJsonObject t = ObsInput::fitTransform(1920, 1080);
    QCOMPARE(t.value(QStringLiteral("boundsType")).toString(), QStringLiteral("OBS_BOUNDS_SCALE_INNER"));
    QCOMPARE(t.value(QStringLiteral("boundsWidth")).toDouble(), 1920.0);
    QCOMPARE(t.value(QStringLiteral("boundsHeight")).toDouble(), 1080.0);
    QCOMPARE(t.value(QStringLiteral("positionX")).toDouble(), 0.0);
    QCOMPARE(t.value(QStringLiteral("positionY")).toDouble(), 0.0);
}

// This main creates no application object, so what is tested here must work without one and
// without an event loop.
QTEST_APPLESS_MAIN(TestObsProtocol)
#include "tst_obsprotocol.moc"
