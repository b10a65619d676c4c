/*
 * Joins the stored address, the keyring password and the names of the streams' inputs to one
 * shared ObsClient. Changes of address or password reach that client through applyServer(). An
 * addition marks its stream as under way, finds or chooses the input's name and leaves the scene
 * work to an ObsAdder, whose result clears the mark and updates the properties. Connection tests
 * run on a separate client that is thrown away afterwards.
 */
#include "obs/obslink.h"

#include "config/appsettings.h"
#include "obs/obsadder.h"
#include "obs/obsinput.h"
#include "config/appdata.h"
#include "config/inilookup.h"

#include <QDebug>
#include <QDir>
#include <QSettings>

namespace {
const QString HostKey = QStringLiteral("obsHost");
const QString PortKey = QStringLiteral("obsPort");
const QString DefaultHost = QStringLiteral("127.0.0.1");
// Which input in the broadcaster belongs to which stream, by the stream's key.
const QString InputsFile = QStringLiteral("obs-inputs.ini");
const QString InputsGroup = QStringLiteral("inputs");

QString inputsPath() { return appDataDir() + QLatin1Char('/') + InputsFile; }

} // namespace

ObsLink::ObsLink(QObject *parent) : QObject(parent)
{
    const AppSettings store(nullptr, QStringLiteral("Orvale"));
    host_ = store.readString(HostKey, DefaultHost);
    port_ = store.readInt(PortKey, DefaultPort);
    // Connected before load(), whose answer comes later: until then the client has the address
    // with an empty password, and this handler passes on the real one.
    connect(&password_, &ObsPassword::changed, this, [this] {
        applyServer();
        emit passwordChanged();
    });
    applyServer();
    password_.load();
    QSettings file(inputsPath(), QSettings::IniFormat);
    file.beginGroup(InputsGroup);
    // Keys are stored in the form iniKeyOf() gives them in addToObs(), so they are turned back
    // here to match the stream keys used in memory.
    for (const QString &key : file.childKeys())
        names_.insert(serialOfIniKey(key), file.value(key).toString());
}

void ObsLink::applyServer()
{
    client_.setServer(host_, quint16(port_), password_.password());
}

void ObsLink::saveServer(const QString &host, int port, const QString &password, bool keepPassword)
{
    const QString h = host.trimmed().isEmpty() ? DefaultHost : host.trimmed();
    // Ports outside 1 to 65535 fall back to the default, so 0 or 70000 becomes 4455.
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
    // An empty password without `keepPassword` is a real change: it removes the stored one.
    if (!(keepPassword && password.isEmpty()) && password != password_.password()) {
        password_.save(password);
        // In use at once, not only once the keyring has answered (which may take long).
        applyServer();
    }
}

void ObsLink::testConnection(const QString &host, int port, const QString &password)
{
    // A new test destroys the client of one still running, whose callback is then never called, so
    // only the latest test reports.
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
            // A new test may have started before this queued call runs; the comparison keeps its
            // client alive. The old pointer is only compared, not used.
            if (tester_.get() == tester)
                tester_.reset();
        }, Qt::QueuedConnection);
    });
}

void ObsLink::addToObs(const QString &serial, const QString &code, const QString &modelName, VideoSource source)
{
    const QString key = source.streamKey(serial);
    // The check is per stream, so a phone's screen and its camera can be added at the same time,
    // but one stream cannot be added twice at once.
    if (serial.isEmpty() || adding_.contains(key))
        return;
    setAdding(key, true);
    // A stored name wins even if the model name has changed since. For two phones of model X, the
    // first screen gets "Tavimo – X" and the second, with serial S2, "Tavimo – X (S2)".
    QString name = names_.value(key);
    if (name.isEmpty()) {
        // A name no other stream's input has, kept for good: after a restart each stream finds
        // its own input again whichever is added first.
        name = ObsInput::name(modelName.isEmpty() ? serial : modelName, source, serial, names_.values());
        names_.insert(key, name);
        QDir().mkpath(appDataDir());
        QSettings file(inputsPath(), QSettings::IniFormat);
        // Written before the addition starts, so the name stays the same for the next try even if
        // this one fails.
        file.setValue(InputsGroup + QLatin1Char('/') + iniKeyOf(key), name);
    }
    qInfo().noquote() << "Add to OBS:" << key << name << code;
    auto *adder = new ObsAdder(&client_, name, ObsInput::settings(code), this);
    connect(adder, &ObsAdder::finished, this, [this, key, code](ObsOutcome::Outcome outcome, const QString &detail) {
        qInfo().noquote() << "Add to OBS:" << key << outcome << detail;
        // The mark goes first, so a slot on the signals below may add the stream again. After a
        // failure `inputs_` keeps the code of an earlier success.
        setAdding(key, false);
        if (outcome == ObsOutcome::OK) {
            inputs_.insert(key, code);
            emit inputsChanged();
        }
        emit addedToObs(key, outcome, detail);
    });
    adder->start();
}

void ObsLink::setAdding(const QString &key, bool on)
{
    if (on)
        adding_.append(key);
    else
        adding_.removeAll(key);
    emit addingChanged();
}
