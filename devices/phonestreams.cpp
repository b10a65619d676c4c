/*
 * Keeps a table of streams by stream key and turns what happens to them (a pressed Start or Stop,
 * a poll of the phones, a relay's signal, a capture server's end) into streamlife steps. The event
 * methods find their entry by key, relay name or connection and scid, let streamlife change its
 * life in place, and hand the returned steps to apply, which stops or starts the relay, saves the
 * entry and emits the signals. At construction load fills the table from the settings file
 * directly, emitting nothing.
 */
#include "devices/phonestreams.h"

#include "relay/flvserver.h"
#include "relay/flvutils.h"
#include "config/appdata.h"
#include "config/inilookup.h"
#include "devices/serversound.h"
#include "util/localport.h"

#include <QDebug>
#include <QDir>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSettings>

namespace {

const QString kFileName = QStringLiteral("streams.ini");
const QString kPorts = QStringLiteral("ports");
const QString kResume = QStringLiteral("resume");
const QString kSources = QStringLiteral("sources");
const QString kResumeSetting = QStringLiteral("settings/resumeAutomatically");
const QString kSoundSetting = QStringLiteral("settings/phoneSound");

QString filePath() { return appDataDir() + QLatin1Char('/') + kFileName; }

// The phone and the source of a stream key (VideoSource::streamKey): a camera's ends in
// "#<source key>", which holds no '#' itself.
void splitKey(const QString &key, QString *phone, VideoSource *source)
{
    const int mark = key.lastIndexOf(QLatin1Char('#'));
    const VideoSource camera = mark < 0 ? VideoSource::screen() : VideoSource::fromKey(key.mid(mark + 1));
    // Putting the parts together again must give the same key, so a serial that itself holds a '#'
    // but no camera key after it stays whole and counts as a screen's.
    if (camera.isCamera() && camera.streamKey(key.left(mark)) == key) {
        *phone = key.left(mark);
        *source = camera;
        return;
    }
    *phone = key;
    *source = VideoSource::screen();
}

} // namespace

PhoneStreams::PhoneStreams(FlvUtils &relays, QObject *parent)
    : QObject(parent),
      relays_(relays),
      portFree_(localPortFree),
      drawOffset_([] { return QRandomGenerator::global()->bounded(1, 202); })
{
    // Queued connections and signal spies carry the source by value.
    qRegisterMetaType<VideoSource>();
    connect(&relays_, &FlvUtils::flvServerState, this, &PhoneStreams::onRelayState);
    connect(&relays_, &FlvUtils::flvServerFinished, this, &PhoneStreams::onRelayFinished);
    load();
}

PhoneStreams::Entry &PhoneStreams::entryOf(const QString &key)
{
    // A new entry gets its phone and source from the key alone, so a stream read from the file can
    // be matched to its phone by listed() before any start.
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.insert(key, Entry{});
        splitKey(key, &it->phone, &it->source);
    }
    return *it;
}

// Ports are read before the resume keys, because a stream resumes only with a port above 0; text
// that is no number reads as 0 and so counts as no port.
void PhoneStreams::load()
{
    QSettings file(filePath(), QSettings::IniFormat);
    resume_ = file.value(kResumeSetting, true).toBool();
    // On: the timed stream costs the broadcaster's picture under 50 ms (see the README).
    sound_ = file.value(kSoundSetting, true).toBool();
    file.beginGroup(kPorts);
    for (const QString &key : file.childKeys())
        entryOf(serialOfIniKey(key)).port = file.value(key).toInt();
    file.endGroup();
    file.beginGroup(kSources);
    for (const QString &key : file.childKeys())
        chosen_.insert(serialOfIniKey(key), file.value(key).toString());
    file.endGroup();
    file.beginGroup(kResume);
    // The keys are copied and the group closed first: remove() below takes the full "resume/..."
    // path, which an open group would prefix a second time.
    const QStringList resuming = file.childKeys();
    file.endGroup();
    for (const QString &key : resuming) {
        // A stream that ran when the program closed waits for its phone to come back.
        if (resume_ && entryOf(serialOfIniKey(key)).port > 0)
            entryOf(serialOfIniKey(key)).life.state = StreamState::DISCONNECTED;
        else
            file.remove(kResume + QLatin1Char('/') + key);
    }
}

