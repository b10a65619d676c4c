#pragma once
// The "sync:" service: file transfer requests (STAT, LIST, SEND with DATA/DONE, RECV,
// QUIT) against a phone's file store. Requests may arrive split or merged in any way.
#include "tools/phonesim/adbservice.h"
#include "tools/phonesim/filestore.h"

class SyncService : public AdbService
{
    Q_OBJECT
public:
    SyncService(FileStore *files, QObject *parent = nullptr);

    void receive(const QByteArray &data) override;

    static constexpr quint32 MaxChunk = 64 * 1024;
    // Largest file a SEND may push; it is held in memory until DONE.
    static constexpr int MaxFile = 64 * 1024 * 1024;

private:
    // Handles one request; false when the session is over.
    bool handle(const QByteArray &id, const QByteArray &body, quint32 length);
    void stat(const QString &path);
    void list(const QString &path);
    void sendFile(const QString &path);
    void beginReceive(const QByteArray &pathAndMode);
    void finishReceive(quint32 mtime);
    void fail(const QString &message);

    FileStore *m_files;
    QByteArray m_buffer;
    bool m_over = false;
    // A SEND in progress: its target and mode, and the data so far.
    bool m_receiving = false;
    QString m_target;
    quint32 m_mode = 0;
    QByteArray m_data;
};
