/*
 * Ties the one QSettings of "userdata.ini" to UserBootConfig, which does the conversion to and
 * from JSON. Reads come from the open settings object; a write replaces the whole record and is
 * synced at once.
 */
#include "config/config.h"

#include "config/userbootconfig.h"
#include "config/appdata.h"

#include <QDebug>
#include <QDir>
#include <QSettings>

namespace {
QString configFolder()
{
    // Fixed at the first call: the application's name, which is part of the data path, must be set
    // before.
    static const QString folder = QDir::toNativeSeparators(appDataDir() + QStringLiteral("/config"));
    return folder;
}
} // namespace

Config &Config::instance()
{
    static Config config;
    return config;
}

Config::Config()
    : settings_(std::make_unique<QSettings>(configFolder() + QStringLiteral("/userdata.ini"),
                                            QSettings::IniFormat))
{
    settings_->setIniCodec("UTF-8");
    qDebug() << settings_->childGroups();
}

Config::~Config() = default;

QString Config::getUserBootConfigQml()
{
    return UserBootConfig::readFrom(*settings_).toJson();
}

void Config::setUserBootConfigQml(const QString &configStr)
{
    UserBootConfig config;
    bool notObject = false;
    if (!UserBootConfig::fromJson(configStr, &config, &notObject)) {
        if (notObject)
            qDebug() << "ERROR: json document error(not object)";
        return;
    }
    config.writeTo(*settings_);
    settings_->sync();
}
