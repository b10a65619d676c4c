/*
 * Holds the password in memory as the value in use and copies changes to the system keyring
 * through asynchronous jobs. A save takes effect in memory at once, while a load fills it in only
 * when the keyring answers. Each job ends in finish(), which updates the keyring's state and then
 * tells listeners.
 */
#include "obs/obspassword.h"

#include <qt5keychain/keychain.h>

#include <QDebug>

namespace {
const QString Service = QStringLiteral("Tavimo");
const QString Key = QStringLiteral("obs-websocket");

// An entry that is missing still means the keyring answered.
bool answered(QKeychain::Error error)
{
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
} // namespace

ObsPassword::ObsPassword(QObject *parent) : QObject(parent)
{
}

void ObsPassword::load()
{
    auto *job = new QKeychain::ReadPasswordJob(Service, this);
    job->setKey(Key);
    // Never a plain-text copy in a settings file when the keyring is missing.
    job->setInsecureFallback(false);
    ++jobs_;
    // If a save comes while this read is under way, `saves_` goes from 0 to 1, no longer equals
    // the 0 kept here, and the old password read is dropped.
    const int savesBefore = saves_;
    connect(job, &QKeychain::Job::finished, this, [this, job, savesBefore] {
        if (job->error() == QKeychain::NoError && saves_ == savesBefore)
            password_ = job->textData();
        else if (!answered(job->error()))
            qWarning().noquote() << "ObsPassword: no keyring:" << job->errorString();
        finish(answered(job->error()));
    });
    job->start();
}

void ObsPassword::save(const QString &password)
{
    password_ = password;
    ++saves_;
    // No job is started once the keyring is known to be missing, so `changed` must be emitted here
    // instead of in finish().
    if (keyring_ == Keyring::Missing) {
        emit changed();
        return;
    }
    QKeychain::Job *job = nullptr;
    if (password.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(Service, this);
    } else {
        auto *write = new QKeychain::WritePasswordJob(Service, this);
        write->setTextData(password);
        job = write;
    }
    job->setKey(Key);
    job->setInsecureFallback(false);
    ++jobs_;
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (!answered(job->error()))
            qWarning().noquote() << "ObsPassword: the keyring did not store the password:" << job->errorString();
        finish(answered(job->error()));
    });
    job->start();
}

void ObsPassword::finish(bool keyringAnswered)
{
    --jobs_;
    // Any error other than a missing entry counts as Missing, and the last job to finish decides.
    keyring_ = keyringAnswered ? Keyring::Available : Keyring::Missing;
    emit changed();
}
