#pragma once
// The front end's way to the broadcaster (published as `obsLink`): the server's address and
// password, "Test connection", and "Add to OBS" for a phone's stream. Results leave through
// signals with an ObsOutcome; which streams are in the broadcaster, with which code, and which
// are being added, are properties the rows bind to, by the stream's key
// (VideoSource::streamKey: the phone's serial for its screen). Each stream has an input of its
// own, whose name is chosen once and kept in the user's data, so no stream ever takes over
// another's.
// Main thread; owns its client, the password store and the additions under way.
#include "adb/videosource.h"
#include "obs/obsclient.h"
#include "obs/obsoutcome.h"
#include "obs/obspassword.h"

#include <QStringList>
#include <QVariantMap>

class ObsLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString host READ host NOTIFY serverChanged)
    Q_PROPERTY(int port READ port NOTIFY serverChanged)
    // A password is known (from the keyring, or typed in this session).
    Q_PROPERTY(bool hasPassword READ hasPassword NOTIFY passwordChanged)
    // False once the keyring has failed to answer: the password then lasts one session.
    Q_PROPERTY(bool keyringMissing READ keyringMissing NOTIFY passwordChanged)
    // Per stream key, the Tavimo code its input in the broadcaster plays.
    Q_PROPERTY(QVariantMap inputs READ inputs NOTIFY inputsChanged)
    // Stream keys whose addition is under way.
    Q_PROPERTY(QStringList adding READ adding NOTIFY addingChanged)

public:
    static constexpr int DefaultPort = 4455;

    explicit ObsLink(QObject *parent = nullptr);

    QString host() const { return host_; }
    int port() const { return port_; }
    bool hasPassword() const { return !password_.password().isEmpty(); }
    bool keyringMissing() const { return password_.keyring() == ObsPassword::Keyring::Missing; }
    QVariantMap inputs() const { return inputs_; }
    QStringList adding() const { return adding_; }

    // Keeps the address in the settings store and the password in the keyring. An empty
    // password with `keepPassword` leaves the stored one alone.
    Q_INVOKABLE void saveServer(const QString &host, int port, const QString &password, bool keepPassword);
    // Connects with these values (an empty password: the stored one) and reports the
    // broadcaster's version through connectionTested.
    Q_INVOKABLE void testConnection(const QString &host, int port, const QString &password);
    // Puts the phone's stream of `source` (its Tavimo code) into the broadcaster's current
    // scene, in that stream's own input, kept under source.streamKey(serial); `serial` is the
    // phone's own serial.
    Q_INVOKABLE void addToObs(const QString &serial, const QString &code, const QString &modelName,
                              VideoSource source = VideoSource::screen());

signals:
    void serverChanged();
    void passwordChanged();
    void inputsChanged();
    void addingChanged();
    // On OK, detail is the broadcaster's version ("29.0.2").
    void connectionTested(ObsOutcome::Outcome outcome, const QString &detail);
    void addedToObs(const QString &key, ObsOutcome::Outcome outcome, const QString &detail);

private:
    void applyServer();
    void setAdding(const QString &key, bool on);

    ObsPassword password_;
    ObsClient client_;
    // The connection of a test in progress: its own, so it never disturbs the one in use.
    std::unique_ptr<ObsClient> tester_;
    QString host_;
    int port_ = DefaultPort;
    QVariantMap inputs_;
    // Per stream key, the name of its input; kept in "obs-inputs.ini" in the application data
    // folder.
    QHash<QString, QString> names_;
    QStringList adding_;
};
