/*
 * Answers one shell command from the simulated phone's own state: its properties, settings, files
 * and apps. start parses the text and hands the words to run, which picks a handler by program
 * name. Handlers write through writeOut and writeErr, which add packet framing when it is asked
 * for, and return an exit code that start passes to exit. An app_process command is the exception:
 * run returns -1, the stream stays open, and the process's finished signal calls exit.
 */
#include "tools/phonesim/shellservice.h"

#include "tools/phonesim/appprocess.h"
#include "tools/phonesim/phoneapps.h"
#include "tools/phonesim/phone.h"
#include "tools/phonesim/shellcommandline.h"

#include <QDateTime>
#include <QtEndian>

namespace {
// A 1x1 PNG: what screencap writes. Small, but a valid picture.
const QByteArray &screenshot()
{
    static const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
        "9c63304898000001e40121ca6cd2320000000049454e44ae426082");
    return png;
}

QByteArray line(const QString &text)
{
    return text.toUtf8() + '\n';
}

// Splits "-rf" style flags off the front of args; false at an unknown flag.
bool takeFlags(QStringList *args, const QString &allowed, QString *flags)
{
    // A lone - stays in args as an operand. -- is removed and ends the flags, so rm -- -x treats
    // -x as a file name.
    while (!args->isEmpty() && args->first().startsWith(QLatin1Char('-')) && args->first().size() > 1) {
        const QString arg = args->takeFirst();
        if (arg == QLatin1String("--"))
            break;
        // One argument may hold several flags: -rf adds r and f. At an unknown one args is already
        // partly used up, so callers work on a copy and just print their usage.
        for (const QChar c : arg.mid(1)) {
            if (!allowed.contains(c))
                return false;
            flags->append(c);
        }
    }
    return true;
}
// adb's install cleans up with "rm -f '<file>' </dev/null". Reading no input is what every
// command here does anyway, so that one redirection is dropped rather than refused.
QString withoutNullInput(const QString &command)
{
    // The match is exact and only at the end of the text. An unquoted < elsewhere still reaches
    // the parser, which refuses it.
    static const QLatin1String nullInput(" </dev/null");
    return command.endsWith(nullInput) ? command.chopped(nullInput.size()) : command;
}
} // namespace

ShellService::ShellService(Phone *phone, const QString &command, bool framed, QObject *parent)
    : AdbService(parent), m_phone(phone), m_command(command), m_framed(framed)
{
}

// Five header bytes come before the data, and the length does not count them: packet(Stdout,
// "ok\n") gives 01 03 00 00 00 followed by 6f 6b 0a.
QByteArray ShellService::packet(PacketId id, const QByteArray &data)
{
    QByteArray out(5, Qt::Uninitialized);
    out[0] = id;
    qToLittleEndian(static_cast<quint32>(data.size()), out.data() + 1);
    return out + data;
}

void ShellService::writeOut(const QByteArray &text)
{
    if (!text.isEmpty())
        emit output(m_framed ? packet(Stdout, text) : text);
}

void ShellService::writeErr(const QByteArray &text)
{
    if (!text.isEmpty())
        emit output(m_framed ? packet(Stderr, text) : text);
}

void ShellService::exit(int code)
{
    // Both start and a finished app process lead here; the guard keeps a second call from sending
    // another exit packet or emitting finished twice.
    if (m_exited)
        return;
    m_exited = true;
    // The code travels as one byte, 127 as 7f, and goes out before finished tells the listener
    // that the stream is over. Without framing the code is not sent at all.
    if (m_framed)
        emit output(packet(Exit, QByteArray(1, static_cast<char>(code))));
    emit finished();
}

void ShellService::start()
{
    ShellCommandLine line;
    QString error;
    if (!ShellCommandLine::parse(withoutNullInput(m_command), &line, &error)) {
        writeErr(::line(QStringLiteral("/system/bin/sh: ") + error));
        exit(2);
        return;
    }
    if (line.words.isEmpty()) {
        // An interactive shell is not simulated; only single commands are.
        writeErr(::line(QStringLiteral("the simulated phone runs single commands only")));
        exit(1);
        return;
    }
    const int code = run(line.words, line.environment);
    // -1 means an app process is still running, or has already called exit itself during run.
    if (code >= 0)
        exit(code);
}

