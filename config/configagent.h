#pragma once
// Named text values in INI files: the per-user "Config.ini" in the application data folder
// (read and written) and the installation's "Config.ini" beside the program (read only).
// Every call opens the file it needs and closes it again; nothing is kept in memory, so any
// number of agents may exist at once. GUI thread.
#include <QObject>
#include <QString>

class ConfigAgent : public QObject
{
    Q_OBJECT
public:
    explicit ConfigAgent(QObject *parent = nullptr);

    Q_INVOKABLE QString getAppVersion(const QString &def = QString()) const;
    Q_INVOKABLE QString getConfig(const QString &key, const QString &defaultVal = QString(),
                                  const QString &session = QString()) const;
    Q_INVOKABLE QString getConfigFrom(const QString &filename, const QString &key,
                                      const QString &defaultVal = QString(),
                                      const QString &session = QString()) const;
    Q_INVOKABLE void setConfig(const QString &key, const QString &value,
                               const QString &session = QString());
    Q_INVOKABLE QString getFreeMaxDisk(const QString &dir) const;
    Q_INVOKABLE bool mkFullPath(const QString &path) const;
    Q_INVOKABLE QString getUpdateUrl() const;

private:
    static QString userConfigPath();
    static QString programConfigPath();
};
