#include "obs/obslink.h"

#include "config/appsettings.h"
#include "obs/obsadder.h"
#include "obs/obsinput.h"

#include <QDebug>

namespace {
const QString HostKey = QStringLiteral("obsHost");
const QString PortKey = QStringLiteral("obsPort");
const QString DefaultHost = QStringLiteral("127.0.0.1");

} // namespace

ObsLink::ObsLink(QObject *parent) : QObject(parent)
{
    const AppSettings store(nullptr, QStringLiteral("Orvale"));
    host_ = store.readString(HostKey, DefaultHost);
    port_ = store.readInt(PortKey, DefaultPort);
    connect(&password_, &ObsPassword::changed, this, [this] {
        applyServer();
        emit passwordChanged();
    });
    applyServer();
    password_.load();
}

void ObsLink::applyServer()
{
    client_.setServer(host_, quint16(port_), password_.password());
}

void ObsLink::saveServer(const QString &host, int port, const QString &password, bool keepPassword)
{
    const QString h = host.trimmed().isEmpty() ? DefaultHost : host.trimmed();
    const int p = port > 0 && port < 65536 ? port : DefaultPort;
    AppSettings store(nullptr, QStringLiteral("Orvale"));
    store.writeString(HostKey, h);
    store.writeInt(PortKey, p);
    if (h != host_ || p != port_) {
        host_ = h;
        port_ = p;
        applyServer();
        emit serverChanged();
    }
    if (!(keepPassword && password.isEmpty()) && password != password_.password())
        password_.save(password);
}

void ObsLink::testConnection(const QString &host, int port, const QString &password)
{
    tester_ = std::make_unique<ObsClient>();
    tester_->setServer(host.trimmed().isEmpty() ? DefaultHost : host.trimmed(), quint16(port),
                       password.isEmpty() ? password_.password() : password);
    ObsClient *tester = tester_.get();
    tester->request(QStringLiteral("GetVersion"), {}, [this, tester](const ObsReply &reply) {
        const QString detail = reply.outcome == ObsOutcome::OK
                ? reply.data.value(QStringLiteral("obsVersion")).toString() : reply.detail;
        qInfo().noquote() << "OBS connection test:" << reply.outcome << detail;
        emit connectionTested(reply.outcome, detail);
        // Not from inside its own callback.
        QMetaObject::invokeMethod(this, [this, tester] {
            if (tester_.get() == tester)
                tester_.reset();
        }, Qt::QueuedConnection);
    });
}

void ObsLink::addToObs(const QString &serial, const QString &code, const QString &modelName)
{
    if (adding_.contains(serial))
        return;
    setAdding(serial, true);
    QStringList otherPhones;
    for (auto it = names_.cbegin(); it != names_.cend(); ++it) {
        if (it.key() != serial)
            otherPhones.append(it.value());
    }
    const QString name = ObsInput::name(modelName.isEmpty() ? serial : modelName, serial, otherPhones);
    names_.insert(serial, name);
    qInfo().noquote() << "Add to OBS:" << serial << name << code;
    auto *adder = new ObsAdder(&client_, name, ObsInput::settings(code), this);
    connect(adder, &ObsAdder::finished, this, [this, serial, code](ObsOutcome::Outcome outcome, const QString &detail) {
        qInfo().noquote() << "Add to OBS:" << serial << outcome << detail;
        setAdding(serial, false);
        if (outcome == ObsOutcome::OK) {
            inputs_.insert(serial, code);
            emit inputsChanged();
        }
        emit addedToObs(serial, outcome, detail);
    });
    adder->start();
}

void ObsLink::setAdding(const QString &serial, bool on)
{
    if (on)
        adding_.append(serial);
    else
        adding_.removeAll(serial);
    emit addingChanged();
}
