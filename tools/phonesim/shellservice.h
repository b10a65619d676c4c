#pragma once
// A shell stream ("shell:", "shell,v2,...:" or "exec:"): runs one command of the phone's
// small tool set: getprop, ifconfig, cp, rm, screencap, settings, echo, app_process.
// The command text is parsed, never handed to a real shell. With the v2 protocol, output
// goes out in packets (id, length, data) for stdout and stderr and ends with the exit code;
// otherwise the stream carries stdout and stderr together and just closes.
// Lives on the phone's thread; owns the app_process it may start.
#include "tools/phonesim/adbservice.h"

#include <QMap>
#include <QStringList>

class AppProcess;
class Phone;

class ShellService : public AdbService
{
    Q_OBJECT
public:
    ShellService(Phone *phone, const QString &command, bool framed, QObject *parent = nullptr);

    void start() override;
    void receive(const QByteArray &data) override;

    enum PacketId : char { Stdin = 0, Stdout = 1, Stderr = 2, Exit = 3, CloseStdin = 4, WindowSize = 5 };
    // One v2 packet: its id, the data's length as 4 little-endian bytes, the data.
    static QByteArray packet(PacketId id, const QByteArray &data);

private:
    void writeOut(const QByteArray &text);
    void writeErr(const QByteArray &text);
    void exit(int code);
    // The exit code, or -1 while the command goes on running.
    int run(const QStringList &words, const QMap<QString, QString> &environment);
    int getprop(const QStringList &args);
    int ifconfig(const QStringList &args);
    int cp(const QStringList &args);
    int rm(const QStringList &args);
    int screencap(const QStringList &args);
    int settings(const QStringList &args);

    Phone *m_phone;
    QString m_command;
    bool m_framed;
    bool m_exited = false;
    AppProcess *m_app = nullptr;
};
