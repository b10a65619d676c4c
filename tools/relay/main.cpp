// tavimo-relay [--queue-limit <bytes>] [--audio] <serial> <listen-port> <device-port>
// Runs one relay through FlvUtils and prints every state code as a line of its own on
// stdout. SIGINT and SIGTERM stop the relay; the program ends when the relay has ended.
#include "relay/flvserver.h"
#include "relay/flvutils.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Self-pipe: the handler only writes a byte; the event loop reads it and stops the relay.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

int port(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 && value <= 65535 ? value : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // The queue limit is for trying a pausing broadcaster without waiting for 64 MiB.
    qulonglong queueLimit = FLVServer::kDefaultQueueLimit;
    bool limitOk = true;
    if (args.size() > 2 && args[1] == QLatin1String("--queue-limit")) {
        queueLimit = args[2].toULongLong(&limitOk);
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    // The capture server sends the phone's sound too.
    const bool audio = args.size() > 1 && args[1] == QLatin1String("--audio");
    if (audio)
        args.removeAt(1);
    const int listenPort = args.size() == 4 ? port(args[2]) : 0;
    const int devicePort = args.size() == 4 ? port(args[3]) : 0;
    if (args.size() != 4 || args[1].isEmpty() || listenPort == 0 || devicePort == 0 || !limitOk || queueLimit == 0) {
        std::fprintf(stderr, "usage: tavimo-relay [--queue-limit <bytes>] [--audio] <serial> <listen-port> <device-port>\n");
        return 2;
    }
    const QString serial = args[1];

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("socketpair");
        return 1;
    }
    FlvUtils flvUtils;
    flvUtils.setRelayQueueLimit(std::size_t(queueLimit));
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &flvUtils, [&] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        flvUtils.flvServerStop(serial);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    QObject::connect(&flvUtils, &FlvUtils::flvServerState, [](const QString &, int code) {
        std::printf("%d\n", code);
        std::fflush(stdout);
    });
    QObject::connect(&flvUtils, &FlvUtils::flvServerFinished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    flvUtils.flvServerStart(serial, listenPort, devicePort, audio);
    return app.exec();
}
