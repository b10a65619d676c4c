// The obs-websocket 5 client against a scripted server on a real socket: responses matched
// to their requests by id whatever their order, events ignored, one connection for several
// requests, and a time limit on each step. And the adder against answers the real
// broadcaster gives only now and then: an input that vanishes between two of its steps.
#include "obs/obsadder.h"
#include "obs/obsclient.h"
#include "obs/obsprotocol.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

namespace {
const QByteArray Hello = R"({"op":0,"d":{"obsWebSocketVersion":"5.1.0","rpcVersion":1}})";
const QByteArray Identified = R"({"op":2,"d":{"negotiatedRpcVersion":1}})";
const QByteArray Event = R"({"op":5,"d":{"eventType":"CurrentProgramSceneChanged","eventIntent":4,"eventData":{}}})";

QByteArray response(const QString &id, const QString &type, const QJsonObject &data, int code = 100)
{
    return QJsonDocument(QJsonObject{
            {QStringLiteral("op"), 7},
            {QStringLiteral("d"), QJsonObject{{QStringLiteral("requestType"), type},
                                              {QStringLiteral("requestId"), id},
                                              {QStringLiteral("requestStatus"), QJsonObject{{QStringLiteral("result"), code == 100},
                                                                                           {QStringLiteral("code"), code}}},
                                              {QStringLiteral("responseData"), data}}}})
            .toJson(QJsonDocument::Compact);
}

// How far the scripted server goes before it falls silent; `Table` answers each request by
// its type from `answers`.
enum class Script { Silent, HelloOnly, Identifies, AnswersReversed, Table };

struct Answer {
    int code = 100;
    QJsonObject data;
};

// Serves one script to every connection; counts connections and the requests it got.
class ScriptedServer : public QObject
{
public:
    explicit ScriptedServer(Script script) : script_(script)
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *socket = server_.nextPendingConnection();
            socket->setParent(this);
            ++connections;
            if (script_ != Script::Silent)
                socket->sendTextMessage(QString::fromUtf8(Hello));
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
                onMessage(socket, ObsProtocol::parse(text.toUtf8()));
            });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    int connections = 0;
    // For `Table`: the answer to each request type (a type not listed gets an empty success),
    // and the types asked, in order.
    QHash<QString, Answer> answers;
    QStringList asked;

private:
    void onMessage(QWebSocket *socket, const ObsProtocol::Message &m)
    {
        if (m.op == int(ObsProtocol::Op::Identify) && script_ != Script::HelloOnly) {
            socket->sendTextMessage(QString::fromUtf8(Identified));
            return;
        }
        if (m.op == int(ObsProtocol::Op::Request) && script_ == Script::Table) {
            const QString type = m.d.value(QStringLiteral("requestType")).toString();
            asked << type;
            const Answer a = answers.value(type);
            socket->sendTextMessage(QString::fromUtf8(response(m.d.value(QStringLiteral("requestId")).toString(), type, a.data, a.code)));
            return;
        }
        if (m.op != int(ObsProtocol::Op::Request) || script_ != Script::AnswersReversed)
            return;
        // Two requests, answered in reverse order with an event between; the answer echoes
        // the request's type.
        held_.append(m.d);
        if (held_.size() < 2)
            return;
        for (int i = held_.size() - 1; i >= 0; --i) {
            const QString type = held_[i].value(QStringLiteral("requestType")).toString();
            socket->sendTextMessage(QString::fromUtf8(
                    response(held_[i].value(QStringLiteral("requestId")).toString(), type, {{QStringLiteral("echo"), type}})));
            socket->sendTextMessage(QString::fromUtf8(Event));
        }
        held_.clear();
    }

    QWebSocketServer server_{QStringLiteral("scripted"), QWebSocketServer::NonSecureMode};
    Script script_;
    QVector<QJsonObject> held_;
};
} // namespace

Q_DECLARE_METATYPE(Script)

class TestObsClient : public QObject
{
    Q_OBJECT

private slots:
    void timeLimits_data();
    void timeLimits();
    void matchedById();
    void vanishingInput_data();
    void vanishingInput();
};

void TestObsClient::timeLimits_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<ObsOutcome::Outcome>("outcome");
    QTest::newRow("no Hello (obs-websocket 4)") << Script::Silent << ObsOutcome::TOO_OLD;
    QTest::newRow("no Identified") << Script::HelloOnly << ObsOutcome::TIMED_OUT;
    QTest::newRow("no response") << Script::Identifies << ObsOutcome::TIMED_OUT;
}

