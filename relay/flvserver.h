#pragma once
// One phone's stream to its broadcasters, one at a time: listens on 127.0.0.1:<listen port>,
// and once the first broadcaster is there connects to the phone's forwarded port and turns
// every packet into an FLV tag. The phone's session outlives a broadcaster: when it leaves the
// relay reads on and drops the packets, listens again, and starts the next one with the
// stream's headers and a fresh key frame. Progress is reported as state codes through
// stateChange.
//
// Threads and ownership: the object is created and destroyed on the main thread; run() creates
// and owns the listening server, the sockets and the buffers on the relay thread and frees
// them before it returns. Once the device header is read, the video, control and broadcaster
// connections are only used through their descriptors, never through Qt again.
// The stop request is the only field written from outside while run() executes (the queue
// limit is set before start()); every wait is cut in short slices so that it is seen at once.
// The destructor stops and joins.
#include "relay/flvmuxer.h"
#include "relay/streamreader.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QTcpSocket;
class QTcpServer;
class StreamSocket;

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
        // The broadcaster went away; the phone's session is kept and the listen port waits
        // for the next one (the stream goes on, its packets are dropped meanwhile).
        BroadcasterLeft = 8,
        // A next broadcaster has connected; StreamRunning follows once its headers are out.
        BroadcasterConnected = 9,
        // Sound was asked for, but this phone cannot send its sound (Android 10 or older, or
        // capture refused); the stream goes on with the picture only.
        AudioUnavailable = 10,
        // Sound was asked for and the capture server reports a configuration error; the
        // stream ends (StreamEnded follows).
        AudioFailed = 11,
    };

    FLVServer(const QString &serial, int devicePort, int listenPort, QObject *parent = nullptr);
    ~FLVServer() override;

    QString serial() const { return serial_; }
    void requestStop() { stop_.store(true); }
    // Most bytes queued for a broadcaster that does not keep up; past it frames are dropped
    // until it reads again. Set before start().
    void setQueueLimit(std::size_t bytes) { queueLimit_ = bytes; }
    // Asks the capture server for the phone's sound too (it was started with audio=true
    // audio_codec=aac), carried in the same FLV. Set before start().
    void setAudio(bool audio) { audio_ = audio; }

    static constexpr std::size_t kDefaultQueueLimit = 64 * 1024 * 1024;

signals:
    void stateChange(QString serial, int code);

protected:
    void run() override;

private:
    enum class Wait { Ready, TimedOut, Closed, Stopped };
    struct Viewer;
    struct Session;

    bool stopRequested() const { return stop_.load(); }
    void report(int code);
    Wait waitForBytes(QTcpSocket &socket, qint64 needed, int limitMs);
    bool pause(int ms);

    // Connect: the first broadcaster, then the phone's connections.
    std::unique_ptr<Viewer> awaitFirstViewer(QTcpServer &server);
    QTcpSocket *waitForBroadcaster(QTcpServer &server);
    bool waitForConnected(QTcpSocket &socket, int limitMs);
    std::unique_ptr<QTcpSocket> openDeviceConnection();
    bool connectDevice(std::unique_ptr<QTcpSocket> &video, std::unique_ptr<QTcpSocket> &audio,
                       std::unique_ptr<QTcpSocket> &control);
    bool connectVideo(std::unique_ptr<QTcpSocket> &video);
    // Handshake and headers: the leading byte, the device header, the sound's start.
    bool handshake(QTcpSocket &video);
    bool readInfo(QTcpSocket &video, QString &name, int &width, int &height);
    bool soundHeaders(QTcpSocket *audio, std::unique_ptr<FlvMuxer> &muxer, bool &failed);
    bool readSoundStart(QTcpSocket &audio, std::unique_ptr<FlvMuxer> &muxer, bool &failed);

    // The relay loop and its steps.
    void relay(Session &session);
    bool relayVideo(Session &session);
    void relaySound(Session &session);
    bool phoneAlive(Session &session);
    bool serveViewer(Session &session);
    bool receiveFromPhone(Session &session, bool holdPhone);
    bool waitForSockets(Session &session, bool readPhone);
    void takeNextViewer(Session &session);
    void leave(Session &session);
    void readFailed(int result);
    bool handlePacket(Session &session, const std::uint8_t *payload);
    bool handleConfig(Session &session, const std::uint8_t *payload);
    bool handleFrame(Viewer &viewer, FlvMuxer &muxer, const streamreader::PacketHeader &header,
                     const std::uint8_t *payload);
    bool handleSound(const streamreader::PacketHeader &header, const std::uint8_t *payload, Viewer *viewer,
                     FlvMuxer &muxer);
    bool sendBatch(Viewer &viewer);
    void askForKeyFrame(qintptr control);
    bool listenAgain(QTcpServer &server);
    std::unique_ptr<Viewer> acceptNext(QTcpServer &server);
    bool greet(Viewer &viewer, FlvMuxer &muxer, const std::vector<std::uint8_t> &latestConfig, qintptr control);

    // The end: the end tag and what is still queued.
    void finish(Viewer &viewer, FlvMuxer &muxer);

    const int devicePort_;
    const int listenPort_;
    const QString serial_;
    std::atomic<bool> stop_{false};
    std::size_t queueLimit_ = kDefaultQueueLimit;
    bool audio_ = false;
};
