/*
 * Keeps one row per adb connection and turns the user's requests into adb tasks and stream calls.
 * A timer queues "adb devices"; each listing is reconciled with devices_, after which ready
 * connections get the server copied and their name asked, and the streams hear which phones are
 * there. Answers come back through onFinished, server exits through the launcher. Row changes go
 * through replace(), which keeps views_, the cached stream part of each row, parallel to devices_.
 * A start runs from start() through prepared() to streams_, which comes back to onLaunch to have
 * the server run.
 */
#include "devices/devicelist.h"

#include "adb/adboutput.h"
#include "config/config.h"
#include "devices/adbreply.h"
#include "devices/phonestreams.h"
#include "devices/reconcile.h"
#include "devices/streamsettings.h"
#include "util/serverfile.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>

namespace {

// The roles data() answers from views_. A new field of View needs its role here, or refreshViews
// would change it without the front end hearing of it.
const QVector<int> kStreamRoles{DeviceList::StreamStateRole, DeviceList::CodeRole,  DeviceList::NoteRole,
                                DeviceList::WifiTwinRole,    DeviceList::SourceRole, DeviceList::SourcesRole,
                                DeviceList::CameraOfferRole, DeviceList::StreamsRole};

// Wraps each value on its own, so that QML gets a list it can walk.
template <typename T>
QVariantList listOf(const QVector<T> &values)
{
    QVariantList list;
    for (const T &value : values)
        list << QVariant::fromValue(value);
    return list;
}

} // namespace

DeviceList::DeviceList(AdbRunner &adb, PhoneStreams &streams, ServerFile &serverFile, QObject *parent)
    : QAbstractListModel(parent),
      adb_(adb),
      streams_(streams),
      serverFile_(serverFile),
      launcher_(adb),
      bootConfig_([] { return Config::instance().getUserBootConfigQml(); }),
      now_([] {
          // One clock for the process, started by the first call. Its readings are milliseconds
          // since then, so only differences between them mean something.
          static QElapsedTimer clock;
          if (!clock.isValid())
              clock.start();
          return clock.elapsed();
      })
{
    // Queued connections and signal spies carry the enums by name.
    qRegisterMetaType<Problem::Kind>();
    qRegisterMetaType<AdbRunner::Task>();
    pollTimer_.setInterval(kPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &DeviceList::poll);
    connect(&adb_, &AdbRunner::finished, this, &DeviceList::onFinished);
    connect(&adb_, &AdbRunner::adbFound, this, [this](bool found) {
        // The flag is the opposite of `found`, so equality here means nothing changed. Only the
        // loss of adb is told as a problem, with an empty serial because it concerns no single
        // phone.
        if (adbMissing_ == !found)
            return;
        adbMissing_ = !found;
        emit adbMissingChanged();
        if (adbMissing_)
            tell(QString(), Problem::ADB_MISSING, QString());
    });
    connect(&launcher_, &ServerLauncher::refreshDone, &streams_, &PhoneStreams::refreshDone);
    connect(&launcher_, &ServerLauncher::copyFailed, this,
            [this](const QString &serial, const QString &line) { tell(serial, Problem::PUSH_FAILED, line); });
    connect(&launcher_, &ServerLauncher::forwardFailed, this,
            [this](const QString &serial, const QString &scid, const QString &line) {
                // A failure that arrives after the phone's last stream ended is of no interest to
                // the user any more.
                if (!streams_.anyStream(phoneOf(serial)))
                    return;
                tell(serial, Problem::FORWARD_FAILED, line);
                streams_.tunnelFailed(serial, scid);
            });
    connect(&launcher_, &ServerLauncher::serverExited, this, &DeviceList::onServerExited);
    // The server's lines may say why it turned the phone's sound off.
    connect(&launcher_, &ServerLauncher::serverSaid, &streams_, &PhoneStreams::serverSaid);
    connect(&streams_, &PhoneStreams::launch, this, &DeviceList::onLaunch);
    connect(&streams_, &PhoneStreams::teardown, &launcher_, &ServerLauncher::teardown);
    connect(&streams_, &PhoneStreams::problem, this, &DeviceList::onStreamProblem);
    connect(&streams_, &PhoneStreams::changed, this, [this] {
        // A row kept only for its stream has to go once that stream has ended, so each change of
        // the streams prunes the away rows.
        replace(reconcile::pruneAway(devices_, [this](const QString &phone) { return streaming(phone); }));
        refreshViews();
    });
}

// The first poll comes one interval after this call, not at once.
void DeviceList::watch() { pollTimer_.start(); }

