#pragma once
// The phones adb lists, one row per connection, with each phone's stream: the model the
// device table shows and the place its actions go (by serial, never by row). It polls adb
// every 3 s, prepares phones that become ready (server copy, property query), carries out on
// the phones what PhoneStreams asks for through its ServerLauncher, switches connections
// between USB and Wi-Fi, and tells the user what keeps a phone from streaming (problem(),
// worded in QML). Rows of phones that went while streaming stay, marked away, until the
// phone is back or the stream ends.
// GUI thread. Uses the runner, streams and server file it is given, which must outlive it;
// owns its launcher and timers.
#include "adb/cameralist.h"
#include "devices/adbrunner.h"
#include "devices/cameraoffer.h"
#include "devices/device.h"
#include "devices/serverlauncher.h"
#include "devices/startchoice.h"
#include "devices/streamview.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QVector>

#include <functional>

class PhoneStreams;
class ServerFile;

class DeviceList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool adbMissing READ adbMissing NOTIFY adbMissingChanged)
    // adb's first error line while "adb devices" fails (adb found, but no list); "" otherwise.
    Q_PROPERTY(QString adbError READ adbError NOTIFY adbErrorChanged)
public:
    enum Role {
        SerialRole = Qt::UserRole + 1, // QString: adb's serial of the connection
        PhoneRole,                     // QString: the phone's own serial
        NameRole,                      // QString: the model, else the adb serial
        ConnectionRole,                // Device::Connection
        DeviceStateRole,               // DeviceState::State
        AwayRole,                      // bool
        StreamStateRole,               // StreamState::State
        CodeRole,                      // QString: "tcp://:<port>" while the stream is on
        NoteRole,                      // Problem::Kind noted under a running stream
        ProblemRole,                   // Problem::Kind last told about the phone
        ProblemDetailRole,             // QString
        OfferServerFileRole,           // bool: the row offers "Choose file…" and Download
        OfferSoundAppRole,             // bool: the row offers to download the sound app
        WifiTwinRole,                  // bool: the phone has a Wi-Fi connection too
        AndroidVersionRole,            // QString
        SourceRole,                    // VideoSource: the phone's chosen source
        SourcesRole,                   // QVariantList of VideoSource: the screen, then the cameras
        CameraOfferRole,               // CameraOffer::State
        StreamsRole,                   // QVariantList of StreamView: the phone's streams not idle
    };
    Q_ENUM(Role)

    static constexpr int kPollMs = 3000;
    // A capture server that ended without an error line: a poll this long after tells whether
    // its phone went (adb drops a phone before its shells end) or the server failed.
    static constexpr int kExitCheckMs = 500;
    static constexpr int kWifiPort = 5555;
    // After "adb tcpip" the phone's adb restarts before it listens on the network: a refused
    // connect is tried again every kWifiRetryMs until kWifiWindowMs have passed.
    static constexpr int kWifiRetryMs = 1000;
    static constexpr int kWifiWindowMs = 10000;

    DeviceList(AdbRunner &adb, PhoneStreams &streams, ServerFile &serverFile, QObject *parent = nullptr);

    // The boot configuration's text the stream settings come from (Config by default).
    void setBootConfig(std::function<QString()> read) { bootConfig_ = std::move(read); }
    // Milliseconds of a steady clock (for tests).
    void setClock(std::function<qint64()> now) { now_ = std::move(now); }
    // Polls every kPollMs from now on.
    void watch();
    // Asks adb for its list now, unless a poll is still waiting.
    void poll();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return devices_.size(); }
    bool adbMissing() const { return adbMissing_; }
    QString adbError() const { return adbError_; }
    // The row of `serial`; null when none.
    const Device *device(const QString &serial) const;
    ServerLauncher &launcher() { return launcher_; }

    // Start pressed on the row of `serial`: false, with the reason told, when it cannot start.
    Q_INVOKABLE bool start(const QString &serial);
    // Stops the stream of the chosen source of the phone on `serial`, whether or not the
    // connection is listed.
    Q_INVOKABLE void stop(const QString &serial);
    // Stops the phone's stream kept under `key` (StreamView::key).
    Q_INVOKABLE void stopStream(const QString &serial, const QString &key);
    // What the phone on `serial` streams when Start is pressed; remembered per phone.
    Q_INVOKABLE void chooseSource(const QString &serial, const VideoSource &source);
    Q_INVOKABLE void switchToWifi(const QString &serial);
    Q_INVOKABLE void switchToUsb(const QString &serial);
    // What the row of `serial` (an adb serial, else the phone's own) says it was told
    // (Problem::Kind; NO_PROBLEM clears it), for what the page tells itself (the
    // broadcaster's and the audio's failures).
    Q_INVOKABLE void setNotice(const QString &serial, int kind, const QString &detail);
    // A server file was put in place: no row offers to choose one any more.
    Q_INVOKABLE void serverFileChosen();
    // The file `missing` (Problem::SERVER_MISSING or SOUND_APP_MISSING) asked for was
    // downloaded: the rows that offered it no longer do, nor tell their problem.
    Q_INVOKABLE void fileFetched(int missing);

