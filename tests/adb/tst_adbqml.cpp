// AdbProcess as the front end uses it: created by a QML document, its enumeration, its
// signals with their parameter names, operations with default arguments, and the queue
// driven from QML against the real adb.
#include "adb/adbprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

class TestAdbQml : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void documentDrivesTheQueue();
};

void TestAdbQml::initTestCase() { qmlRegisterType<AdbProcess>("AdbProcess", 1, 0, "AdbProcess"); }

void TestAdbQml::documentDrivesTheQueue()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml 2.15
import AdbProcess 1.0
AdbProcess {
    property int wakeups: 0
    property var seen: []
    property string lastOutput
    readonly property int successCode: AdbProcess.ADB_EXEC_SUCCESS
    readonly property string name: getDeviceNameFromFromStdOut(
        "[ro.boot.serialno]: [x1]\n[ro.build.version.sdk]: [31]\n[ro.product.model]: [Pixel \"5\"]\n")
    onAdbTaskWakeup: { wakeups++; doTask() }
    onAdbTaskResult: {
        seen = seen.concat([id + "/" + type + "/" + devSerial + "/" + args.join(" ")])
        lastOutput = output
        removeTask(id)
        doTask()
    }
}
)",
                      QUrl::fromLocalFile(QDir::temp().filePath("AdbOwner.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QVERIFY(qobject_cast<AdbProcess *>(object.data()));
    QCOMPARE(object->property("successCode").toInt(), 2);

    const QJsonDocument name = QJsonDocument::fromJson(object->property("name").toString().toUtf8());
    QCOMPARE(name.object().value("deviceName").toString(), QStringLiteral("Pixel \"5\""));
    QCOMPARE(name.object().value("android").toString(), QStringLiteral("12"));

    // A task added from outside wakes the document, which runs it and hands back the result.
    QVERIFY(QMetaObject::invokeMethod(object.data(), "addTask", Q_ARG(int, 100), Q_ARG(int, 0),
                                      Q_ARG(QString, QString()), Q_ARG(QStringList, QStringList{"version"})));
    QTRY_COMPARE_WITH_TIMEOUT(object->property("seen").toStringList().size(), 1, 10000);
    QCOMPARE(object->property("wakeups").toInt(), 1);
    QCOMPARE(object->property("seen").toStringList().first(), QStringLiteral("100/0//version"));
    QVERIFY(object->property("lastOutput").toString().startsWith("Android Debug Bridge version"));
}

QTEST_GUILESS_MAIN(TestAdbQml)
#include "tst_adbqml.moc"