void DeviceList::poll()
{
    // A poll still waiting in the queue (adb slow or busy) makes another one pointless.
    if (pollQueued_)
        return;
    // Held until onFinished sees the answer, so at most one poll waits at a time.
    pollQueued_ = true;
    // judgeExits compares this time with a server's exit, to know whether the listing was asked
    // for late enough to prove anything.
    pollSent_ = now_();
    adb_.queue(AdbRunner::Devices, QString(), {});
}

// A flat list: a row has no children, so a valid parent gives 0.
int DeviceList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : devices_.size(); }

QVariant DeviceList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= devices_.size())
        return QVariant();
    const Device &d = devices_.at(index.row());
    switch (role) {
    case SerialRole: return d.serial;
    case PhoneRole: return d.phone;
    case NameRole: return d.title();
    case ConnectionRole: return int(d.connection());
    case DeviceStateRole: return int(d.state);
    case AwayRole: return d.away;
    // views_ has the same index as devices_; replace() inserts and removes in both at once.
    case StreamStateRole: return views_.at(index.row()).streamState;
    case CodeRole: return views_.at(index.row()).code;
    case NoteRole: return views_.at(index.row()).note;
    case ProblemRole: return int(d.problem);
    case ProblemDetailRole: return d.problemDetail;
    case OfferServerFileRole: return d.offerServerFile;
    case OfferSoundAppRole: return d.offerSoundApp;
    case WifiTwinRole: return views_.at(index.row()).wifiTwin;
    case AndroidVersionRole: return d.androidVersion;
    case SourceRole: return QVariant::fromValue(views_.at(index.row()).source);
    case SourcesRole: return listOf(views_.at(index.row()).sources);
    case CameraOfferRole: return int(views_.at(index.row()).cameraOffer);
    case StreamsRole: return listOf(views_.at(index.row()).streams);
    default: return QVariant();
    }
}

QHash<int, QByteArray> DeviceList::roleNames() const
{
    return {{SerialRole, "serial"},
            {PhoneRole, "phone"},
            {NameRole, "name"},
            {ConnectionRole, "connection"},
            {DeviceStateRole, "deviceState"},
            {AwayRole, "away"},
            {StreamStateRole, "streamState"},
            {CodeRole, "code"},
            {NoteRole, "note"},
            {ProblemRole, "problem"},
            {ProblemDetailRole, "problemDetail"},
            {OfferServerFileRole, "offerServerFile"},
            {OfferSoundAppRole, "offerSoundApp"},
            {WifiTwinRole, "wifiTwin"},
            {AndroidVersionRole, "androidVersion"},
            {SourceRole, "source"},
            {SourcesRole, "sources"},
            {CameraOfferRole, "cameraOffer"},
            {StreamsRole, "streams"}};
}

int DeviceList::indexOf(const QString &serial) const
{
    for (int i = 0; i < devices_.size(); ++i) {
        if (devices_.at(i).serial == serial)
            return i;
    }
    return -1;
}

// The pointer leads into devices_ and holds only until the next replace(). Callers that go on to
// tell() or setNotice() have to copy the row or look it up again.
const Device *DeviceList::device(const QString &serial) const
{
    const int i = indexOf(serial);
    return i < 0 ? nullptr : &devices_.at(i);
}

// Falls back to the given text, so a connection whose row is gone, or a phone's own serial, still
// gives a usable key.
QString DeviceList::phoneOf(const QString &serial) const
{
    const Device *d = device(serial);
    return d ? d->phone : serial;
}

bool DeviceList::streaming(const QString &phone) const { return streams_.anyStream(phone); }

VideoSource DeviceList::sourceOf(const QString &phone) const
{
    const VideoSource chosen = streams_.chosenSource(phone);
    if (!chosen.isCamera())
        return chosen;
    const Cameras cameras = cameras_.value(phone);
    // While the listing is under way the chosen camera is kept; falling back to the screen now
    // would make the row jump to another stream and back.
    if (cameras.offer == CameraOffer::UNKNOWN)
        return chosen;
    // A camera the phone did not list gives way to the screen. The choice stored in streams_ is
    // left alone, so it counts again when a later listing has that camera.
    return cameras.offer == CameraOffer::LISTED && cameras.list.sources().contains(chosen) ? chosen
                                                                                          : VideoSource::screen();
}

DeviceList::View DeviceList::viewOf(const Device &device) const
{
    View view;
    view.source = sourceOf(device.phone);
    // State, code and note belong to one stream, the phone's with the source the row shows;
    // `streams` below covers the phone's other sources too.
    const QString key = view.source.streamKey(device.phone);
    view.streamState = streams_.state(key);
    view.code = streams_.code(key);
    view.note = streams_.note(key);
    view.wifiTwin = reconcile::hasWifiTwin(devices_, device);
    const Cameras cameras = cameras_.value(device.phone);
    view.cameraOffer = cameras.offer;
    // The screen is on offer for each phone; cameras join it only after a successful listing.
    view.sources = {VideoSource::screen()};
    if (cameras.offer == CameraOffer::LISTED)
        view.sources += cameras.list.sources().toVector();
    view.streams = streams_.streamsOf(device.phone);
    return view;
}

