#pragma once
// One phone's stream to one broadcaster: listens on 127.0.0.1:<listen port>, and once the
// broadcaster is there connects to the phone's forwarded port and turns every packet into an
// FLV tag. Progress is reported as state codes through stateChange.
//
// Threads and ownership: the object is created and destroyed on the main thread; run() creates
// and owns the listening server, the three sockets and both buffers on the relay thread and
// frees them before it returns. Once the device header is read, the video and broadcaster
// connections are only used through StreamSocket (their descriptors), never through Qt again.
// The stop request is the only field written from outside; every wait is cut in short slices
// so that it is seen at once. The destructor stops and joins.
#include "relay/flvmuxer.h"
#include "relay/streamreader.h"
#include "relay/streamsocket.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

class QTcpSocket;
class QTcpServer;

class FLVServer : public QThread
{
    Q_OBJECT
public:
    // What run() reports through stateChange.
    enum StateCode {
        DeviceConnected = 0,
        DeviceConnectFailed = 1,
        DeviceHeaderRead = 2,
        DeviceHeaderMissing = 3,
        PacketReadFailed = 4,
        SendFailed = 5,
        StreamRunning = 6,
        StreamEnded = 7,
    };

    FLVServer(const QString &serial, int devicePort, int listenPort, QObject *parent = nullptr);
    ~FLVServer() override;

    QString serial() const { return serial_; }
    void requestStop() { stop_.store(true); }

signals:
    void stateChange(QString serial, int code);

protected:
    void run() override;

private:
    enum class Wait { Ready, TimedOut, Closed, Stopped };

    bool stopRequested() const { return stop_.load(); }
    void report(int code);
    QTcpSocket *waitForBroadcaster(QTcpServer &server);
    bool waitForConnected(QTcpSocket &socket, int limitMs);
    bool connectDevice(std::unique_ptr<QTcpSocket> &video, std::unique_ptr<QTcpSocket> &control);
    Wait waitForBytes(QTcpSocket &socket, qint64 needed, int limitMs);
    bool pause(int ms);
    bool readInfo(QTcpSocket &video, QString &name, int &width, int &height);
    int readPacket(StreamSocket &video, const std::uint8_t *&payload, streamreader::PacketHeader &header);
    bool frameBuffered(const StreamSocket &video, const FlvMuxer &muxer) const;
    qint64 send(StreamSocket &broadcaster, const FlvMuxer::Chunk &chunk, int waitMs, bool stoppable);
    bool stream(StreamSocket &video, StreamSocket &broadcaster, FlvMuxer &muxer);

    const int devicePort_;
    const int listenPort_;
    const QString serial_;
    std::atomic<bool> stop_{false};
};