void TestObsClient::timeLimits()
{
    QFETCH(Script, script);
    ScriptedServer server(script);
    ObsClient client;
    client.setServer(QStringLiteral("127.0.0.1"), server.port(), QString());
    ObsReply reply;
    int calls = 0;
    client.request(QStringLiteral("GetVersion"), {}, [&](const ObsReply &r) {
        reply = r;
        ++calls;
    });
    // The client's own limits answer; this deadline only backs them up.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 60000);
    QTEST(reply.outcome, "outcome");
}

void TestObsClient::matchedById()
{
    ScriptedServer server(Script::AnswersReversed);
    ObsClient client;
    client.setServer(QStringLiteral("127.0.0.1"), server.port(), QString());
    QStringList echoes;
    for (int round = 0; round < 2; ++round) {
        for (const QString &type : {QStringLiteral("GetVersion"), QStringLiteral("GetSceneList")}) {
            client.request(type, {}, [&echoes, type](const ObsReply &r) {
                QCOMPARE(r.outcome, ObsOutcome::OK);
                echoes << type + QLatin1Char('=') + r.data.value(QStringLiteral("echo")).toString();
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(echoes.size(), 2 * (round + 1), 30000);
    }
    QCOMPARE(echoes, QStringList({QStringLiteral("GetSceneList=GetSceneList"), QStringLiteral("GetVersion=GetVersion"),
                                  QStringLiteral("GetSceneList=GetSceneList"), QStringLiteral("GetVersion=GetVersion")}));
    // Both rounds went over the one connection.
    QCOMPARE(server.connections, 1);
}

void TestObsClient::vanishingInput_data()
{
    QTest::addColumn<QJsonObject>("current");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("steps");
    const QJsonObject wanted{{QStringLiteral("input"), QStringLiteral("tcp://:5000")}};
    const QStringList start{QStringLiteral("GetCurrentProgramScene"), QStringLiteral("GetInputSettings"),
                            QStringLiteral("GetInputDefaultSettings")};
    const QStringList created{QStringLiteral("CreateInput"), QStringLiteral("GetVideoSettings"),
                              QStringLiteral("SetSceneItemTransform")};
    QTest::newRow("gone before it is put into the scene")
            << wanted << QStringLiteral("CreateSceneItem")
            << start + QStringList{QStringLiteral("GetSceneItemId"), QStringLiteral("CreateSceneItem")} + created;
    QTest::newRow("gone before its settings are updated")
            << QJsonObject{{QStringLiteral("input"), QStringLiteral("tcp://:4000")}} << QStringLiteral("SetInputSettings")
            << start + QStringList{QStringLiteral("SetInputSettings")} + created;
}

// The broadcaster destroys an input taken out of its last scene a moment after the removal:
// found by one request, it may be gone at the next. The press still ends with the input in
// the scene, made anew.
void TestObsClient::vanishingInput()
{
    QFETCH(QJsonObject, current);
    QFETCH(QString, failing);
    QFETCH(QStringList, steps);
    ScriptedServer server(Script::Table);
    server.answers.insert(QStringLiteral("GetCurrentProgramScene"),
                          {100, {{QStringLiteral("currentProgramSceneName"), QStringLiteral("Scene")}}});
    server.answers.insert(QStringLiteral("GetInputSettings"),
                          {100, {{QStringLiteral("inputKind"), QStringLiteral("ffmpeg_source")},
                                 {QStringLiteral("inputSettings"), current}}});
    server.answers.insert(QStringLiteral("GetSceneItemId"), {600, {}});
    server.answers.insert(failing, {600, {}});
    server.answers.insert(QStringLiteral("CreateInput"), {100, {{QStringLiteral("sceneItemId"), 7}}});
    server.answers.insert(QStringLiteral("GetVideoSettings"),
                          {100, {{QStringLiteral("baseWidth"), 1920}, {QStringLiteral("baseHeight"), 1080}}});

    ObsClient client;
    client.setServer(QStringLiteral("127.0.0.1"), server.port(), QString());
    auto *adder = new ObsAdder(&client, QStringLiteral("Tavimo – Pixel 7"),
                               {{QStringLiteral("input"), QStringLiteral("tcp://:5000")}}, &client);
    QSignalSpy finished(adder, &ObsAdder::finished);
    adder->start();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().at(0).value<ObsOutcome::Outcome>(), ObsOutcome::OK);
    QCOMPARE(server.asked, steps);
}

QTEST_GUILESS_MAIN(TestObsClient)
#include "tst_obsclient.moc"