// Turns devices_ into `next` with the smallest row signals: first removals, then changes and
// insertions in one walk. With rows A, B, C and next A, C, D, B is removed, A and C are compared
// in place and D is inserted at 2. Kept rows must stand in the same order in both lists, otherwise
// a moved row would be inserted a second time.
void DeviceList::replace(const QVector<Device> &next)
{
    const int before = devices_.size();
    const auto listed = [&next](const QString &serial) {
        return std::any_of(next.begin(), next.end(), [&serial](const Device &d) { return d.serial == serial; });
    };
    // Backwards, so that a removal does not shift the rows still to be looked at.
    for (int i = devices_.size() - 1; i >= 0; --i) {
        if (listed(devices_.at(i).serial))
            continue;
        beginRemoveRows(QModelIndex(), i, i);
        devices_.removeAt(i);
        views_.removeAt(i);
        endRemoveRows();
    }
    for (int j = 0; j < next.size(); ++j) {
        if (j < devices_.size() && devices_.at(j).serial == next.at(j).serial) {
            // Views redraw on this signal, so an equal row stays silent; the polls would otherwise
            // refresh the whole list each time.
            if (devices_.at(j) != next.at(j)) {
                devices_[j] = next.at(j);
                emit dataChanged(index(j), index(j));
            }
            continue;
        }
        // Kept rows keep their order, so a row not in place here is a new one.
        beginInsertRows(QModelIndex(), j, j);
        devices_.insert(j, next.at(j));
        // An empty View holds the place; refreshViews below fills it.
        views_.insert(j, View{});
        endInsertRows();
    }
    // All rows are computed anew, because one row's coming or going can change another's Wi-Fi
    // twin.
    refreshViews();
    // Compares sizes only: one row replaced by another leaves the count unchanged and sends no
    // signal.
    if (devices_.size() != before)
        emit countChanged();
}

void DeviceList::update(const QString &serial, const std::function<void(Device &)> &change)
{
    // Works on a copy and leaves the comparison to replace(), so a change that alters nothing
    // sends no signal. An unknown serial changes nothing.
    QVector<Device> next = devices_;
    for (Device &d : next) {
        if (d.serial == serial)
            change(d);
    }
    replace(next);
}

void DeviceList::refreshViews()
{
    for (int i = 0; i < devices_.size(); ++i) {
        const View view = viewOf(devices_.at(i));
        // Only views that differ are announced, and only with the stream roles, as the Device part
        // is announced by replace().
        if (view == views_.at(i))
            continue;
        views_[i] = view;
        emit dataChanged(index(i), index(i), kStreamRoles);
    }
}

void DeviceList::tell(const QString &serial, Problem::Kind kind, const QString &detail)
{
    qInfo().noquote() << "Tell the user:" << QMetaEnum::fromType<Problem::Kind>().valueToKey(kind) << serial << detail;
    // An unauthorized phone gets no notice on its row, only its download offers withdrawn. An
    // empty serial belongs to no row and goes out by the signal alone.
    if (!serial.isEmpty() && kind != Problem::UNAUTHORIZED)
        update(serial, [kind, &detail](Device &d) { noteOn(d, kind, detail); });
    else if (!serial.isEmpty())
        update(serial, [](Device &d) {
            d.offerServerFile = false;
            d.offerSoundApp = false;
        });
    // Sent after the row was updated, so a listener that reads the model finds the notice already
    // there.
    emit problem(serial, kind, detail);
}

void DeviceList::setNotice(const QString &serial, int kind, const QString &detail)
{
    // The page may name the phone by its own serial (the broadcaster keeps its inputs so).
    QVector<Device> next = devices_;
    for (Device &d : next) {
        // A connection's serial comes first. Only when no row has it is it taken as a phone's own
        // serial, and then all connections of that phone get the notice.
        if (d.serial == serial || (indexOf(serial) < 0 && d.phone == serial))
            noteOn(d, Problem::Kind(kind), detail);
    }
    replace(next);
}

// Sets the notice and both offers together, so an offer left from an earlier problem does not
// outlive it.
void DeviceList::noteOn(Device &d, Problem::Kind kind, const QString &detail)
{
    d.problem = kind;
    d.problemDetail = kind == Problem::NO_PROBLEM ? QString() : detail;
    d.offerServerFile = offersServerFile(kind);
    d.offerSoundApp = kind == Problem::SOUND_APP_MISSING;
}

