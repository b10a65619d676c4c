#pragma once
// One file the program needs, fetched from a fixed address into a `.part` file in the data
// folder while its SHA-256 is summed, checked when the answer has ended (FetchCheck) and only
// then handed to `settle`, which puts it in place. Whatever ends otherwise (a refusal,
// Cancel, the object's end with the program) removes the `.part` file: nothing is kept.
// One download at a time: start() while one runs leaves that one going, so every view of
// this object shows the same progress.
// GUI thread. Owns its reply and its `.part` file; borrows the network manager, which must
// outlive it.
#include "download/fetchcheck.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

class FileFetch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY progressChanged)
    Q_PROPERTY(qint64 received READ received NOTIFY progressChanged)
    // -1 while the size is unknown.
    Q_PROPERTY(qint64 total READ total NOTIFY progressChanged)
    // 0 to 100; -1 while the size is unknown.
    Q_PROPERTY(int percent READ percent NOTIFY progressChanged)
    Q_PROPERTY(FetchOutcome::Outcome outcome READ outcome NOTIFY progressChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY progressChanged)
public:
    // Puts the checked `.part` file in place: DONE, else what went wrong and why.
    using Settle = std::function<FetchCheck::Verdict(const QString &partPath)>;

    static constexpr int StallLimitMs = 15000;

    FileFetch(QNetworkAccessManager &network, const QString &partPath, Settle settle,
              int stallLimitMs = StallLimitMs, QObject *parent = nullptr);
    ~FileFetch() override;

    void setSource(const QUrl &url, const QByteArray &sha256Hex);

    // False when one is running already (it goes on) or nothing usable is configured.
    Q_INVOKABLE bool start();
    Q_INVOKABLE void cancel();

    bool running() const { return reply_ != nullptr; }
    qint64 received() const { return received_; }
    qint64 total() const { return total_; }
    int percent() const;
    FetchOutcome::Outcome outcome() const { return outcome_; }
    QString detail() const { return detail_; }
    QString partPath() const { return partPath_; }

signals:
    void progressChanged();
    void finished(FetchOutcome::Outcome outcome, QString detail);

private:
    void onReadyRead();
    void onRedirected(const QUrl &to);
    void onFinished();
    // Ends the running reply with that outcome once it reports its end.
    void abortWith(FetchOutcome::Outcome outcome, const QString &detail);
    void end(FetchOutcome::Outcome outcome, const QString &detail);
    void logEnd(FetchOutcome::Outcome outcome, const QString &detail) const;

    QNetworkAccessManager &network_;
    const QString partPath_;
    const Settle settle_;
    const int stallLimitMs_;
    QUrl url_;
    QByteArray sha256Hex_;
    QPointer<QNetworkReply> reply_;
    QFile part_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QByteArray head_;
    qint64 received_ = 0;
    qint64 total_ = -1;
    // Set when we end the reply ourselves, so its end reports our reason.
    FetchOutcome::Outcome abortedWith_ = FetchOutcome::NONE;
    QString abortDetail_;
    FetchOutcome::Outcome outcome_ = FetchOutcome::NONE;
    QString detail_;
};
