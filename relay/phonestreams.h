#pragma once
// Every phone's stream, keyed by the phone's own serial (so the USB and Wi-Fi connections of
// one phone share it): its state, its remembered listen port (the Tavimo code) and whether
// it resumes. The rows bind to it; the device registry calls it with serials and carries out
// the adb steps it asks for through launch and teardown. It starts and stops the relays
// through the facade. Ports and the phones streaming at exit are kept in "streams.ini" in
// the application data folder, so codes and streams survive a restart.
//
// Main thread. Uses the facade it is given, which must outlive it; owns nothing else.
#include "relay/streamlife.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class FlvUtils;

class PhoneStreams : public QObject
{
    Q_OBJECT
    // Goes up whenever any phone's stream changes: bindings read it to follow the invokables.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool resumeAutomatically READ resumeAutomatically WRITE setResumeAutomatically NOTIFY
                   resumeAutomaticallyChanged)
    // The phone's sound goes into the stream (Android 11 and later); a start takes the value
    // it finds, so a running stream keeps what it started with.
    Q_PROPERTY(bool phoneSound READ phoneSound WRITE setPhoneSound NOTIFY phoneSoundChanged)
public:
    explicit PhoneStreams(FlvUtils &relays, QObject *parent = nullptr);

    int revision() const { return revision_; }
    bool resumeAutomatically() const { return resume_; }
    void setResumeAutomatically(bool on);
    bool phoneSound() const { return sound_; }
    void setPhoneSound(bool on);

    // StreamState::State of the phone; IDLE for one never seen.
    Q_INVOKABLE int state(const QString &phone) const;
    // "tcp://:<port>" while the phone's stream is not idle, else "".
    Q_INVOKABLE QString code(const QString &phone) const;
    // StreamState::Problem the row notes under the phone's running stream; NO_PROBLEM when none.
    Q_INVOKABLE int note(const QString &phone) const;
    // The phone's remembered listen port; 0 before its first start.
    Q_INVOKABLE int listenPort(const QString &phone) const;

    // Start pressed for `phone`, connected as `adbSerial`.
    Q_INVOKABLE void start(const QString &phone, const QString &adbSerial);
    // Stop: `serial` is the phone's own serial or the serial of the connection it streams
    // over, whether or not that connection is still listed.
    Q_INVOKABLE void stop(const QString &serial);
    // A poll listed `phone` ready on `adbSerial` (its own serial known).
    Q_INVOKABLE void listed(const QString &phone, const QString &adbSerial);
    // The connections a poll listed: streams over any other connection have lost their phone.
    Q_INVOKABLE void connectionsListed(const QStringList &adbSerials);
    // The server jar's refresh copy on `adbSerial` has finished (well or not).
    Q_INVOKABLE void refreshDone(const QString &adbSerial);
    // The adb process of the capture server `scid` on `adbSerial` has ended.
    Q_INVOKABLE void serverExited(const QString &adbSerial, const QString &scid);
    // The phone's Android SDK level (ro.build.version.sdk), which picks the sound it is asked
    // for at its next start; 0 unknown.
    Q_INVOKABLE void setSdk(const QString &phone, int sdk);
    // What the capture server `scid` on `adbSerial` has printed so far: a line saying why it
    // turned the sound off names the row's note and goes to the log.
    Q_INVOKABLE void serverSaid(const QString &adbSerial, const QString &scid, const QString &output);

    // For tests: whether a port can be listened on, and the draw of a port offset (1…201).
    void setPortProbe(std::function<bool(int)> isFree) { portFree_ = std::move(isFree); }
    void setOffsetDraw(std::function<int()> draw) { drawOffset_ = std::move(draw); }

    static constexpr int kListenPortBase = 57000;
    static constexpr int kDevicePortBase = 55000;

signals:
    void changed();
    void resumeAutomaticallyChanged();
    void phoneSoundChanged();
    // The relay listens: tunnel `devicePort` to "scrcpy_<scid>" and start the server there,
    // with the sound options `sound` (serversound::arguments; empty: no sound, and the relay
    // expects none).
    void launch(QString phone, QString adbSerial, int devicePort, QString scid, QStringList sound);
    // Remove the tunnel, end the server's adb process and queue the jar's refresh (answer
    // with refreshDone).
    void teardown(QString adbSerial, int devicePort, QString scid);
    // Something the user must be told about the phone on `adbSerial` (StreamState::Problem).
    void problem(QString adbSerial, int problem);

private:
    struct Entry {
        streamlife::Life life;
        int port = 0;
        int devicePort = 0;
        QString adbSerial;
        QString scid;
        // The capture server's sound options of the running stream; empty: none asked.
        QStringList sound;
        // The phone's SDK level; 0 unknown.
        int sdk = 0;
        // The running server's lines about its sound read so far (its output comes whole each time).
        QSet<QString> soundLines;
    };

    using Entries = QMap<QString, Entry>;

    Entries::iterator find(const QString &serial);
    Entries::iterator relayOf(const QString &adbSerial);
    void apply(const QString &phone, Entry &entry, const streamlife::Steps &steps);
    bool startRelay(const QString &phone, Entry &entry, StreamState::Problem &problem);
    bool portTaken(const QString &phone, int port) const;
    void onRelayState(const QString &adbSerial, int code);
    void onRelayFinished(const QString &adbSerial);
    void load();
    void save(const QString &phone, const Entry &entry) const;

    FlvUtils &relays_;
    Entries entries_;
    int revision_ = 0;
    bool resume_ = true;
    bool sound_ = true;
    std::function<bool(int)> portFree_;
    std::function<int()> drawOffset_;
};

// "import StreamState 1.0" gives StreamState.<name>; the type cannot be created.
void registerStreamState();