// Withdraws the offer on all rows, since one server file serves all phones. The problem text stays
// until the next Start or notice.
void DeviceList::serverFileChosen()
{
    QVector<Device> next = devices_;
    for (Device &d : next)
        d.offerServerFile = false;
    replace(next);
}

void DeviceList::fileFetched(int missing)
{
    // Any kind other than SOUND_APP_MISSING counts as the server file.
    const bool server = missing != Problem::SOUND_APP_MISSING;
    QVector<Device> next = devices_;
    for (Device &d : next) {
        bool &offer = server ? d.offerServerFile : d.offerSoundApp;
        // The notice is cleared only where the matching offer was open, so problems the fetched
        // file does not solve remain visible.
        if (offer) {
            d.problem = Problem::NO_PROBLEM;
            d.problemDetail.clear();
        }
        offer = false;
    }
    replace(next);
}

// Sorts answers by task and serial; the ticket is not needed. Tasks without a case, such as Tcpip
// or Usb, are queued by this class without waiting for their result.
void DeviceList::onFinished(int, AdbRunner::Task task, const QString &serial, const QString &output,
                            const QString &errorOutput)
{
    switch (task) {
    case AdbRunner::Devices:
        // Cleared before the listing is handled, so that a new poll can be queued from here on.
        pollQueued_ = false;
        onListing(output, errorOutput);
        // An exit check fell due while this poll was waiting. The poll may have been sent too
        // early to judge the exit, so another follows at once.
        if (pollAgain_) {
            pollAgain_ = false;
            poll();
        }
        break;
    case AdbRunner::Properties:
        onProperties(serial, output);
        break;
    case AdbRunner::Address:
        onAddress(serial, output);
        break;
    case AdbRunner::Connect:
        onConnect(output, errorOutput);
        break;
    case AdbRunner::Cameras:
        onCameras(serial, output, errorOutput);
        break;
    default:
        break;
    }
}

void DeviceList::setAdbError(const QString &text)
{
    if (text == adbError_)
        return;
    adbError_ = text;
    emit adbErrorChanged();
}

void DeviceList::onListing(const QString &output, const QString &errorOutput)
{
    // adb prints this heading even when no phone is connected; without it the output is a failure
    // and must not be read as an empty list, which would take the rows away.
    if (!output.contains(QLatin1String("List of devices attached"))) {
        // Said once per new error; the polls go on and a good list clears it.
        if (adbMissing_)
            return;
        const QString line = adboutput::failureCause(errorOutput, output);
        // Without any cause from adb the command itself stands as the text, so adbError_ is not
        // empty while listings fail.
        const QString text = line.isEmpty() ? QStringLiteral("adb devices") : line;
        if (text == adbError_)
            return;
        setAdbError(text);
        tell(QString(), Problem::DEVICES_FAILED, text);
        return;
    }
    setAdbError(QString());
    QVector<reconcile::Listed> listing;
    for (const adboutput::ListedDevice &entry : adboutput::listedDevices(output))
        listing << reconcile::Listed{entry.serial, entry.state};
    const reconcile::Result result =
        reconcile::apply(devices_, listing, [this](const QString &phone) { return streaming(phone); });
    // What was kept per connection goes with it: a phone that comes back starts afresh.
    for (const QString &serial : result.forgotten) {
        launcher_.forget(serial);
        nameQueries_.remove(serial);
        pendingWifi_.remove(serial);
    }
    replace(result.devices);
    // The server file is looked at only when some connection is ready for it.
    const bool haveServer = !result.ready.isEmpty() && serverFile_.refresh();
    for (const QString &serial : result.ready) {
        // Forgetting comes before stage(), so the copy starts without what was kept from an
        // earlier time.
        launcher_.forget(serial);
        if (haveServer)
            launcher_.stage(serial, serverFile_.path(), serverFile_.checksum());
        // Without an old entry queryName takes a new first try, so the time allowed for retries
        // starts again.
        nameQueries_.remove(serial);
        queryName(serial);
    }
    logDevices();
    // Needs the rows just replaced: it judges an exit by whether the phone is still listed.
    judgeExits();
    followStreams();
}

// Decides what a server's silent exit meant, using the listing just handled. Each check is keyed
// by the server's scid and is dropped once judged.
void DeviceList::judgeExits()
{
    for (auto it = exitChecks_.begin(); it != exitChecks_.end();) {
        // A poll sent too soon after the exit may still list a phone that was just unplugged; the
        // check then waits for a later one.
        if (it->judgeFrom > pollSent_) {
            ++it;
            continue;
        }
        const Device *d = device(it->serial);
        // Still listed: the server failed; gone: the polls tell the stream so.
        if (d && !d->away && d->state == DeviceState::DEVICE) {
            if (it->camera != Problem::NO_PROBLEM)
                streams_.cameraFailed(it->serial, it.key(), it->camera);
            else
                streams_.serverFailed(it->serial, it.key(), Problem::SERVER_EXITED);
        }
        it = exitChecks_.erase(it);
    }
}

