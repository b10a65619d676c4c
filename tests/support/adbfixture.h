#pragma once
// A private adb server (the real adb, on a port of its own) and simulated phones announced
// to it. While the fixture lives, ANDROID_ADB_SERVER_PORT in this process points at its
// server, so every adb a test starts, directly or through the program's classes, talks to
// it. The phones run on a thread of their own, so a test may block on adb while they answer.
// The destructor kills the server and removes the phones, also after a failed check.
#include "tools/phonesim/phoneconfig.h"

#include <QByteArray>
#include <QStringList>
#include <QThread>
#include <functional>

class Phone;

class AdbFixture
{
public:
    struct Result
    {
        int exitCode = -1; // -1: adb did not start or did not finish in time
        QByteArray out;
        QByteArray err;
    };

    AdbFixture();
    ~AdbFixture();
    AdbFixture(const AdbFixture &) = delete;
    AdbFixture &operator=(const AdbFixture &) = delete;

    // Starts the server on a free port; false when adb is missing or does not start.
    bool startServer();
    quint16 serverPort() const { return m_port; }

    // Adds a started phone announced to the server, with a Wi-Fi address of its own on
    // loopback (where nothing listens on port 5555 yet); nullptr when it cannot listen.
    Phone *addPhone(PhoneConfig config = {});
    // addPhone, then waits until adb lists it as "device"; nullptr when either fails.
    Phone *addListedPhone(PhoneConfig config = {});
    // Runs code on the phones' thread and waits for it: the way to touch a phone.
    void onPhoneThread(const std::function<void()> &code);
    // Destroys every phone.
    void removePhones();

    // Runs adb with these arguments and waits for it.
    Result adb(const QStringList &arguments, int timeoutMs = 30000) const;
    // The state "adb devices" gives the serial, or empty text when it is not listed.
    QString state(const QString &serial) const;
    // Waits until the serial has that state (empty: until it is gone); false at the deadline.
    bool waitForState(const QString &serial, const QString &state, int timeoutMs = 15000) const;

private:
    quint16 m_port = 0;
    QByteArray m_previousPort;
    bool m_hadPreviousPort = false;
    QThread m_thread;
    QObject *m_home = nullptr; // parent of the phones, on m_thread
    QList<Phone *> m_phones;
};
