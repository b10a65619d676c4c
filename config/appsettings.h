#pragma once
// Typed per-user values in the operating system's native settings store (the registry on
// Windows, ~/.config/<organisation>/<application>.conf on Linux). Each call opens its own
// settings object, so values written elsewhere are seen by the next read. GUI thread.
#include <QObject>
#include <QString>

class AppSettings : public QObject
{
    Q_OBJECT
public:
    // An empty application name takes the running application's name.
    AppSettings(QObject *parent, const QString &organisation, const QString &application = QString());

    QString readString(const QString &key, const QString &def) const;
    int readInt(const QString &key, int def) const;
    bool readBool(const QString &key, bool def) const;
    void writeString(const QString &key, const QString &value);
    void writeInt(const QString &key, int value);
    void writeBool(const QString &key, bool value);

private:
    QVariant read(const QString &key) const;
    void write(const QString &key, const QVariant &value);

    QString organisation_;
    QString application_;
};
