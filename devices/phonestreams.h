#pragma once
// Every phone's streams, up to two per phone (its screen and one camera), each keyed by its
// stream key (VideoSource::streamKey: the phone's own serial for the screen, so the USB and
// Wi-Fi connections of one phone share it): its state, its remembered listen port (the Tavimo
// code) and whether it resumes. Each stream has its own capture server and its own relay,
// named by the connection for the screen and "<connection>#<source key>" for a camera.
// DeviceList shows them in its rows, calls it with keys and serials and carries out the adb
// steps it asks for through launch and teardown. It starts and stops the relays through the
// facade. Ports, the streams running at exit and each phone's chosen source are kept in
// "streams.ini" in the application data folder, so they survive a restart.
//
// Main thread. Uses the facade it is given, which must outlive it; owns nothing else.
#include "adb/camerafailure.h"
#include "adb/videosource.h"
#include "devices/streamlife.h"
#include "devices/streamview.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class FlvUtils;

class PhoneStreams : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool resumeAutomatically READ resumeAutomatically WRITE setResumeAutomatically NOTIFY
                   resumeAutomaticallyChanged)
    // The phone's sound goes into the stream (Android 11 and later); a start takes the value
    // it finds, so a running stream keeps what it started with.
    Q_PROPERTY(bool phoneSound READ phoneSound WRITE setPhoneSound NOTIFY phoneSoundChanged)
public:
    explicit PhoneStreams(FlvUtils &relays, QObject *parent = nullptr);

    bool resumeAutomatically() const { return resume_; }
    void setResumeAutomatically(bool on);
    bool phoneSound() const { return sound_; }
    void setPhoneSound(bool on);

    // StreamState::State of the stream kept under `key` (VideoSource::streamKey); IDLE for
    // one never seen.
    int state(const QString &key) const;
    // "tcp://:<port>" while the stream is not idle, else "".
    QString code(const QString &key) const;
    // Problem::Kind the row notes under the running stream; NO_PROBLEM when none.
    int note(const QString &key) const;
    // The stream's remembered listen port; 0 before its first start.
    int listenPort(const QString &key) const;
    // The phone's streams that are not idle, the screen first.
    QVector<StreamView> streamsOf(const QString &phone) const;
    // Whether any stream of the phone is not idle.
    bool anyStream(const QString &phone) const;

    // The source the phone streams when Start is pressed, as remembered (the screen by default).
    VideoSource chosenSource(const QString &phone) const;
    void chooseSource(const QString &phone, const VideoSource &source);

    // Start pressed for the stream of `source` of `phone`, connected as `adbSerial`. A camera
    // while another camera of the phone streams is refused (Problem::ONE_CAMERA).
    void start(const QString &phone, const QString &adbSerial, const VideoSource &source = VideoSource::screen());
    // Stop: `serial` is a stream key, or the serial of the connection a stream goes over
    // (its first), whether or not that connection is still listed.
    void stop(const QString &serial);
    // A poll listed `phone` ready on `adbSerial` (its own serial known).
    void listed(const QString &phone, const QString &adbSerial);
    // The connections a poll listed: streams over any other connection have lost their phone.
    void connectionsListed(const QStringList &adbSerials);
    // The server jar's refresh copy on `adbSerial` has finished (well or not).
    void refreshDone(const QString &adbSerial);
    // The adb process of the capture server `scid` on `adbSerial` has ended.
    void serverExited(const QString &adbSerial, const QString &scid);
    // The tunnel of the capture server `scid` on `adbSerial` failed: its stream stops.
    void tunnelFailed(const QString &adbSerial, const QString &scid);
    // ... and wrote an error line of its own (`why`: SERVER_EXITED or SERVER_VERSION).
    void serverFailed(const QString &adbSerial, const QString &scid, Problem::Kind why);
    // Why the camera stream of the capture server `scid` ended, read from its `output`
    // (whether its relay got the codec header counts); NONE for a screen's or another run's.
    CameraFailure::Kind cameraFailure(const QString &adbSerial, const QString &scid, const QString &output) const;
    // The camera stream of the server `scid` failed (`why`: a camera Problem): it ends and
    // `why` is told, also when its relay already ended it; no resuming, the camera would
    // fail again.
    void cameraFailed(const QString &adbSerial, const QString &scid, Problem::Kind why);
    // The phone's Android SDK level (ro.build.version.sdk), which picks the sound it is asked
    // for at its next start; 0 unknown.
    void setSdk(const QString &phone, int sdk);
    // What the capture server `scid` on `adbSerial` has printed so far: a line saying why it
    // turned the sound off names the row's note and goes to the log.
    void serverSaid(const QString &adbSerial, const QString &scid, const QString &output);

    // For tests: whether a port can be listened on, and the draw of a port offset (1…201).
    void setPortProbe(std::function<bool(int)> isFree) { portFree_ = std::move(isFree); }
    void setOffsetDraw(std::function<int()> draw) { drawOffset_ = std::move(draw); }

    static constexpr int kListenPortBase = 57000;
    static constexpr int kDevicePortBase = 55000;

signals:
    // Some phone's stream changed what its row shows.
    void changed();
    void resumeAutomaticallyChanged();
    void phoneSoundChanged();
    // The relay listens: tunnel `devicePort` to "scrcpy_<scid>" and start the server of
    // `source` there, with the sound options `sound` (serversound::arguments; empty: no
    // sound, and the relay expects none).
    void launch(QString phone, QString adbSerial, int devicePort, QString scid, QStringList sound,
                VideoSource source);
    // Remove the tunnel, end the server's adb process and queue the jar's refresh (answer
    // with refreshDone).
    void teardown(QString adbSerial, int devicePort, QString scid);
    // Something the user must be told about the stream `key` of the phone on `adbSerial`
    // (Problem::Kind).
    void problem(QString adbSerial, int problem, QString key);

private:
    struct Entry {
        QString phone;
        VideoSource source;
        streamlife::Life life;
        int port = 0;
        int devicePort = 0;
        QString adbSerial;
        QString scid;
        // The name of the stream's relay in the facade, set at its start.
        QString relay;
        // The relay of the running stream read the codec header.
        bool codecHeader = false;
        // The capture server's sound options of the running stream; empty: none asked.
        QStringList sound;
        // The running server's lines about its sound read so far (its output comes whole each time).
        QSet<QString> soundLines;
    };

    using Entries = QMap<QString, Entry>;

    Entries::iterator find(const QString &serial);
    Entries::iterator relayOf(const QString &relay);
    Entries::iterator serverOf(const QString &adbSerial, const QString &scid);
    Entry &entryOf(const QString &key);
    void apply(const QString &key, Entry &entry, const streamlife::Steps &steps);
    bool startRelay(const QString &key, Entry &entry, Problem::Kind &problem);
    bool portTaken(const QString &key, int port) const;
    void onRelayState(const QString &relay, int code);
    void onRelayFinished(const QString &relay);
    void load();
    void save(const QString &key, const Entry &entry) const;

    FlvUtils &relays_;
    Entries entries_;
    // By the phone's own serial: its SDK level (0 unknown) and its chosen source's key.
    QHash<QString, int> sdks_;
    QHash<QString, QString> chosen_;
    bool resume_ = true;
    bool sound_ = true;
    std::function<bool(int)> portFree_;
    std::function<int()> drawOffset_;
};

// "import StreamState 1.0" gives StreamState.<name>; the type cannot be created.
void registerStreamState();
