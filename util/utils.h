#pragma once
// The small system services the scripts cannot do themselves: download, clipboard, web and
// mail addresses, files and paths, the capture socket id, per-user folders and INI values,
// and the typed settings store. GUI thread; a download completes there through the event
// loop and reports with downloadFileSignal (after downloadFailed when it failed). A download
// gets downloadTimeLimitMs without any data moving, follows redirects except from https to
// http, and fails when its file cannot be written whole.
#include "config/appsettings.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

class Utils : public QObject
{
    Q_OBJECT
public:
    explicit Utils(QObject *parent = nullptr);

    static constexpr int downloadTimeLimitMs = 15000;

    Q_INVOKABLE void copyText(const QString &text);
    Q_INVOKABLE void copy2ClipBoard(const QString &str);
    Q_INVOKABLE void openWeb(const QString &url);
    Q_INVOKABLE bool mailto(const QString &email);
    Q_INVOKABLE bool downloadFile(const QString &url, const QString &filepath);
    Q_INVOKABLE QString fileSuffix(const QString &filename) const;
    Q_INVOKABLE QString pathDecode(const QString &input) const;
    Q_INVOKABLE int appleTitleBarHeight(QObject *pWin) const;
    Q_INVOKABLE void appleTitleBarButtonLayout(QObject *pWin, int left, int top);
    Q_INVOKABLE void appleCloseContainer(QObject *pWin, bool isDialog);
    Q_INVOKABLE void appleClearBackgroundColor(QObject *pWin);
    Q_INVOKABLE bool write2File(const QString &filename, const QString &data);
    Q_INVOKABLE QString key2String(int key) const;
    Q_INVOKABLE QString readAllDataFrom(const QString &filename) const;
    Q_INVOKABLE bool removeFile(const QString &filename);
    Q_INVOKABLE bool renameFile(const QString &newName, const QString &oldName);
    Q_INVOKABLE bool copyFile(const QString &src, const QString &dst);
    Q_INVOKABLE QString separator() const;
    Q_INVOKABLE QString toNativeSeparators(const QString &path) const;
    Q_INVOKABLE QString getScid(int scid) const;
    Q_INVOKABLE QString getAppPath() const;
    Q_INVOKABLE bool fileExists(const QString &path) const;
    Q_INVOKABLE bool isLocalPortFree(int port) const;
    Q_INVOKABLE QString readConfigIni(const QString &filename, const QString &session, const QString &key) const;
    Q_INVOKABLE void wirteConfigIni(const QString &filename, const QString &session, const QString &key,
                                    const QString &val);
    Q_INVOKABLE QString screenCaptureDir(const QString &dirName);

    Q_INVOKABLE bool settingsReadBool(const QString &key, bool def = false) const;
    Q_INVOKABLE int settingsReadInt(const QString &key, int def = 0) const;
    Q_INVOKABLE QString settingsReadString(const QString &key, const QString &def = QString()) const;
    Q_INVOKABLE void settingsWriteBool(const QString &key, bool value = false);
    Q_INVOKABLE void settingsWriteInt(const QString &key, int value = 0);
    Q_INVOKABLE void settingsWriteString(const QString &key, const QString &value = QString());

signals:
    void downloadFileSignal(bool isSuccess, QString filepath);
    // Why the download to `filepath` failed: the network's error text, or the file's.
    void downloadFailed(QString filepath, QString reason);

private:
    QNetworkAccessManager network_;
    QMetaEnum keyEnum_;
    QString captureDir_;
    AppSettings settings_;
};
