#pragma once
// The front end's handle on the stream relay: starts one FLVServer per flvServerStart, forwards
// its state codes through flvServerState and disposes of it once its thread has finished;
// plus a few small helpers for the scripts. Lives on the main thread and owns its relays
// (as children); the destructor stops every relay and joins its thread.
#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

class FLVServer;

class FlvUtils : public QObject
{
    Q_OBJECT
public:
    enum UtilsFLVServer {
        FLV_SERVER_STARTED = 20,
        FLV_SERVER_CONNECTTING_DEVICE = 21,
        FLV_SERVER_CONNECTED_DEVICE = 22,
        FLV_SERVER_CONNECTED_OBS = 23,
        FLV_SERVER_RUNNING = 24,
        FLV_SERVER_STOPED = 25,
    };
    Q_ENUM(UtilsFLVServer)

    explicit FlvUtils(QObject *parent = nullptr);
    ~FlvUtils() override;

    // `fport`: the listen port the broadcaster connects to; `lport`: the phone's forwarded port;
    // `audio`: the capture server was started with sound (audio=true audio_codec=aac), which
    // then goes into the same FLV.
    Q_INVOKABLE bool flvServerStart(const QString &serial, int fport, int lport, bool audio = false);
    Q_INVOKABLE void flvServerStop(const QString &serial);
    Q_INVOKABLE QString getVersion() const;
    Q_INVOKABLE void copy2ClipBoard(const QString &str);
    Q_INVOKABLE QString readConfigIni(const QString &filename, const QString &session, const QString &key) const;
    Q_INVOKABLE void wirteConfigIni(const QString &filename, const QString &session, const QString &key,
                                    const QString &val);
    Q_INVOKABLE QString screenCaptureDir(const QString &dirName = QString());

    // Queue limit of the relays started from now on (FLVServer::setQueueLimit).
    void setRelayQueueLimit(std::size_t bytes) { queueLimit_ = bytes; }

    // Relays started and not yet ended, oldest first.
    int relayCount() const { return int(relays_.size()); }

signals:
    void flvServerState(QString serial, int code);
    // A relay's thread has ended (with or without a state code) and the relay is gone.
    void flvServerFinished(QString serial);

private:
    void onRelayState(FLVServer *relay, const QString &serial, int code);
    void onRelayFinished(FLVServer *relay);
    void forget(FLVServer *relay);

    QString captureDir_;
    std::vector<FLVServer *> relays_;
    std::size_t queueLimit_;
};