// The port is kept for an idle stream too, so its next start can offer the same code. The resume
// key exists just while the stream is not idle; it is written as the stream changes and not at
// exit, so it is there even after the program was killed.
void PhoneStreams::save(const QString &key, const Entry &entry) const
{
    QDir().mkpath(appDataDir());
    QSettings file(filePath(), QSettings::IniFormat);
    const QString iniKey = iniKeyOf(key);
    if (entry.port > 0)
        file.setValue(kPorts + QLatin1Char('/') + iniKey, entry.port);
    if (entry.life.state != StreamState::IDLE)
        file.setValue(kResume + QLatin1Char('/') + iniKey, true);
    else
        file.remove(kResume + QLatin1Char('/') + iniKey);
}

VideoSource PhoneStreams::chosenSource(const QString &phone) const
{
    return VideoSource::fromKey(chosen_.value(phone));
}

void PhoneStreams::chooseSource(const QString &phone, const VideoSource &source)
{
    if (phone.isEmpty() || chosen_.value(phone) == source.key())
        return;
    chosen_.insert(phone, source.key());
    QDir().mkpath(appDataDir());
    QSettings file(filePath(), QSettings::IniFormat);
    file.setValue(kSources + QLatin1Char('/') + iniKeyOf(phone), source.key());
    emit changed();
}

void PhoneStreams::setResumeAutomatically(bool on)
{
    if (on == resume_)
        return;
    resume_ = on;
    {
        // The block ends the settings object, which writes its change out, before slots run and
        // before apply opens the same file again through save.
        QDir().mkpath(appDataDir());
        QSettings file(filePath(), QSettings::IniFormat);
        file.setValue(kResumeSetting, on);
    }
    emit resumeAutomaticallyChanged();
    if (on)
        return;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        apply(it.key(), it.value(), streamlife::resumeSwitchedOff(it.value().life));
}

void PhoneStreams::setPhoneSound(bool on)
{
    if (on == sound_)
        return;
    sound_ = on;
    QDir().mkpath(appDataDir());
    QSettings file(filePath(), QSettings::IniFormat);
    file.setValue(kSoundSetting, on);
    emit phoneSoundChanged();
}

int PhoneStreams::state(const QString &key) const
{
    const auto it = entries_.constFind(key);
    return it == entries_.constEnd() ? StreamState::IDLE : it->life.state;
}

QString PhoneStreams::code(const QString &key) const
{
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd() || it->life.state == StreamState::IDLE || it->port <= 0)
        return QString();
    return QStringLiteral("tcp://:%1").arg(it->port);
}

int PhoneStreams::note(const QString &key) const
{
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd() || !streamlife::isOn(it->life.state))
        return Problem::NO_PROBLEM;
    return it->life.note;
}

int PhoneStreams::listenPort(const QString &key) const
{
    const auto it = entries_.constFind(key);
    return it == entries_.constEnd() ? 0 : it->port;
}

QVector<StreamView> PhoneStreams::streamsOf(const QString &phone) const
{
    QVector<StreamView> views;
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (it->phone != phone || it->life.state == StreamState::IDLE)
            continue;
        const StreamView view{it->source, it.key(), it->life.state, code(it.key()), Problem::Kind(note(it.key()))};
        // The screen's key is the phone's serial, a camera's follows it: the screen comes first.
        if (it->source.isCamera())
            views.append(view);
        else
            views.prepend(view);
    }
    return views;
}

bool PhoneStreams::anyStream(const QString &phone) const
{
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (it->phone == phone && it->life.state != StreamState::IDLE)
            return true;
    }
    return false;
}