void ShellService::receive(const QByteArray &)
{
    // Commands here read no input.
}

// Tries the names built in here before asking PhoneApps, so a PhoneApps program sharing one of
// those names would not be reached. The environment goes only to app_process; the other programs
// ignore it.
int ShellService::run(const QStringList &words, const QMap<QString, QString> &environment)
{
    // Only the last part of the path counts: /system/bin/rm and rm run the same code.
    const QString program = words.first().section(QLatin1Char('/'), -1);
    const QStringList args = words.mid(1);
    if (program == QLatin1String("getprop"))
        return getprop(args);
    if (program == QLatin1String("ifconfig"))
        return ifconfig(args);
    if (program == QLatin1String("cp"))
        return cp(args);
    if (program == QLatin1String("rm"))
        return rm(args);
    if (program == QLatin1String("screencap"))
        return screencap(args);
    if (program == QLatin1String("settings"))
        return settings(args);
    if (program == QLatin1String("echo")) {
        writeOut(line(args.join(QLatin1Char(' '))));
        return 0;
    }
    if (program == QLatin1String("app_process")) {
        m_app = new AppProcess(m_phone, this);
        // The signals are connected before run is called, so output or an end that comes during
        // that call is not lost. The process gets the whole word list, its own name included.
        connect(m_app, &AppProcess::standardOutput, this, &ShellService::writeOut);
        connect(m_app, &AppProcess::standardError, this, &ShellService::writeErr);
        connect(m_app, &AppProcess::finished, this, &ShellService::exit);
        m_app->run(words, environment);
        return -1;
    }
    if (PhoneApps::handles(program)) {
        const PhoneApps::Outcome outcome = PhoneApps::of(m_phone)->run(program, args);
        writeOut(outcome.out);
        writeErr(outcome.err);
        return outcome.exitCode;
    }
    writeErr(line(QStringLiteral("/system/bin/sh: %1: inaccessible or not found").arg(words.first())));
    return 127;
}

int ShellService::getprop(const QStringList &args)
{
    const QMap<QString, QString> props = m_phone->properties();
    if (!args.isEmpty()) {
        // An unknown key prints an empty line, or the default when one is given.
        writeOut(line(props.value(args.first(), args.value(1))));
        return 0;
    }
    QByteArray out;
    // The map is sorted by key, so the listing comes out in key order.
    for (auto it = props.constBegin(); it != props.constEnd(); ++it)
        out += line(QStringLiteral("[%1]: [%2]").arg(it.key(), it.value()));
    writeOut(out);
    return 0;
}