void DeviceList::logDevices() const
{
    // The connections adb lists; rows kept away are not among them.
    QJsonArray rows;
    for (const Device &d : devices_) {
        if (d.away)
            continue;
        rows << QJsonObject{{QStringLiteral("deviceSerial"), d.serial},
                            {QStringLiteral("realSerial"), d.phone},
                            {QStringLiteral("deviceName"), d.name},
                            {QStringLiteral("deviceState"), int(d.state)}};
    }
    qInfo().noquote() << "current deviceInfoList: " + QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

void DeviceList::followStreams()
{
    // Streams over a connection that went lose their phone; a named phone whose stream waits
    // for it resumes.
    QStringList ready;
    QSet<QString> seen;
    // Collected before anything is called on streams_: its changed signal leads to replace(),
    // which could alter devices_ during the loop.
    QVector<QPair<QString, QString>> named;
    for (const Device &d : qAsConst(devices_)) {
        if (d.away || d.state != DeviceState::DEVICE)
            continue;
        ready << d.serial;
        // A phone on both USB and Wi-Fi is passed on once, with its first row; `ready` still holds
        // both connections.
        if (d.named && !seen.contains(d.phone)) {
            seen.insert(d.phone);
            named.append({d.phone, d.serial});
        }
    }
    // Losses come first: a stream whose connection went has to be waiting before listed() can
    // resume it over the phone's other connection.
    streams_.connectionsListed(ready);
    for (const auto &phone : named)
        streams_.listed(phone.first, phone.second);
}

void DeviceList::queryName(const QString &serial)
{
    NameQuery &query = nameQueries_[serial];
    // A query already running keeps its first try, so asking again does not extend the time
    // allowed for retries.
    if (!query.running)
        query.firstTry = now_();
    query.running = true;
    adb_.queue(AdbRunner::Properties, serial, {});
}

void DeviceList::onProperties(const QString &serial, const QString &output)
{
    const int row = indexOf(serial);
    // The connection went while adb was working; its late answer must not name a row that is away.
    if (row < 0 || devices_.at(row).away)
        return;
    const adboutput::PhoneProperties props = adboutput::phoneProperties(output);
    if (!props.listed) {
        // Right after the user allows the computer adb may fail the first query ("error: closed").
        NameQuery &query = nameQueries_[serial];
        if (!staging::retryNameQuery(now_() - query.firstTry)) {
            qWarning().noquote() << "get device name: no answer from" << serial << "- Start asks again";
            // The entry stays but no longer counts as running, which prepared() passes on when the
            // user presses Start.
            query.running = false;
            return;
        }
        qInfo().noquote() << "get device name: no answer from" << serial << "- asking again";
        // The row and the query are checked again when the timer fires, as either may be gone by
        // then.
        QTimer::singleShot(staging::kNameRetryMs, this, [this, serial] {
            if (indexOf(serial) >= 0 && nameQueries_.value(serial).running)
                adb_.queue(AdbRunner::Properties, serial, {});
        });
        return;
    }
    nameQueries_.remove(serial);
    // A phone without its own serial streams under its adb serial.
    const QString phone = props.serial.isEmpty() ? serial : props.serial;
    const QString version = props.sdk.isEmpty() ? QString() : adboutput::sdkToAndroidVersion(props.sdk);
    qInfo().noquote() << "get device name:" << serial << phone << props.model << version;
    // The Android version picks the sound the phone is asked for, and whether it offers cameras.
    const int sdk = adboutput::sdkLevel(output);
    streams_.setSdk(phone, sdk);
    // Creates the phone's entry, without which listCameras finds level 0 and does nothing.
    Cameras &cameras = cameras_[phone];
    cameras.sdk = sdk;
    // A level of 0 or less is not taken for an old Android, so such a phone is not told that it
    // needs a newer one.
    if (sdk > 0 && sdk < CameraOffer::kAndroid12)
        cameras.offer = CameraOffer::NEEDS_ANDROID_12;
    QVector<Device> next = devices_;
    for (Device &d : next) {
        if (d.serial == serial) {
            d.named = true;
            d.name = props.model;
            d.phone = phone;
        }
        // The version holds for the phone's other connections as well. The last comparison finds a
        // row that has not answered yet but whose adb serial is the phone's own.
        if (!version.isEmpty() && (d.serial == serial || d.phone == phone || d.serial == phone))
            d.androidVersion = version;
    }
    // The phone may have come back over this connection, which makes the row kept away for its
    // stream needless.
    replace(reconcile::pruneAway(next, [this](const QString &p) { return streaming(p); }));
    // Does nothing while no copy of the server is staged for the connection; prepared() tries
    // again after staging one.
    listCameras(serial);
    // Named now: a phone whose stream waits for it resumes.
    if (const Device *d = device(serial); d && d->state == DeviceState::DEVICE)
        streams_.listed(d->phone, serial);
}

// Gathers the facts, lets startchoice decide, and carries out what it asks for: a copy, a name
// query, a notice. The return value says whether streaming may begin now. start() calls it for the
// user, onLaunch again when the stream asks for its server.
bool DeviceList::prepared(const Device &device, startchoice::Choice *choice)
{
    startchoice::Facts facts;
    facts.ready = device.state == DeviceState::DEVICE && !device.away;
    // Refreshed first, so that the checksum below belongs to the file as it is now.
    facts.haveServerFile = serverFile_.refresh();
    facts.checksum = serverFile_.checksum();
    facts.stage = launcher_.stageOf(device.serial);
    facts.named = device.named;
    facts.nameQueryRunning = nameQueries_.value(device.serial).running;
    facts.poolFree = launcher_.poolFree();
    *choice = startchoice::choose(facts);
    if (choice->copyServer) {
        launcher_.stage(device.serial, serverFile_.path(), serverFile_.checksum());
        listCameras(device.serial);
    }
    if (choice->queryName)
        queryName(device.serial);
    // The detail lists the folders searched, one per line, so the user can see where the file is
    // expected.
    if (choice->problem == Problem::SERVER_MISSING)
        tell(device.serial, choice->problem, serverFile_.folders().join(QLatin1Char('\n')));
    else if (choice->problem != Problem::NO_PROBLEM)
        tell(device.serial, choice->problem, QString());
    return choice->start;
}

bool DeviceList::start(const QString &serial)
{
    const Device *d = device(serial);
    if (!d)
        return false;
    const VideoSource source = sourceOf(d->phone);
    const QString key = source.streamKey(d->phone);
    // A second Start for a stream that runs or waits is refused; another source of the same phone
    // has another key and may start beside it.
    if (streams_.state(key) != StreamState::IDLE)
        return false;
    qInfo().noquote() << "Start service :" << serial << source.key();
    setNotice(serial, Problem::NO_PROBLEM, QString());
    // A copy, looked up again after setNotice(): that call and the notices of prepared() go
    // through replace(), which would leave a pointer or reference into devices_ unreliable.
    const Device row = *device(serial);
    startchoice::Choice choice;
    if (!prepared(row, &choice))
        return false;
    streams_.start(row.phone, serial, source);
    // The state is asked again, because streams_ may come back through onLaunch, which stops the
    // stream when the server cannot be launched.
    return streams_.state(key) != StreamState::IDLE;
}

void DeviceList::stop(const QString &serial)
{
    qInfo().noquote() << "Stop service :" << serial;
    const QString phone = phoneOf(serial);
    // Ends only the stream of the source the row shows; the phone's other streams go on and are
    // ended by stopStream.
    streams_.stop(sourceOf(phone).streamKey(phone));
}

void DeviceList::stopStream(const QString &serial, const QString &key)
{
    qInfo().noquote() << "Stop stream :" << serial << key;
    streams_.stop(key);
}

void DeviceList::chooseSource(const QString &serial, const VideoSource &source)
{
    qInfo().noquote() << "Choose source :" << serial << source.key();
    // Kept by phone and not by connection, so the USB and the Wi-Fi row show the same choice.
    streams_.chooseSource(phoneOf(serial), source);
}

void DeviceList::listCameras(const QString &serial, bool again)
{
    const Device *d = device(serial);
    // The name query gives the Android level and the key for the result; the staged copy is what
    // will be run.
    if (!d || !d->named || !launcher_.stageOf(serial))
        return;
    Cameras &cameras = cameras_[d->phone];
    // One listing at a time for each phone, even when two connections ask for it.
    if (cameras.sdk < CameraOffer::kAndroid12 || cameras.listing)
        return;
    // A final answer is kept unless `again` is set; a listing that failed may be repeated without
    // it.
    if (!again && cameras.offer != CameraOffer::UNKNOWN && cameras.offer != CameraOffer::NOT_LISTED)
        return;
    cameras.listing = true;
    // UNKNOWN also makes sourceOf keep the chosen camera until the new list is there.
    cameras.offer = CameraOffer::UNKNOWN;
    // Queued after the server's copy, so it runs the copied file.
    adb_.queue(AdbRunner::Cameras, serial, {QLatin1String(ServerLauncher::kRunPath)});
    refreshViews();
}

void DeviceList::onCameras(const QString &serial, const QString &output, const QString &errorOutput)
{
    const QString phone = phoneOf(serial);
    const auto it = cameras_.find(phone);
    // An answer nobody waits for is dropped and does not overwrite the offer.
    if (it == cameras_.end() || !it->listing)
        return;
    it->listing = false;
    // Both texts are parsed as one; the line break keeps the last line of the first from running
    // into the second.
    it->list = CameraList::parse(output + QLatin1Char('\n') + errorOutput);
    it->offer = CameraOffer::of(it->list.answer);
    QStringList keys;
    for (const VideoSource &source : it->list.sources())
        keys << source.key();
    qInfo().noquote() << "cameras of" << phone << QMetaEnum::fromType<CameraOffer::State>().valueToKey(it->offer)
                      << keys.join(QLatin1Char(' '));
    refreshViews();
}

// Starts the server for a stream that asks for it. Every way out without a running server stops
// the stream first, so it does not wait for a server that will not come.
void DeviceList::onLaunch(const QString &phone, const QString &adbSerial, int devicePort, const QString &scid,
                          const QStringList &sound, const VideoSource &source)
{
    const QString key = source.streamKey(phone);
    const Device *d = device(adbSerial);
    startchoice::Choice choice;
    // Checked again although start() did so: a stream can also ask for a launch when it resumes,
    // and the phone or the server file may have changed since.
    if (!d || !prepared(*d, &choice)) {
        streams_.stop(key);
        return;
    }
    // Another file is still used, but the user hears why streaming may fail.
    if (!serverFile_.knownRelease())
        tell(adbSerial, Problem::SERVER_UNKNOWN, serverFile_.path());
    // Read at each launch, so changed options take effect with the next server and not in a
    // running one.
    const QString configText = bootConfig_();
    qInfo().noquote() << "Loading General Setting Config : " + configText;
    const StreamSettings settings = StreamSettings::fromConfig(configText);
    // Only logged; the launch goes on with the values fromConfig returned.
    if (!settings.valid)
        qInfo("General Setting is Not a valid Json String");
    AdbRunner::ServerRun run;
    run.resolution = settings.resolution;
    run.bitrate = settings.bitrate;
    run.fps = settings.fps;
    run.scid = scid;
    run.sound = sound;
    run.source = source;
    if (const CameraInfo *camera = cameras_.value(phone).list.cameraFor(source))
        run.camera = *camera;
    if (!launcher_.launch(adbSerial, devicePort, run)) {
        streams_.stop(key);
        tell(adbSerial, Problem::POOL_BUSY, QString());
        return;
    }
    qInfo().noquote() << "Run server on device :" << settings.resolution << settings.bitrate;
}

// Sorts a server's end into three cases: a camera problem is reported at once, an ERROR line is
// reported as a failure, and a silent end is left to a later poll, because a phone that was
// unplugged looks the same at first.
void DeviceList::onServerExited(const QString &serial, const QString &scid, const QString &errorOutput,
                                const QString &output)
{
    const Problem::Kind camera =
        cameraProblem(streams_.cameraFailure(serial, scid, errorOutput + QLatin1Char('\n') + output));
    // CAMERA_FACING_MISSING is not certain yet: the phone itself may have gone. It goes on to the
    // checks below.
    if (camera != Problem::NO_PROBLEM && camera != Problem::CAMERA_FACING_MISSING) {
        serverLines_[serial] = adbreply::firstLine(errorOutput, output);
        // The server knows the phone's Android when its name query has not said it.
        if (camera == Problem::CAMERA_NEEDS_ANDROID_12)
            cameras_[phoneOf(serial)].offer = CameraOffer::NEEDS_ANDROID_12;
        streams_.cameraFailed(serial, scid, camera);
        // The phone's cameras changed: what it offers is listed anew.
        if (camera == Problem::CAMERA_NOT_FOUND)
            listCameras(serial, true);
        return;
    }
    const QString error = adbreply::serverError(errorOutput, output);
    if (error.isEmpty()) {
        // No error line: a poll a moment later tells whether the phone went (a camera stream
        // without its codec header lacks its camera if the phone is still there).
        serverLines_[serial] = adbreply::firstLine(errorOutput, output);
        if (camera == Problem::NO_PROBLEM)
            streams_.serverExited(serial, scid);
        // The listing must have been asked for at least half the delay after the exit. If the
        // delay were 1000 ms, an exit at 5000 would give 5500: a poll sent at 5200 is passed over,
        // the one sent at 6000 decides.
        exitChecks_.insert(scid, ExitCheck{serial, now_() + kExitCheckMs / 2, camera});
        QTimer::singleShot(kExitCheckMs, this, [this] {
            if (pollQueued_)
                pollAgain_ = true;
            else
                poll();
        });
        return;
    }
    // Stored before serverFailed(), which can lead to onStreamProblem, where this line becomes the
    // notice's detail.
    serverLines_[serial] = error;
    streams_.serverFailed(serial, scid,
                          adbreply::isVersionMismatch(error) ? Problem::SERVER_VERSION : Problem::SERVER_EXITED);
}

void DeviceList::onStreamProblem(const QString &adbSerial, int kind, const QString &key)
{
    QString detail;
    // The server's own words, as onServerExited kept them for this connection; other kinds carry
    // no detail except the new code below.
    if (kind == Problem::SERVER_EXITED || kind == Problem::SERVER_VERSION)
        detail = serverLines_.value(adbSerial);
    else if (kind == Problem::CODE_CHANGED)
        detail = streams_.code(key);
    tell(adbSerial, Problem::Kind(kind), detail);
}

void DeviceList::switchToWifi(const QString &serial)
{
    // Marks the address answer as part of a switch; onAddress goes no further without the mark.
    pendingWifi_.insert(serial);
    adb_.queue(AdbRunner::Address, serial, {});
}

void DeviceList::switchToUsb(const QString &serial)
{
    // Sent over the network connection itself, so it has to come before the disconnect that ends
    // it.
    adb_.queue(AdbRunner::Usb, serial, {});
    // adb would keep the network connection as "offline" and keep reconnecting to it.
    adb_.queue(AdbRunner::Disconnect, QString(), {serial});
}

void DeviceList::onAddress(const QString &serial, const QString &output)
{
    const QString ip = adboutput::wifiAddress(output);
    if (ip.isEmpty())
        qInfo("ip not find, connect to wifi?");
    else
        qInfo().noquote() << "getDevice ip:" + ip << serial;
    // Takes the mark away as well, so one request leads to one switch.
    if (!pendingWifi_.remove(serial))
        return;
    if (ip.isEmpty()) {
        tell(serial, Problem::NO_WIFI_ADDRESS, QString());
        return;
    }
    qInfo().noquote() << "get device wifi ip:" << serial << ip;
    // The queue runs in order: the phone's adb is told to listen on the port before the connect is
    // tried.
    adb_.queue(AdbRunner::Tcpip, serial, {QString::number(kWifiPort)});
    wifiWaits_.insert(ip + QLatin1Char(':') + QString::number(kWifiPort), WifiWait{serial, now_(), false});
    adb_.queue(AdbRunner::Connect, QString(), {ip, QString::number(kWifiPort)});
}

void DeviceList::onConnect(const QString &output, const QString &errorOutput)
{
    // Without an address in the answer this is "", no wait is found, and a failure is told without
    // a serial.
    const QString address = adbreply::connectAddress(output);
    const auto wait = wifiWaits_.find(address);
    if (adbreply::isConnected(output)) {
        if (wait == wifiWaits_.end())
            return;
        // Copied before erase() ends the entry that holds it.
        const QString serial = wait->serial;
        wifiWaits_.erase(wait);
        // The switch is done: the row no longer waits for it.
        if (const Device *d = device(serial); d && d->problem == Problem::WIFI_WAITING)
            setNotice(serial, Problem::NO_PROBLEM, QString());
        return;
    }
    // Tries again only if the next try still falls inside the window, counted from the first
    // connect. With a retry of 1000 ms and a window of 10000, a refusal after 8500 is tried again
    // (9500), one after 9500 is not (10500).
    if (wait != wifiWaits_.end() && now_() - wait->since + kWifiRetryMs <= kWifiWindowMs) {
        qInfo().noquote() << "Wi-Fi connect refused, the phone's adb restarts; again in a moment:" << address;
        // One word per switch, however many tries it takes.
        if (!wait->told)
            tell(wait->serial, Problem::WIFI_WAITING, QString());
        wait->told = true;
        const QStringList parts = address.split(QLatin1Char(':'));
        // The entry stays in wifiWaits_ with its first time, so the retries share one window.
        QTimer::singleShot(kWifiRetryMs, this, [this, parts] { adb_.queue(AdbRunner::Connect, QString(), parts); });
        return;
    }
    // The serial is needed after the entry is erased; it stays empty when no switch was waiting,
    // and the failure then goes to no row.
    const QString serial = wait == wifiWaits_.end() ? QString() : wait->serial;
    if (wait != wifiWaits_.end())
        wifiWaits_.erase(wait);
    tell(serial, Problem::CONNECT_FAILED, adbreply::firstLine(errorOutput, output));
}