// An exact stream key wins, whatever the state of its stream. Otherwise the first stream over that
// connection that is not idle is taken in key order, where a phone's screen comes before its
// camera.
PhoneStreams::Entries::iterator PhoneStreams::find(const QString &serial)
{
    const auto it = entries_.find(serial);
    if (it != entries_.end())
        return it;
    for (auto e = entries_.begin(); e != entries_.end(); ++e) {
        if (e->adbSerial == serial && e->life.state != StreamState::IDLE)
            return e;
    }
    return entries_.end();
}

// An entry keeps the name of its last relay after that has ended, and a later relay can bear the
// same name, so only an entry with a live relay may take a signal.
PhoneStreams::Entries::iterator PhoneStreams::relayOf(const QString &relay)
{
    for (auto e = entries_.begin(); e != entries_.end(); ++e) {
        if (e->relay == relay && e->life.relayAlive)
            return e;
    }
    return entries_.end();
}

// The scid is drawn anew at each relay start, which keeps a late report of an earlier run off the
// present one. It stays in the entry afterwards, so cameraFailed can reach a stream that has
// already ended.
PhoneStreams::Entries::iterator PhoneStreams::serverOf(const QString &adbSerial, const QString &scid)
{
    for (auto e = entries_.begin(); e != entries_.end(); ++e) {
        if (e->adbSerial == adbSerial && e->scid == scid)
            return e;
    }
    return entries_.end();
}

void PhoneStreams::start(const QString &phone, const QString &adbSerial, const VideoSource &source)
{
    if (phone.isEmpty() || adbSerial.isEmpty())
        return;
    const QString key = source.streamKey(phone);
    if (source.isCamera()) {
        for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
            // One camera of a phone at a time: the phone opens one camera for its servers.
            if (it->phone == phone && it.key() != key && it->source.isCamera()
                && it->life.state != StreamState::IDLE) {
                // The refusal comes before entryOf, so it leaves no entry behind. The key told is
                // that of the refused camera, not of the running one.
                emit problem(adbSerial, Problem::ONE_CAMERA, key);
                return;
            }
        }
    }
    Entry &entry = entryOf(key);
    // A running stream keeps the connection its tunnel and server were set up on. A Start pressed
    // over Wi-Fi while it streams over USB would otherwise send the later teardown to the wrong
    // connection.
    if (entry.life.state == StreamState::IDLE || entry.life.state == StreamState::DISCONNECTED)
        entry.adbSerial = adbSerial;
    apply(key, entry, streamlife::start(entry.life));
}

void PhoneStreams::stop(const QString &serial)
{
    const auto it = find(serial);
    if (it != entries_.end())
        apply(it.key(), it.value(), streamlife::stop(it->life));
}

void PhoneStreams::listed(const QString &phone, const QString &adbSerial)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->phone != phone)
            continue;
        // The waiting stream moves to the connection its phone came back on. This has to precede
        // apply, which names the relay and launches the server by this serial.
        if (it->life.state == StreamState::DISCONNECTED)
            it->adbSerial = adbSerial;
        apply(it.key(), *it, streamlife::listed(it->life, resume_));
    }
}

void PhoneStreams::connectionsListed(const QStringList &adbSerials)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // A stream loaded from the file has no connection until its phone is listed or started, so
        // it has none to lose.
        if (!it->adbSerial.isEmpty() && !adbSerials.contains(it->adbSerial))
            apply(it.key(), it.value(), streamlife::gone(it->life, resume_));
    }
}

void PhoneStreams::refreshDone(const QString &adbSerial)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->adbSerial == adbSerial && it->life.refreshing)
            apply(it.key(), it.value(), streamlife::refreshDone(it->life));
    }
}

void PhoneStreams::serverExited(const QString &adbSerial, const QString &scid)
{
    const auto it = serverOf(adbSerial, scid);
    if (it != entries_.end())
        apply(it.key(), it.value(), streamlife::serverExited(it->life, resume_));
}

