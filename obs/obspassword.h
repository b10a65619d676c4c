#pragma once
// The broadcaster's password, kept in the system keyring (QtKeychain: the Secret Service on
// Linux, the Credential Manager on Windows), never in a settings file or the log. Where no
// keyring answers, the password lives in memory only, until the program ends.
// Main thread; owns the keyring jobs it starts.
#include <QObject>
#include <QString>

class ObsPassword : public QObject
{
    Q_OBJECT
public:
    enum class Keyring { Unknown, Available, Missing };

    explicit ObsPassword(QObject *parent = nullptr);

    // Reads the stored password; `changed` follows when the keyring has answered.
    void load();
    // Stores the password (an empty one removes it) in the keyring, or for this session.
    void save(const QString &password);

    QString password() const { return password_; }
    Keyring keyring() const { return keyring_; }
    // Whether a save or load is still waiting for the keyring.
    bool busy() const { return jobs_ > 0; }

signals:
    void changed();

private:
    void finish(bool keyringAnswered);

    QString password_;
    Keyring keyring_ = Keyring::Unknown;
    int jobs_ = 0;
    // Counts saves: a read that started before the last save must not undo it.
    int saves_ = 0;
};
