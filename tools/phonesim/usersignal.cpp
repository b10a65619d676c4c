#include "tools/phonesim/usersignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe of each signal's instance; -1 where there is none.
volatile sig_atomic_t writeEnds[NSIG];

void onSignal(int number)
{
    const char byte = 1;
    // Nothing to do when the pipe is full: a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = ::write(writeEnds[number], &byte, 1);
}
} // namespace

UserSignal::UserSignal(int signalNumber, QObject *parent) : QObject(parent), m_signal(signalNumber)
{
    if (m_signal <= 0 || m_signal >= NSIG || ::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnds[m_signal] = m_fds[1];
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UserSignal::drain);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(m_signal, &action, nullptr);
}

UserSignal::~UserSignal()
{
    if (m_fds[0] < 0)
        return;
    ::signal(m_signal, SIG_DFL);
    writeEnds[m_signal] = -1;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void UserSignal::drain()
{
    char buffer[64];
    while (::read(m_fds[0], buffer, sizeof buffer) > 0) {
    }
    emit raised();
}