void PhoneStreams::tunnelFailed(const QString &adbSerial, const QString &scid)
{
    const auto it = serverOf(adbSerial, scid);
    if (it != entries_.end())
        apply(it.key(), it.value(), streamlife::stop(it->life));
}

void PhoneStreams::serverFailed(const QString &adbSerial, const QString &scid, Problem::Kind why)
{
    const auto it = serverOf(adbSerial, scid);
    if (it != entries_.end())
        apply(it.key(), it.value(), streamlife::serverFailed(it->life, why, resume_));
}

CameraFailure::Kind PhoneStreams::cameraFailure(const QString &adbSerial, const QString &scid,
                                                const QString &output) const
{
    // serverOf gives an iterator that can change the table, so this const method searches by
    // itself, under the same rule.
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (it->adbSerial == adbSerial && it->scid == scid)
            return it->source.isCamera() ? CameraFailure::read(output, it->codecHeader) : CameraFailure::NONE;
    }
    return CameraFailure::NONE;
}

void PhoneStreams::cameraFailed(const QString &adbSerial, const QString &scid, Problem::Kind why)
{
    const auto it = serverOf(adbSerial, scid);
    if (it == entries_.end() || !it->source.isCamera())
        return;
    streamlife::Steps steps = streamlife::serverFailed(it->life, why, false);
    // The server's own words name the failure better than the relay's guess that ended it.
    steps.problem = why;
    apply(it.key(), it.value(), steps);
}

void PhoneStreams::setSdk(const QString &phone, int sdk)
{
    if (!phone.isEmpty())
        sdks_.insert(phone, sdk);
}

void PhoneStreams::serverSaid(const QString &adbSerial, const QString &scid, const QString &output)
{
    const auto it = serverOf(adbSerial, scid);
    if (it == entries_.end() || !it->life.relayAlive)
        return;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const Problem::Kind why = serversound::refusal(line);
        // The output repeats its earlier lines: after "A, B" comes "A, B, C", and only C can be
        // new. The set is emptied in startRelay, so the next run tells the same refusal again.
        if (why == Problem::NO_PROBLEM || it->soundLines.contains(line))
            continue;
        it->soundLines.insert(line);
        qInfo().noquote() << it->relay << "the capture server turned the phone's sound off:" << line.trimmed();
        apply(it.key(), it.value(), streamlife::serverSaid(it->life, why));
    }
}

void PhoneStreams::onRelayState(const QString &relay, int code)
{
    const auto it = relayOf(relay);
    if (it == entries_.end())
        return;
    // A header reported while the relay is being stopped does not count. The flag stays until the
    // next start, so cameraFailure can still read it once the stream has ended.
    if (code == FLVServer::DeviceHeaderRead && !it->life.relayStopping)
        it->codecHeader = true;
    apply(it.key(), it.value(), streamlife::relayReport(it->life, code, resume_));
}

void PhoneStreams::onRelayFinished(const QString &relay)
{
    const auto it = relayOf(relay);
    if (it != entries_.end())
        apply(it.key(), it.value(), streamlife::relayFinished(it->life));
}

bool PhoneStreams::portTaken(const QString &key, int port) const
{
    // The stream's own entry is skipped, so that a restart can take its remembered port again.
    // Idle streams count too: a 57012 remembered by an idle camera is refused to the screen.
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (it.key() == key)
            continue;
        // Another stream's code stays its own, and a running relay holds its tunnel port too.
        if (it->port == port || (it->life.relayAlive && it->devicePort == port))
            return true;
    }
    return false;
}

