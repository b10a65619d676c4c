#pragma once
// What the front end's Qt Quick tests need from outside QML: a local HTTP server, the
// installation's Config.ini beside the test program (run from a private copy), files, and
// the log lines the documents write. Main thread.
#include "httpserver.h"
#include "testenv.h"

#include <QObject>
#include <QStringList>

class QmlTestSupport : public QObject
{
    Q_OBJECT
public:
    explicit QmlTestSupport(QObject *parent = nullptr);
    ~QmlTestSupport() override;

    // Serves `body` at `path`; url() is its address.
    Q_INVOKABLE void route(const QString &path, const QString &body);
    Q_INVOKABLE QString url(const QString &path) const;
    // An address on 127.0.0.1 where nothing listens (its port held while this object lives).
    Q_INVOKABLE QString unreachableUrl() const;
    // Writes the installation's Config.ini with this update address ("" for none).
    Q_INVOKABLE void setUpdateUrl(const QString &url);
    // The stream settings file and one of its values ("common/BitRate"); "" when absent.
    Q_INVOKABLE QString userBootConfigPath() const;
    Q_INVOKABLE QString userBootValue(const QString &key) const;
    Q_INVOKABLE bool fileExists(const QString &path) const;
    Q_INVOKABLE bool removeFile(const QString &path);
    Q_INVOKABLE QString readFile(const QString &path) const;
    // Whether a log line since the last clearLog() contains `text`; clearLog() also starts
    // the capture.
    Q_INVOKABLE bool logContains(const QString &text) const;
    Q_INVOKABLE void clearLog();

private:
    static void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    HttpServer server_;
    testenv::HeldPort unreachable_;
};
