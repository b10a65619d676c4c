#include "relay/flvutils.h"

#include "relay/flvserver.h"
#include "config/appdata.h"
#include "util/clipboard.h"

#include <QDebug>

#include <algorithm>

FlvUtils::FlvUtils(QObject *parent) : QObject(parent), queueLimit_(FLVServer::kDefaultQueueLimit) {}

FlvUtils::~FlvUtils()
{
    // Every relay is asked first, so they all wind down together, then each is joined
    // before its object (and this one) goes away.
    const QList<FLVServer *> relays = findChildren<FLVServer *>(QString(), Qt::FindDirectChildrenOnly);
    for (FLVServer *relay : relays) {
        disconnect(relay, nullptr, this, nullptr);
        relay->requestStop();
    }
    for (FLVServer *relay : relays)
        delete relay;
}

bool FlvUtils::flvServerStart(const QString &serial, int fport, int lport, bool audio)
{
    qDebug().nospace() << "Start FLV Server, " << serial << " lport:" << lport << " flv server port:" << fport;
    auto *relay = new FLVServer(serial, lport, fport, this);
    relay->setQueueLimit(queueLimit_);
    relay->setAudio(audio);
    qDebug() << "Start FLV Server Success";
    connect(
        relay, &FLVServer::stateChange, this,
        [this, relay](const QString &relaySerial, int code) { onRelayState(relay, relaySerial, code); },
        Qt::QueuedConnection);
    connect(relay, &QThread::finished, this, [this, relay] { onRelayFinished(relay); }, Qt::QueuedConnection);
    relay->start(QThread::InheritPriority);
    emit flvServerState(serial, FLV_SERVER_STARTED);
    relays_.push_back(relay);
    return true;
}

void FlvUtils::flvServerStop(const QString &serial)
{
    if (serial.isEmpty())
        return;
    const auto it = std::find_if(relays_.begin(), relays_.end(),
                                 [&serial](const FLVServer *relay) { return relay->serial() == serial; });
    if (it != relays_.end())
        (*it)->requestStop();
}

void FlvUtils::forget(FLVServer *relay) { relays_.erase(std::remove(relays_.begin(), relays_.end(), relay), relays_.end()); }

void FlvUtils::onRelayState(FLVServer *relay, const QString &serial, int code)
{
    emit flvServerState(serial, code);
    // These mean the relay has ended or is ending: a later stop must reach a newer relay.
    if (code == FLVServer::DeviceConnectFailed || code == FLVServer::DeviceHeaderMissing
        || code == FLVServer::StreamEnded)
        forget(relay);
}

// Also takes out relays that end without a code (listen port taken, stopped before streaming).
void FlvUtils::onRelayFinished(FLVServer *relay)
{
    forget(relay);
    const QString serial = relay->serial();
    delete relay; // joins: finished is emitted just before the thread returns
    emit flvServerFinished(serial);
}

QString FlvUtils::getVersion() const { return QStringLiteral(TAVIMO_VERSION); }

void FlvUtils::copy2ClipBoard(const QString &str) { copyToClipboard(str); }

QString FlvUtils::readConfigIni(const QString &filename, const QString &session, const QString &key) const
{
    return readAppDataIni(filename, session, key);
}

void FlvUtils::wirteConfigIni(const QString &filename, const QString &session, const QString &key,
                              const QString &val)
{
    writeAppDataIni(filename, session, key, val);
}

QString FlvUtils::screenCaptureDir(const QString &dirName)
{
    if (captureDir_.isEmpty())
        captureDir_ = makeAppDataFolder(dirName);
    return captureDir_;
}
