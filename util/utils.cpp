/*
 * Offers desktop, file, settings and download helpers as methods for the scripts. Nearly all of
 * them forward straight to Qt or to the shared helper functions and answer at once. downloadFile()
 * is the exception: it only starts a request, and the outcome comes later through signals. State
 * kept between calls is the key table, the settings object, the network manager and the capture
 * folder.
 */
#include "util/utils.h"

#include "config/appdata.h"
#include "util/clipboard.h"
#include "util/localport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QUrl>

Utils::Utils(QObject *parent)
    : QObject(parent),
      keyEnum_(QMetaEnum::fromType<Qt::Key>()),
      settings_(nullptr, QStringLiteral("Orvale"))
{
}

void Utils::copyText(const QString &text) { copyToClipboard(text); }

void Utils::copy2ClipBoard(const QString &str) { copyToClipboard(str); }

// Input without a scheme is completed, so scripts may pass what a user typed.
void Utils::openWeb(const QString &url) { QDesktopServices::openUrl(QUrl::fromUserInput(url)); }

// Takes an address with or without the prefix. True means that the desktop accepted the request,
// not that a mail was sent.
bool Utils::mailto(const QString &email)
{
    const QString address = email.startsWith(QLatin1String("mailto:")) ? email : QStringLiteral("mailto:") + email;
    return QDesktopServices::openUrl(QUrl(address));
}

// Returns true as soon as the request is started; success or failure is told by
// downloadFileSignal.
bool Utils::downloadFile(const QString &url, const QString &filepath)
{
    QNetworkRequest request(QUrl::fromUserInput(url));
    // Limits the time without any progress, not the whole download, so a slow but steady transfer
    // is not cut off.
    request.setTransferTimeout(downloadTimeLimitMs);
    // Follows redirects, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network_.get(request);
    // Each completion works on its own reply and target path, so overlapping downloads
    // never write one body into the other's file.
    connect(reply, &QNetworkReply::finished, this, [this, reply, filepath] {
        // Placed first so that it covers every return below. The deletion waits for the event
        // loop, so the reply can still be read here.
        reply->deleteLater();
        // A failure emits two signals: first the one with the reason, then the general one with
        // false.
        const auto fail = [this, &filepath](const QString &reason) {
            emit downloadFailed(filepath, reason);
            emit downloadFileSignal(false, filepath);
        };
        if (reply->error() != QNetworkReply::NoError) {
            qDebug() << "Error downloading file:" << reply->errorString();
            // Nothing else cancels our requests: the time limit did.
            fail(reply->error() == QNetworkReply::OperationCanceledError
                     ? QStringLiteral("no answer within %1 s").arg(downloadTimeLimitMs / 1000)
                     : reply->errorString());
            return;
        }
        // Opened only after a reply without error, so a failed request leaves an existing file
        // untouched.
        QFile file(filepath);
        if (!file.open(QIODevice::WriteOnly)) {
            qDebug() << "Open File fail: " << filepath;
            fail(file.errorString());
            return;
        }
        // A full disk shows in the write's count or in the flush of the last buffered bytes.
        const QByteArray body = reply->readAll();
        if (file.write(body) != body.size() || !file.flush()) {
            qDebug() << "Write File fail: " << filepath << file.errorString();
            fail(file.errorString());
            return;
        }
        // Closed before the signal, so a receiver can open or rename the file at once.
        file.close();
        qDebug() << "File downloading success";
        emit downloadFileSignal(true, filepath);
    });
    return true;
}

// Just the part after the last dot: "a.tar.gz" gives "gz".
QString Utils::fileSuffix(const QString &filename) const { return QFileInfo(filename).suffix(); }

// Decodes "%20" to a space; a plus sign stays a plus sign.
QString Utils::pathDecode(const QString &input) const { return QUrl::fromPercentEncoding(input.toUtf8()); }

// Title-bar helpers exist for macOS windows; elsewhere they are fixed answers or no-ops.
int Utils::appleTitleBarHeight(QObject *) const { return 22; }
void Utils::appleTitleBarButtonLayout(QObject *, int, int) {}
void Utils::appleCloseContainer(QObject *, bool) {}
void Utils::appleClearBackgroundColor(QObject *) {}

bool Utils::write2File(const QString &filename, const QString &data)
{
    QFile file(QDir::toNativeSeparators(filename));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(data.toUtf8());
    return true;
}

// Qt::Key_A gives "Key_A"; a number that is no Qt key gives an empty string.
QString Utils::key2String(int key) const { return QString::fromLatin1(keyEnum_.valueToKey(key)); }

// An unreadable file and an empty one both give an empty string.
QString Utils::readAllDataFrom(const QString &filename) const
{
    QFile file(QDir::toNativeSeparators(filename));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool Utils::removeFile(const QString &filename) { return QFile::remove(filename); }

// The new name comes first. An existing file under the new name is not overwritten; the result is
// then false.
bool Utils::renameFile(const QString &newName, const QString &oldName)
{
    const QString from = QDir::toNativeSeparators(oldName);
    return QFile::exists(from) && QFile::rename(from, QDir::toNativeSeparators(newName));
}

// Also false when `dst` already exists, as QFile::copy() does not overwrite.
bool Utils::copyFile(const QString &src, const QString &dst) { return QFile::copy(src, dst); }

QString Utils::separator() const { return QString(QDir::separator()); }

QString Utils::toNativeSeparators(const QString &path) const { return QDir::toNativeSeparators(path); }

// Eight hex digits, padded with zeros: 255 becomes "000000ff".
QString Utils::getScid(int scid) const { return QStringLiteral("%1").arg(scid, 8, 16, QLatin1Char('0')); }

// Ends with a separator, so a file name can be appended directly.
QString Utils::getAppPath() const
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

// False for a folder, even when it exists.
bool Utils::fileExists(const QString &path) const { return QFileInfo(path).isFile(); }

bool Utils::isLocalPortFree(int port) const { return localPortFree(port); }

QString Utils::readConfigIni(const QString &filename, const QString &session, const QString &key) const
{
    return readAppDataIni(filename, session, key);
}

void Utils::wirteConfigIni(const QString &filename, const QString &session, const QString &key, const QString &val)
{
    writeAppDataIni(filename, session, key, val);
}

// The first call creates the folder and fixes the answer; later calls return the same path
// whatever name they pass.
QString Utils::screenCaptureDir(const QString &dirName)
{
    if (captureDir_.isEmpty())
        captureDir_ = makeAppDataFolder(dirName);
    return captureDir_;
}

// The typed reads and writes share the one settings_ object; for reads, `def` is handed on as the
// fallback.
bool Utils::settingsReadBool(const QString &key, bool def) const { return settings_.readBool(key, def); }
int Utils::settingsReadInt(const QString &key, int def) const { return settings_.readInt(key, def); }
QString Utils::settingsReadString(const QString &key, const QString &def) const
{
    return settings_.readString(key, def);
}
void Utils::settingsWriteBool(const QString &key, bool value) { settings_.writeBool(key, value); }
void Utils::settingsWriteInt(const QString &key, int value) { settings_.writeInt(key, value); }
void Utils::settingsWriteString(const QString &key, const QString &value) { settings_.writeString(key, value); }