signals:
    void countChanged();
    void adbMissingChanged();
    void adbErrorChanged();
    // Something the user must be told; `serial` is "" for what concerns no phone.
    void problem(QString serial, Problem::Kind kind, QString detail);

private:
    struct NameQuery {
        bool running = false;
        qint64 firstTry = 0;
    };
    struct WifiWait {
        QString serial;
        qint64 since = 0;
        bool told = false;
    };
    // What a row shows that does not live in its Device.
    struct View {
        int streamState = 0;
        QString code;
        int note = 0;
        bool wifiTwin = false;
        VideoSource source;
        QVector<VideoSource> sources;
        CameraOffer::State cameraOffer = CameraOffer::UNKNOWN;
        QVector<StreamView> streams;
        bool operator==(const View &o) const
        {
            return streamState == o.streamState && code == o.code && note == o.note && wifiTwin == o.wifiTwin
                   && source == o.source && sources == o.sources && cameraOffer == o.cameraOffer
                   && streams == o.streams;
        }
    };

    int indexOf(const QString &serial) const;
    View viewOf(const Device &device) const;
    bool streaming(const QString &phone) const;
    void replace(const QVector<Device> &next);
    void update(const QString &serial, const std::function<void(Device &)> &change);
    void refreshViews();
    void tell(const QString &serial, Problem::Kind kind, const QString &detail);
    static void noteOn(Device &d, Problem::Kind kind, const QString &detail);
    QString phoneOf(const QString &serial) const;

    void onFinished(int ticket, AdbRunner::Task task, const QString &serial, const QString &output,
                    const QString &errorOutput);
    void onListing(const QString &output, const QString &errorOutput);
    void onProperties(const QString &serial, const QString &output);
    void onAddress(const QString &serial, const QString &output);
    void onConnect(const QString &output, const QString &errorOutput);
    void queryName(const QString &serial);
    void followStreams();
    void logDevices() const;
    bool prepared(const Device &device, startchoice::Choice *choice);
    // The source a Start of the phone streams: the chosen one, or the screen once the phone's
    // list is known without the chosen camera.
    VideoSource sourceOf(const QString &phone) const;
    // Lists the cameras of the phone on `serial` once its server copy is queued, on Android 12
    // and later, unless they are listed or being listed.
    void listCameras(const QString &serial, bool again = false);
    void onCameras(const QString &serial, const QString &output, const QString &errorOutput);
    void onLaunch(const QString &phone, const QString &adbSerial, int devicePort, const QString &scid,
                  const QStringList &sound, const VideoSource &source);
    void onServerExited(const QString &serial, const QString &scid, const QString &errorOutput,
                        const QString &output);
    void onStreamProblem(const QString &adbSerial, int kind, const QString &key);
    void setAdbError(const QString &text);
    void judgeExits();

    AdbRunner &adb_;
    PhoneStreams &streams_;
    ServerFile &serverFile_;
    ServerLauncher launcher_;
    std::function<QString()> bootConfig_;
    std::function<qint64()> now_;
    QTimer pollTimer_;
    bool pollQueued_ = false;
    // The poll under way was sent at this time; another is wanted when it is back.
    qint64 pollSent_ = 0;
    bool pollAgain_ = false;
    // Servers that ended without a word, by scid: their connection, when a poll may judge, and
    // what a camera stream's failure is then (NO_PROBLEM for the screen's).
    struct ExitCheck {
        QString serial;
        qint64 judgeFrom = 0;
        Problem::Kind camera = Problem::NO_PROBLEM;
    };
    QHash<QString, ExitCheck> exitChecks_;
    bool adbMissing_ = false;
    QString adbError_;
    QVector<Device> devices_;
    QVector<View> views_;
    QHash<QString, NameQuery> nameQueries_;
    QSet<QString> pendingWifi_;
    QHash<QString, WifiWait> wifiWaits_;
    // Per connection, what the last capture server that ended there said.
    QHash<QString, QString> serverLines_;
    // What each phone offers of its cameras, by its own serial.
    struct Cameras {
        int sdk = 0; // 0: unknown
        CameraOffer::State offer = CameraOffer::UNKNOWN;
        CameraList list;
        bool listing = false;
    };
    QHash<QString, Cameras> cameras_;
};
