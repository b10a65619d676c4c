/*
 * Carries out the phone's side of a stream as adb requests and turns their results into signals.
 * Each push and tunnel is remembered by its ticket, so onFinished can tie a late result to the
 * right checksum or scid. The stages are kept by connection serial. A pool slot is taken by launch
 * and given back only when its server's own result arrives, so teardown alone does not free it at
 * once.
 */
#include "devices/serverlauncher.h"

#include "devices/adbreply.h"

#include <QDebug>

ServerLauncher::ServerLauncher(AdbRunner &adb, QObject *parent) : QObject(parent), adb_(adb)
{
    connect(&adb_, &AdbRunner::finished, this, &ServerLauncher::onFinished);
    // Output is passed on only while the ticket still has a slot, which supplies the serial and
    // scid that the runner's signal lacks.
    connect(&adb_, &AdbRunner::serverOutput, this, [this](int ticket, const QString &text) {
        for (const Slot &slot : qAsConst(pool_)) {
            if (slot.ticket == ticket)
                emit serverSaid(slot.serial, slot.scid, text);
        }
    });
}

void ServerLauncher::stage(const QString &serial, const QString &localPath, const QByteArray &checksum)
{
    // Set before the push is queued, replacing any earlier stage. If an older push with another
    // checksum ends later, copyEnded sees the difference and leaves this entry Pending.
    stages_[serial] = staging::Stage{staging::Status::Pending, checksum};
    const int ticket = adb_.queue(AdbRunner::Push, serial, {localPath, QLatin1String(kStagingPath)});
    pushes_.insert(ticket, Push{serial, checksum});
    // Queued right behind the push without waiting for its result, so it is requested even if that
    // push fails.
    adb_.queue(AdbRunner::Copy, serial, {QLatin1String(kStagingPath), QLatin1String(kRunPath)});
}

// The pointer leads into the hash, so use it at once: a later stage or forget may invalidate it.
const staging::Stage *ServerLauncher::stageOf(const QString &serial) const
{
    const auto it = stages_.constFind(serial);
    return it == stages_.constEnd() ? nullptr : &it.value();
}

// A push still under way keeps its entry in pushes_; when it ends it finds no stage here and does
// not create one.
void ServerLauncher::forget(const QString &serial) { stages_.remove(serial); }

bool ServerLauncher::poolFree() const { return pool_.size() < kPoolSize; }

bool ServerLauncher::launch(const QString &serial, int devicePort, const AdbRunner::ServerRun &run)
{
    qInfo().noquote() << "Step 1: push scrcpy to device";
    qInfo().noquote() << "Step 2: adb forword";
    qInfo().noquote() << "Step 3: exec scrcpy on device";
    qInfo().noquote() << "Step 4: connect scrcpy";
    if (!poolFree()) {
        qInfo().noquote() << "Do run server on device" << serial << "Fail";
        return false;
    }
    // The scid is part of the socket name, so 0a1b2c3d gives scrcpy_0a1b2c3d and streams with
    // different scids have separate tunnels. The server is started below without waiting for this
    // result; a failure comes later as forwardFailed.
    forwards_.insert(adb_.queue(AdbRunner::Forward, serial, {QString::number(devicePort), QStringLiteral("scrcpy_") + run.scid}),
                     run.scid);
    qInfo().noquote() << "Do run server on device" << serial << "OK";
    AdbRunner::ServerRun server = run;
    // Whatever path the caller set is replaced by the run copy's.
    server.path = QLatin1String(kRunPath);
    pool_.append(Slot{adb_.startServer(serial, server), serial, run.scid});
    return true;
}

void ServerLauncher::teardown(const QString &serial, int devicePort, const QString &scid)
{
    adb_.queue(AdbRunner::ForwardRemove, serial, {QString::number(devicePort)});
    for (const Slot &slot : qAsConst(pool_)) {
        if (slot.serial == serial && slot.scid == scid)
            adb_.endServer(slot.ticket);
    }
    // The server may have rewritten nothing, but a fresh copy is what the next start loads.
    adb_.queue(AdbRunner::Copy, serial, {QLatin1String(kStagingPath), QLatin1String(kRunPath)});
}

void ServerLauncher::onFinished(int ticket, AdbRunner::Task task, const QString &serial, const QString &output,
                                const QString &errorOutput)
{
    switch (task) {
    case AdbRunner::Push: {
        const Push push = pushes_.take(ticket);
        const bool ok = adbreply::isPushReport(output);
        const auto it = stages_.find(push.serial);
        if (it != stages_.end())
            *it = staging::copyEnded(*it, push.checksum, ok);
        if (!ok)
            emit copyFailed(serial, adbreply::firstLine(errorOutput, output));
        break;
    }
    case AdbRunner::Copy:
        emit refreshDone(serial);
        break;
    case AdbRunner::Forward: {
        const QString scid = forwards_.take(ticket);
        // Success is judged by the error text alone, in any letter case.
        if (errorOutput.contains(QLatin1String("error"), Qt::CaseInsensitive))
            emit forwardFailed(serial, scid, adbreply::firstLine(errorOutput, output));
        break;
    }
    case AdbRunner::Server:
        for (int i = 0; i < pool_.size(); ++i) {
            if (pool_[i].ticket != ticket)
                continue;
            // The slot leaves the pool before the signal, so a handler of serverExited already
            // finds the place free: with four running, the size is 3 by then.
            const Slot slot = pool_.takeAt(i);
            emit serverExited(slot.serial, slot.scid, errorOutput, output);
            break;
        }
        break;
    default:
        break;
    }
}
