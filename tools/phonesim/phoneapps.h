#pragma once
// The phone's apps as adb's shell reaches them: "pm" (list packages, install from a file on
// the phone), "am" (start an activity, force-stop a package) and "appops set". The phone
// knows how to run one app, the sndcpy audio app (com.rom1v.sndcpy), which serves its tone
// once started; any other package only counts as installed. Any non-empty file installs as
// that app, as any file serves as the capture server's jar.
// A child of its phone, made on first use; lives on the phone's thread.
#include "tools/phonesim/sndcpyapp.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class Phone;

class PhoneApps : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *AudioPackage = "com.rom1v.sndcpy";

    struct Outcome
    {
        int exitCode = 0;
        QByteArray out;
        QByteArray err;
    };

    static PhoneApps *of(Phone *phone);
    static bool handles(const QString &program);

    Outcome run(const QString &program, const QStringList &args);
    bool isInstalled(const QString &package) const { return m_installed.contains(package); }
    // The running audio app, or nullptr.
    SndcpyApp *audioApp() const { return m_audio; }

private:
    explicit PhoneApps(Phone *phone);
    Outcome pm(const QStringList &args);
    Outcome am(const QStringList &args);
    Outcome install(const QStringList &args);
    Outcome startActivity(const QString &component);

    Phone *m_phone;
    QSet<QString> m_installed;
    QPointer<SndcpyApp> m_audio;
};
