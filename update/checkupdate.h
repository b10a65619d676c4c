#pragma once
// Reads the downloaded update description on a thread of its own and hands its text to the
// scripts through newVerionData. The scripts decide what the text means.
//
// Threads: created and called on the GUI thread; run() reads the file on the object's own
// thread. The texts are shared between the two and guarded by mutex_; the signal reaches
// GUI-thread receivers queued. A startCheck while a read is running replaces the stored
// texts but starts no second run. The destructor waits for a running read.
#include <QMutex>
#include <QString>
#include <QThread>

class CheckUpdate : public QThread
{
    Q_OBJECT
public:
    explicit CheckUpdate(QObject *parent = nullptr);
    ~CheckUpdate() override;

    // The per-user data folder (looked up once per process), a native separator, `name`.
    Q_INVOKABLE QString appDataFile(const QString &name) const;
    // Stores the texts and starts the read; returns at once.
    Q_INVOKABLE void startCheck(const QString &_filename, const QString &_localversion,
                                const QString &_lang = QStringLiteral("English"));

signals:
    // The whole text of the file and the language given to startCheck; the name is the one
    // the scripts connect to.
    void newVerionData(QString data, QString lang);

protected:
    void run() override;

private:
    mutable QMutex mutex_;
    QString localVersion_;
    QString lang_;
    QString filename_;
    QString data_;
};