int ShellService::ifconfig(const QStringList &args)
{
    const QString name = args.value(0, QStringLiteral("wlan0"));
    if (name != QLatin1String("wlan0")) {
        writeErr(line(QStringLiteral("ifconfig: %1: No such device").arg(name)));
        return 1;
    }
    const QHostAddress wifi = m_phone->config().wifiAddress;
    const QString address = wifi.toString();
    const QString broadcast = address.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".255");
    // The last four bytes of the hardware address come from the serial's hash, each padded to two
    // digits: a tag of 0x0a1b2c3d gives 02:00:0a:1b:2c:3d.
    const quint32 tag = qHash(m_phone->config().serial);
    const QString mac = QStringLiteral("02:00:%1:%2:%3:%4")
                            .arg(tag >> 24, 2, 16, QLatin1Char('0'))
                            .arg((tag >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                            .arg((tag >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                            .arg(tag & 0xff, 2, 16, QLatin1Char('0'));
    QString text = QStringLiteral("wlan0     Link encap:Ethernet  HWaddr %1  Driver cnss_pci\n").arg(mac);
    // On no network the interface is down and has no address.
    if (wifi.isNull())
        text += QStringLiteral("          BROADCAST MULTICAST  MTU:1500  Metric:1\n");
    else
        text += QStringLiteral("          inet addr:%1  Bcast:%2  Mask:255.255.255.0 \n"
                               "          inet6 addr: fe80::ff:fe00:%3/64 Scope: Link\n"
                               "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n")
                    .arg(address, broadcast)
                    .arg(tag & 0xffff, 0, 16);
    text += QStringLiteral("          RX packets:104343 errors:0 dropped:0 overruns:0 frame:0 \n"
                           "          TX packets:54567 errors:0 dropped:0 overruns:0 carrier:0 \n"
                           "          collisions:0 txqueuelen:3000 \n"
                           "          RX bytes:123456789 TX bytes:9876543 \n\n");
    writeOut(text.toUtf8());
    return 0;
}

int ShellService::cp(const QStringList &arguments)
{
    QStringList args = arguments;
    QString flags;
    if (!takeFlags(&args, QStringLiteral("fpa"), &flags) || args.size() != 2) {
        writeErr(line(QStringLiteral("usage: cp [-fpa] SOURCE DEST")));
        return 1;
    }
    // NotFound alone does not settle which path to name, so after a failure the source is looked
    // up again.
    const FileStore::Result result = m_phone->files().copy(args.at(0), args.at(1));
    if (result == FileStore::Result::Ok)
        return 0;
    // The source is named when it is missing, the destination otherwise.
    const QString named = result == FileStore::Result::NotFound && !m_phone->files().file(args.at(0))
                              ? args.at(0)
                              : args.at(1);
    writeErr(line(QStringLiteral("cp: %1: %2").arg(named, FileStore::describe(result))));
    return 1;
}

int ShellService::rm(const QStringList &arguments)
{
    QStringList args = arguments;
    QString flags;
    if (!takeFlags(&args, QStringLiteral("frR"), &flags) || args.isEmpty()) {
        writeErr(line(QStringLiteral("usage: rm [-fr] FILE...")));
        return 1;
    }
    const bool force = flags.contains(QLatin1Char('f'));
    const bool recursive = flags.contains(QLatin1Char('r')) || flags.contains(QLatin1Char('R'));
    int code = 0;
    // A path that fails sets the code to 1 but does not stop the loop; the paths after it are
    // still tried.
    for (const QString &path : args) {
        const FileStore::Result result = m_phone->files().remove(path, recursive);
        // -f hides only a missing file; other failures are still printed and counted.
        if (result == FileStore::Result::Ok || (force && result == FileStore::Result::NotFound))
            continue;
        writeErr(line(QStringLiteral("rm: %1: %2").arg(path, FileStore::describe(result))));
        code = 1;
    }
    return code;
}

int ShellService::screencap(const QStringList &arguments)
{
    QStringList args = arguments;
    QString flags;
    if (!takeFlags(&args, QStringLiteral("p"), &flags) || args.size() > 1) {
        writeErr(line(QStringLiteral("usage: screencap [-p] [FILENAME]")));
        return 1;
    }
    if (args.isEmpty()) {
        // Written raw, without the helper line, whose added newline would not belong to the
        // picture.
        writeOut(screenshot());
        return 0;
    }
    FileStore::File file;
    file.data = screenshot();
    // Octal: 0100000 marks a regular file, 0660 lets owner and group read and write.
    file.mode = 0100660;
    file.mtime = QDateTime::currentSecsSinceEpoch();
    const FileStore::Result result = m_phone->files().write(args.first(), file);
    if (result == FileStore::Result::Ok)
        return 0;
    writeErr(line(QStringLiteral("Error opening file: %1 (%2)").arg(args.first(), FileStore::describe(result))));
    return 1;
}

int ShellService::settings(const QStringList &args)
{
    static const QStringList spaces{QStringLiteral("system"), QStringLiteral("secure"), QStringLiteral("global")};
    const QString verb = args.value(0);
    // The count includes the verb: put, namespace, key and value make 4, while get, namespace and
    // key make 3.
    const bool put = verb == QLatin1String("put") && args.size() == 4;
    const bool get = verb == QLatin1String("get") && args.size() == 3;
    // args.at(1) is reached only when put or get holds, which guarantees that it exists.
    if ((!put && !get) || !spaces.contains(args.at(1))) {
        writeErr(line(QStringLiteral("usage:  settings [--user <USER_ID> | current] get namespace key\n"
                                     "        settings [--user <USER_ID> | current] put namespace key value")));
        return 1;
    }
    if (put) {
        m_phone->putSetting(args.at(1), args.at(2), args.at(3));
        return 0;
    }
    const QString value = m_phone->setting(args.at(1), args.at(2));
    // Only a null value prints as the word null; one that is empty but not null prints an empty
    // line.
    writeOut(line(value.isNull() ? QStringLiteral("null") : value));
    return 0;
}
