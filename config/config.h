#pragma once
// The boot configuration store: the stream and window options in "userdata.ini" (folder
// "config" of the application data folder), exchanged with the front end as JSON text.
// One process-wide instance, reached through instance(); it owns its settings object for
// the life of the process. GUI thread.
#include <QObject>
#include <QString>

#include <memory>

class QSettings;

class Config : public QObject
{
    Q_OBJECT
public:
    static Config &instance();

    Q_INVOKABLE QString getUserBootConfigQml();
    Q_INVOKABLE void setUserBootConfigQml(const QString &configStr);

private:
    Config();
    ~Config() override;

    std::unique_ptr<QSettings> settings_;
};
