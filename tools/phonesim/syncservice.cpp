/*
 * Cuts an incoming byte stream into requests and answers them through output(). receive() buffers
 * the bytes and passes complete requests to handle(), which picks the method for each. SEND
 * switches the object into a receiving state, where just DATA and DONE are accepted, until
 * finishReceive() writes the collected bytes to the file store. A malformed or unexpected request
 * ends the session with finished(); a failed look-up or write sends FAIL and the session goes on.
 */
#include "tools/phonesim/syncservice.h"

#include <QtEndian>

namespace {
// Integers travel as four little-endian bytes: 4096 becomes 00 10 00 00.
QByteArray word(quint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

// Exactly four bytes are read from `id`. Three bytes of data make a packet of 11: id, length 3,
// data.
QByteArray packet(const char *id, const QByteArray &data)
{
    return QByteArray(id, 4) + word(static_cast<quint32>(data.size())) + data;
}

// Requests whose length field is the size of a following body (the others carry a
// value there: DONE its time stamp).
bool hasBody(const QByteArray &id)
{
    return id != "DONE" && id != "QUIT";
}
} // namespace

SyncService::SyncService(FileStore *files, QObject *parent) : AdbService(parent), m_files(files) {}

void SyncService::receive(const QByteArray &data)
{
    // Bytes that come after the end are dropped, so finished() is not emitted a second time from
    // here.
    if (m_over)
        return;
    m_buffer.append(data);
    while (m_buffer.size() >= 8) {
        const QByteArray id = m_buffer.left(4);
        const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + 4);
        const bool body = hasBody(id);
        // Checked before waiting for the body, so an oversized request is refused on its header
        // alone and the cast to int below cannot overflow. Exactly 64 KiB still passes.
        if (body && length > MaxChunk) {
            fail(QStringLiteral("sync request too large"));
            m_over = true;
            emit finished();
            return;
        }
        // A SEND with length 20 takes 28 bytes; with 25 in the buffer the loop stops and the next
        // receive() goes on from there. DONE takes 8, whatever its length field says.
        const int size = 8 + (body ? static_cast<int>(length) : 0);
        if (m_buffer.size() < size)
            return;
        const QByteArray content = m_buffer.mid(8, size - 8);
        m_buffer.remove(0, size);
        if (!handle(id, content, length)) {
            m_over = true;
            emit finished();
            return;
        }
    }
}

bool SyncService::handle(const QByteArray &id, const QByteArray &body, quint32 length)
{
    if (m_receiving) {
        if (id == "DATA") {
            // The same test as size + body > MaxFile, so a file of exactly MaxFile bytes is
            // accepted.
            if (m_data.size() > MaxFile - body.size()) {
                fail(QStringLiteral("sync file too large"));
                return false;
            }
            m_data.append(body);
            return true;
        }
        if (id == "DONE") {
            // The length field of DONE is the modification time. The session stays open even when
            // the write fails.
            finishReceive(length);
            return true;
        }
        fail(QStringLiteral("unexpected sync request during a transfer"));
        return false;
    }
    const QString path = QString::fromUtf8(body);
    if (id == "STAT")
        stat(path);
    else if (id == "LIST")
        list(path);
    else if (id == "RECV")
        sendFile(path);
    else if (id == "SEND")
        beginReceive(body);
    else if (id == "QUIT")
        return false;
    else {
        fail(QStringLiteral("unknown sync request"));
        return false;
    }
    return true;
}

void SyncService::stat(const QString &path)
{
    // A path that is neither a directory nor a file is answered with three zeros, not with FAIL.
    quint32 mode = 0, size = 0, mtime = 0;
    if (m_files->isDirectory(path)) {
        mode = FileStore::DirectoryMode;
        size = 4096;
    } else if (const FileStore::File *file = m_files->file(path)) {
        mode = file->mode;
        size = static_cast<quint32>(file->data.size());
        mtime = static_cast<quint32>(file->mtime);
    }
    emit output(QByteArray("STAT", 4) + word(mode) + word(size) + word(mtime));
}

void SyncService::list(const QString &path)
{
    QByteArray out;
    const QString dir = FileStore::normalize(path);
    for (const QString &name : m_files->list(dir)) {
        const QString full = FileStore::normalize(dir + QLatin1Char('/') + name);
        // A name without a file entry is reported as a directory.
        const FileStore::File *file = m_files->file(full);
        const QByteArray utf8 = name.toUtf8();
        out += QByteArray("DENT", 4) + word(file ? file->mode : FileStore::DirectoryMode)
               + word(file ? static_cast<quint32>(file->data.size()) : 4096)
               + word(file ? static_cast<quint32>(file->mtime) : 0)
               + word(static_cast<quint32>(utf8.size())) + utf8;
    }
    // The closing DONE carries four zero words, which gives it the 20-byte layout of a DENT with
    // an empty name.
    emit output(out + QByteArray("DONE", 4) + word(0) + word(0) + word(0) + word(0));
}

void SyncService::sendFile(const QString &path)
{
    const FileStore::File *file = m_files->file(path);
    if (!file) {
        fail(FileStore::describe(m_files->isDirectory(path) ? FileStore::Result::IsDirectory
                                                           : FileStore::Result::NotFound));
        return;
    }
    QByteArray out;
    // A file of 150000 bytes goes out as chunks of 65536, 65536 and 18928. An empty file gives no
    // DATA, just the DONE.
    for (int at = 0; at < file->data.size(); at += static_cast<int>(MaxChunk))
        out += packet("DATA", file->data.mid(at, static_cast<int>(MaxChunk)));
    emit output(out + QByteArray("DONE", 4) + word(0));
}

void SyncService::beginReceive(const QByteArray &pathAndMode)
{
    // "<path>,<mode in decimal>"; the path itself may hold commas.
    const int comma = pathAndMode.lastIndexOf(',');
    // Rejects both a missing comma (-1) and an empty path (0). "/a,b.txt,33188" gives the path
    // "/a,b.txt" and the mode 33188, octal 0100644.
    bool ok = comma > 0;
    const quint32 mode = ok ? pathAndMode.mid(comma + 1).toUInt(&ok) : 0;
    // Set for a bad request too: the DATA that follows is then still taken in, and the empty
    // m_target makes finishReceive() report the error at DONE.
    m_receiving = true;
    m_target = ok ? QString::fromUtf8(pathAndMode.left(comma)) : QString();
    m_mode = mode;
    m_data.clear();
}

void SyncService::finishReceive(quint32 mtime)
{
    m_receiving = false;
    if (m_target.isEmpty()) {
        fail(QStringLiteral("bad SEND request"));
        return;
    }
    FileStore::File file;
    file.data = m_data;
    // Marks a regular file and keeps just the twelve permission bits, so 0644 and 0100644 are both
    // stored as 0100644.
    file.mode = 0100000 | (m_mode & 07777);
    file.mtime = mtime;
    m_data.clear();
    const FileStore::Result result = m_files->write(m_target, file);
    if (result != FileStore::Result::Ok) {
        fail(QStringLiteral("couldn't create file: ") + FileStore::describe(result));
        return;
    }
    emit output(QByteArray("OKAY", 4) + word(0));
}

void SyncService::fail(const QString &message)
{
    // Sends the message but does not end the session; that is up to the caller.
    emit output(packet("FAIL", message.toUtf8()));
}