bool PhoneStreams::startRelay(const QString &key, Entry &entry, Problem::Kind &problem)
{
    const auto taken = [this, &key](int port) { return portTaken(key, port); };
    // Drawn ports lie from 57001 to 57201 (57000 plus 1 to 201). When 0 comes back the entry is
    // still untouched, so its remembered port is not lost.
    const int listen = streamlife::chooseListenPort(entry.port, portFree_, taken,
                                                    [this] { return kListenPortBase + drawOffset_(); });
    if (listen == 0) {
        problem = Problem::NO_PORT;
        return false;
    }
    // The tunnel port prefers the offset of the listen port: 57012 gives 55012. Drawn ones lie
    // from 55001 to 55201, and the listen port is excluded because a remembered one may lie in
    // that range.
    const int device = streamlife::chooseListenPort(
        kDevicePortBase + (listen - kListenPortBase), portFree_,
        [taken, listen](int port) { return port == listen || taken(port); },
        [this] { return kDevicePortBase + drawOffset_(); });
    if (device == 0) {
        problem = Problem::NO_PORT;
        return false;
    }
    // Compared before entry.port is overwritten. CODE_CHANGED goes with a true result: the relay
    // starts and the user is told of the new code. A first start has port 0 and tells nothing.
    if (entry.port > 0 && listen != entry.port) {
        qInfo().noquote() << key << "listen port" << entry.port << "is taken, the new code uses" << listen;
        problem = Problem::CODE_CHANGED;
    }
    entry.port = listen;
    entry.devicePort = device;
    // A number from 2 to 20002 as eight hex digits padded with zeros: 20002 gives "00004e22".
    entry.scid = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(2, 20003), 8, 16, QLatin1Char('0'));
    entry.life.relayAlive = true;
    entry.life.relayStopping = false;
    const int sdk = sdks_.value(entry.phone);
    entry.sound = serversound::arguments(serversound::source(sound_, sdk, entry.source.isCamera()));
    entry.life.note = serversound::startNote(sound_, sdk);
    entry.soundLines.clear();
    entry.codecHeader = false;
    entry.relay = entry.source.isCamera() ? entry.adbSerial + QLatin1Char('#') + entry.source.key() : entry.adbSerial;
    // relayAlive and the relay's name are set by now, so a signal sent from within this call would
    // find its entry through relayOf. The last argument and the server's options both come from
    // entry.sound, so the two sides agree on whether sound is sent.
    relays_.flvServerStart(entry.relay, listen, device, !entry.sound.isEmpty());
    return true;
}

void PhoneStreams::apply(const QString &key, Entry &entry, const streamlife::Steps &steps)
{
    // Copies: a slot connected to a signal below may change the table.
    const QString adbSerial = entry.adbSerial;
    const QString phone = entry.phone;
    const VideoSource source = entry.source;
    Problem::Kind told = steps.problem;
    bool rowChanged = steps.changed;
    if (steps.stopRelay)
        relays_.flvServerStop(entry.relay);
    // Has to precede startRelay, which overwrites devicePort and scid: a restart must take down
    // the old tunnel, not the new one.
    if (steps.teardown)
        emit teardown(adbSerial, entry.devicePort, entry.scid);
    bool launchNow = false;
    if (steps.startRelay) {
        // startRelay may replace the problem in told with NO_PORT or CODE_CHANGED. If it fails,
        // the stream goes back to idle, and that has to be saved and shown even when the steps
        // named no change.
        launchNow = startRelay(key, entry, told);
        if (!launchNow) {
            entry.life.state = StreamState::IDLE;
            rowChanged = true;
        }
    }
    // Read only now, since startRelay has just set the values launch needs, and before a slot
    // connected to changed() can alter the entry.
    const int devicePort = entry.devicePort;
    const QString scid = entry.scid;
    const QStringList sound = entry.sound;
    if (rowChanged || launchNow)
        save(key, entry);
    if (rowChanged)
        emit changed();
    if (launchNow)
        emit launch(phone, adbSerial, devicePort, scid, sound, source);
    if (told != Problem::NO_PROBLEM)
        emit problem(adbSerial, told, key);
}

void registerStreamState()
{
    // The last string is the error QML gives when it tries to create the type.
    qmlRegisterUncreatableMetaObject(StreamState::staticMetaObject, "StreamState", 1, 0, "StreamState",
                                     QStringLiteral("StreamState only names the states of a phone's stream"));
}
