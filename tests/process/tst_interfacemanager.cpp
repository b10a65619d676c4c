// The front end's wrapper of the command runner (InterfaceManager.qml with UtilsManager.js)
// over a real ProcessCaller and a real child: which callback each kind of line reaches.
#include "process/processcaller.h"
#include "testenv.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>
#include <memory>

namespace {
// CHILD_PATH must expand to a string literal, since QStringLiteral builds the string at compile
// time.
const QString kChild = QStringLiteral(CHILD_PATH);

// Escapes the double quotes for the runner's splitting, so {"status":200} goes in as
// {"""status""":200}. Blanks stay unquoted: text with blanks still becomes several arguments. The
// QString(text) copy is there because replace changes its object in place.
QString literal(const QString &text)
{
    return QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
}
} // namespace

class Calls : public QObject
{
    Q_OBJECT
public:
    // One text per callback call, in order of arrival: the kind, the data as JSON and the status.
    QStringList seen;
    Q_INVOKABLE void take(const QString &call) { seen.append(call); }
};

class InterfaceManagerTest : public QObject
{
    Q_OBJECT
private slots:
    void callbacksByStatus_data();
    void callbacksByStatus();
};

void InterfaceManagerTest::callbacksByStatus_data()
{
    QTest::addColumn<bool>("withProgress");
    QTest::addColumn<QStringList>("expected");
    const QString success = QStringLiteral("success \"ok\" 200");
    const QString failure = QStringLiteral("error \"bad\" -201");
    // The runner's own crash record has a code and no status.
    const QString crash = QStringLiteral("error undefined undefined");
    // Both rows run the same child. Without a progress callback, the 202 line reaches the error
    // callback. The not-json line has no entry, as it reaches no callback.
    QTest::newRow("asynCaller: progress counts as an error")
        << false << QStringList{success, QStringLiteral("error 50 202"), failure, crash};
    QTest::newRow("asynCallerWithProgress")
        << true << QStringList{success, QStringLiteral("progress 50 202"), failure, crash};
}

void InterfaceManagerTest::callbacksByStatus()
{
    QFETCH(bool, withProgress);
    QFETCH(QStringList, expected);
    ProcessCaller caller;
    QQmlEngine engine;
    Calls calls;
    engine.rootContext()->setContextProperty(QStringLiteral("processCaller"), &caller);
    // The object lives on the stack and has no parent, so newQObject would otherwise hand it to
    // the engine, whose garbage collector could delete it.
    QQmlEngine::setObjectOwnership(&calls, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("calls"), engine.newQObject(&calls));
    QQmlComponent component(&engine, QUrl::fromLocalFile(testenv::sourceDir() + QStringLiteral("/qml/manager/InterfaceManager.qml")));
    std::unique_ptr<QObject> manager(component.create());
    QVERIFY2(manager, qPrintable(component.errorString()));

    // JSON.stringify keeps the data's type visible: the string ok comes out in quotes, the number
    // 50 without.
    auto callback = [&engine](const char *kind) {
        return QVariant::fromValue(engine.evaluate(
            QStringLiteral("(function (json, data, status) { calls.take('%1 ' + JSON.stringify(data) + ' ' + status) })")
                .arg(QLatin1String(kind))));
    };
    // A crashing child: its lines, then the runner's crash record.
    const QString lines = literal(QStringLiteral("{\"status\":200,\"info\":\"ok\"} not-json {\"status\":202,\"info\":50} "
                                                 "{\"status\":-201,\"info\":\"bad\"}"));
    const QString commandLine = QStringLiteral("\"%1\" crash %2").arg(kChild, lines);
    QVariant id;
    // Functions declared in QML take and return QVariant when invoked by name, so the arguments
    // are wrapped. The progress callback goes before the success callback.
    const bool invoked = withProgress
                             ? QMetaObject::invokeMethod(manager.get(), "asynCallerWithProgress", Q_RETURN_ARG(QVariant, id),
                                                         Q_ARG(QVariant, commandLine), Q_ARG(QVariant, callback("progress")),
                                                         Q_ARG(QVariant, callback("success")), Q_ARG(QVariant, callback("error")))
                             : QMetaObject::invokeMethod(manager.get(), "asynCaller", Q_RETURN_ARG(QVariant, id),
                                                         Q_ARG(QVariant, commandLine), Q_ARG(QVariant, callback("success")),
                                                         Q_ARG(QVariant, callback("error")));
    QVERIFY(invoked);
    QCOMPARE(id.toInt(), 1);
    // The callbacks arrive through the event loop, which this macro keeps running while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(calls.seen, expected, 10000);
}

QTEST_MAIN(InterfaceManagerTest)
#include "tst_interfacemanager.moc"
