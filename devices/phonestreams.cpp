#include "devices/phonestreams.h"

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
const QString kResumeSetting = QStringLiteral("settings/resumeAutomatically");
const QString kSoundSetting = QStringLiteral("settings/phoneSound");

QString filePath() { return appDataDir() + QLatin1Char('/') + kFileName; }

} // namespace

PhoneStreams::PhoneStreams(FlvUtils &relays, QObject *parent)
    : QObject(parent),
      relays_(relays),
      portFree_(localPortFree),
      drawOffset_([] { return QRandomGenerator::global()->bounded(1, 202); })
{
    connect(&relays_, &FlvUtils::flvServerState, this, &PhoneStreams::onRelayState);
    connect(&relays_, &FlvUtils::flvServerFinished, this, &PhoneStreams::onRelayFinished);
    load();
}

void PhoneStreams::load()
{
    QSettings file(filePath(), QSettings::IniFormat);
    resume_ = file.value(kResumeSetting, true).toBool();
    // On: the timed stream costs the broadcaster's picture under 50 ms (see the README).
    sound_ = file.value(kSoundSetting, true).toBool();
    file.beginGroup(kPorts);
    for (const QString &key : file.childKeys())
        entries_[serialOfIniKey(key)].port = file.value(key).toInt();
    file.endGroup();
    file.beginGroup(kResume);
    const QStringList resuming = file.childKeys();
    file.endGroup();
    for (const QString &key : resuming) {
        // A phone that streamed when the program closed waits for its phone to come back.
        if (resume_ && entries_[serialOfIniKey(key)].port > 0)
            entries_[serialOfIniKey(key)].life.state = StreamState::DISCONNECTED;
        else
            file.remove(kResume + QLatin1Char('/') + key);
    }
}

void PhoneStreams::save(const QString &phone, const Entry &entry) const
{
    QDir().mkpath(appDataDir());
    QSettings file(filePath(), QSettings::IniFormat);
    const QString key = iniKeyOf(phone);
    if (entry.port > 0)
        file.setValue(kPorts + QLatin1Char('/') + key, entry.port);
    if (entry.life.state != StreamState::IDLE)
        file.setValue(kResume + QLatin1Char('/') + key, true);
    else
        file.remove(kResume + QLatin1Char('/') + key);
}

void PhoneStreams::setResumeAutomatically(bool on)
{
    if (on == resume_)
        return;
    resume_ = on;
    {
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

int PhoneStreams::state(const QString &phone) const
{
    const auto it = entries_.constFind(phone);
    return it == entries_.constEnd() ? StreamState::IDLE : it->life.state;
}

QString PhoneStreams::code(const QString &phone) const
{
    const auto it = entries_.constFind(phone);
    if (it == entries_.constEnd() || it->life.state == StreamState::IDLE || it->port <= 0)
        return QString();
    return QStringLiteral("tcp://:%1").arg(it->port);
}

int PhoneStreams::note(const QString &phone) const
{
    const auto it = entries_.constFind(phone);
    if (it == entries_.constEnd() || !streamlife::isOn(it->life.state))
        return Problem::NO_PROBLEM;
    return it->life.note;
}

int PhoneStreams::listenPort(const QString &phone) const
{
    const auto it = entries_.constFind(phone);
    return it == entries_.constEnd() ? 0 : it->port;
}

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

PhoneStreams::Entries::iterator PhoneStreams::relayOf(const QString &adbSerial)
{
    for (auto e = entries_.begin(); e != entries_.end(); ++e) {
        if (e->adbSerial == adbSerial && e->life.relayAlive)
            return e;
    }
    return entries_.end();
}

void PhoneStreams::start(const QString &phone, const QString &adbSerial)
{
    if (phone.isEmpty() || adbSerial.isEmpty())
        return;
    Entry &entry = entries_[phone];
    if (entry.life.state == StreamState::IDLE || entry.life.state == StreamState::DISCONNECTED)
        entry.adbSerial = adbSerial;
    apply(phone, entry, streamlife::start(entry.life));
}

void PhoneStreams::stop(const QString &serial)
{
    const auto it = find(serial);
    if (it != entries_.end())
        apply(it.key(), it.value(), streamlife::stop(it->life));
}

void PhoneStreams::listed(const QString &phone, const QString &adbSerial)
{
    const auto it = entries_.find(phone);
    if (it == entries_.end())
        return;
    if (it->life.state == StreamState::DISCONNECTED)
        it->adbSerial = adbSerial;
    apply(phone, *it, streamlife::listed(it->life, resume_));
}

void PhoneStreams::connectionsListed(const QStringList &adbSerials)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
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
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->adbSerial == adbSerial && it->scid == scid)
            apply(it.key(), it.value(), streamlife::serverExited(it->life, resume_));
    }
}

void PhoneStreams::serverFailed(const QString &adbSerial, const QString &scid, Problem::Kind why)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->adbSerial == adbSerial && it->scid == scid)
            apply(it.key(), it.value(), streamlife::serverFailed(it->life, why, resume_));
    }
}

void PhoneStreams::setSdk(const QString &phone, int sdk)
{
    if (!phone.isEmpty())
        entries_[phone].sdk = sdk;
}

void PhoneStreams::serverSaid(const QString &adbSerial, const QString &scid, const QString &output)
{
    const auto it = relayOf(adbSerial);
    if (it == entries_.end() || it->scid != scid)
        return;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const Problem::Kind why = serversound::refusal(line);
        if (why == Problem::NO_PROBLEM || it->soundLines.contains(line))
            continue;
        it->soundLines.insert(line);
        qInfo().noquote() << adbSerial << "the capture server turned the phone's sound off:" << line.trimmed();
        apply(it.key(), it.value(), streamlife::serverSaid(it->life, why));
    }
}

void PhoneStreams::onRelayState(const QString &adbSerial, int code)
{
    const auto it = relayOf(adbSerial);
    if (it != entries_.end())
        apply(it.key(), it.value(), streamlife::relayReport(it->life, code, resume_));
}

void PhoneStreams::onRelayFinished(const QString &adbSerial)
{
    const auto it = relayOf(adbSerial);
    if (it != entries_.end())
        apply(it.key(), it.value(), streamlife::relayFinished(it->life));
}

bool PhoneStreams::portTaken(const QString &phone, int port) const
{
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (it.key() == phone)
            continue;
        // Another phone's code stays its own, and a running relay holds its tunnel port too.
        if (it->port == port || (it->life.relayAlive && it->devicePort == port))
            return true;
    }
    return false;
}

bool PhoneStreams::startRelay(const QString &phone, Entry &entry, Problem::Kind &problem)
{
    const auto taken = [this, &phone](int port) { return portTaken(phone, port); };
    const int listen = streamlife::chooseListenPort(entry.port, portFree_, taken,
                                                    [this] { return kListenPortBase + drawOffset_(); });
    if (listen == 0) {
        problem = Problem::NO_PORT;
        return false;
    }
    const int device = streamlife::chooseListenPort(
        kDevicePortBase + (listen - kListenPortBase), portFree_,
        [taken, listen](int port) { return port == listen || taken(port); },
        [this] { return kDevicePortBase + drawOffset_(); });
    if (device == 0) {
        problem = Problem::NO_PORT;
        return false;
    }
    if (entry.port > 0 && listen != entry.port) {
        qInfo().noquote() << phone << "listen port" << entry.port << "is taken, the new code uses" << listen;
        problem = Problem::CODE_CHANGED;
    }
    entry.port = listen;
    entry.devicePort = device;
    entry.scid = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(2, 20003), 8, 16, QLatin1Char('0'));
    entry.life.relayAlive = true;
    entry.life.relayStopping = false;
    entry.sound = serversound::arguments(serversound::source(sound_, entry.sdk));
    entry.life.note = serversound::startNote(sound_, entry.sdk);
    entry.soundLines.clear();
    relays_.flvServerStart(entry.adbSerial, listen, device, !entry.sound.isEmpty());
    return true;
}

void PhoneStreams::apply(const QString &phone, Entry &entry, const streamlife::Steps &steps)
{
    // Copies: a slot connected to a signal below may change the table.
    const QString adbSerial = entry.adbSerial;
    Problem::Kind told = steps.problem;
    bool rowChanged = steps.changed;
    if (steps.stopRelay)
        relays_.flvServerStop(adbSerial);
    if (steps.teardown)
        emit teardown(adbSerial, entry.devicePort, entry.scid);
    bool launchNow = false;
    if (steps.startRelay) {
        launchNow = startRelay(phone, entry, told);
        if (!launchNow) {
            entry.life.state = StreamState::IDLE;
            rowChanged = true;
        }
    }
    const int devicePort = entry.devicePort;
    const QString scid = entry.scid;
    const QStringList sound = entry.sound;
    if (rowChanged || launchNow)
        save(phone, entry);
    if (rowChanged)
        emit changed();
    if (launchNow)
        emit launch(phone, adbSerial, devicePort, scid, sound);
    if (told != Problem::NO_PROBLEM)
        emit problem(adbSerial, told);
}

void registerStreamState()
{
    qmlRegisterUncreatableMetaObject(StreamState::staticMetaObject, "StreamState", 1, 0, "StreamState",
                                     QStringLiteral("StreamState only names the states of a phone's stream"));
}
