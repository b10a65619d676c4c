/*
 * Answers the shell's pm, am and appops commands from a set of installed package names and at most
 * one running audio app. run() picks the handler by program name, and the handlers share that
 * state: an install adds the audio package, which is absent at first, am start needs it there
 * before it creates the app, and force-stop destroys the app again. Results come back as an exit
 * code with separate output and error text.
 */
#include "tools/phonesim/phoneapps.h"

#include "tools/phonesim/phone.h"
#include "tools/phonesim/sndcpyapp.h"

namespace {
PhoneApps::Outcome failure(int code, const QString &text)
{
    return {code, {}, text.toUtf8() + '\n'};
}

PhoneApps::Outcome success(const QString &text = QString())
{
    return {0, text.isEmpty() ? QByteArray() : text.toUtf8() + '\n', {}};
}
} // namespace

PhoneApps::PhoneApps(Phone *phone)
    : QObject(phone), m_phone(phone),
      m_installed{QStringLiteral("android"), QStringLiteral("com.android.settings"), QStringLiteral("com.android.shell"),
                  QStringLiteral("com.google.android.youtube")}
{
    // Emitted by a dying phone before its children (this) go, after its own members went.
    connect(phone, &QObject::destroyed, this, [this] {
        if (m_audio)
            m_audio->phoneGone();
    });
}

// The search covers direct children only, and the constructor makes the new object a child of the
// phone, so the next call finds the same one.
PhoneApps *PhoneApps::of(Phone *phone)
{
    if (auto *apps = phone->findChild<PhoneApps *>(QString(), Qt::FindDirectChildrenOnly))
        return apps;
    return new PhoneApps(phone);
}

bool PhoneApps::handles(const QString &program)
{
    return program == QLatin1String("pm") || program == QLatin1String("am") || program == QLatin1String("appops");
}

// Whatever is neither pm nor am is taken for appops, so handles() has to be asked first.
PhoneApps::Outcome PhoneApps::run(const QString &program, const QStringList &args)
{
    if (program == QLatin1String("pm"))
        return pm(args);
    if (program == QLatin1String("am"))
        return am(args);
    // appops set <package> <operation> <mode>: accepted for installed packages.
    if (args.size() != 4 || args.first() != QLatin1String("set"))
        return failure(255, QStringLiteral("usage: appops set <PACKAGE> <OP> <MODE>"));
    if (!isInstalled(args.at(1)))
        return failure(255, QStringLiteral("Error: Unknown package: %1").arg(args.at(1)));
    return success();
}

PhoneApps::Outcome PhoneApps::pm(const QStringList &args)
{
    const QString verb = args.value(0);
    if (verb == QLatin1String("install"))
        return install(args.mid(1));
    if (verb == QLatin1String("list") && args.value(1) == QLatin1String("packages")) {
        const QString filter = args.value(2);
        // A QSet has no fixed order; sorting keeps the listing the same from run to run. A missing
        // filter is an empty string, which each name contains, so the full set is listed.
        QStringList names = m_installed.values();
        names.sort();
        QString text;
        for (const QString &name : qAsConst(names)) {
            if (name.contains(filter))
                text += QStringLiteral("package:") + name + QLatin1Char('\n');
        }
        // The lines already end in a newline; success() would add a second one.
        return {0, text.toUtf8(), {}};
    }
    return failure(1, QStringLiteral("usage: pm list packages [FILTER] | pm install [-t] [-r] [-g] PATH"));
}

PhoneApps::Outcome PhoneApps::install(const QStringList &args)
{
    QString path;
    bool replace = false;
    for (const QString &arg : args) {
        if (arg == QLatin1String("-r"))
            replace = true;
        else if (!arg.startsWith(QLatin1Char('-')))
            path = arg;
    }
    // An empty path and a path with no file both end as null here and give the same failure.
    const FileStore::File *file = path.isEmpty() ? nullptr : m_phone->files().file(path);
    if (!file)
        return failure(1, QStringLiteral("Failure [INSTALL_FAILED_INVALID_URI: %1]").arg(path));
    if (file->data.isEmpty())
        return failure(1, QStringLiteral("Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse %1]").arg(path));
    const QString package = QString::fromLatin1(AudioPackage);
    if (isInstalled(package) && !replace)
        return failure(1, QStringLiteral("Failure [INSTALL_FAILED_ALREADY_EXISTS: Attempt to re-install %1 without first uninstalling.]")
                              .arg(package));
    m_installed.insert(package);
    return success(QStringLiteral("Success"));
}

PhoneApps::Outcome PhoneApps::am(const QStringList &args)
{
    const QString verb = args.value(0);
    if (verb == QLatin1String("start")) {
        // am start [-n] [-W] [-S] <package>/<activity>
        QString component;
        for (const QString &arg : args.mid(1)) {
            if (!arg.startsWith(QLatin1Char('-')))
                component = arg;
        }
        return startActivity(component);
    }
    if (verb == QLatin1String("force-stop") && args.size() == 2) {
        // Deleting clears the QPointer, so a later am start builds a new app; with none running
        // the delete does nothing. Other packages, installed or not, also report success.
        if (args.at(1) == QLatin1String(AudioPackage))
            delete m_audio;
        return success();
    }
    return failure(1, QStringLiteral("usage: am start [-n] COMPONENT | am force-stop PACKAGE"));
}

PhoneApps::Outcome PhoneApps::startActivity(const QString &component)
{
    const QString package = component.section(QLatin1Char('/'), 0, 0);
    if (package.isEmpty() || !component.contains(QLatin1Char('/')))
        return failure(1, QStringLiteral("Error: Activity not started, unable to resolve Intent"));
    QString activity = component.section(QLatin1Char('/'), 1);
    // A leading dot is short for the package: com.rom1v.sndcpy/.Main becomes
    // com.rom1v.sndcpy.Main. The full name is used only in the error below.
    if (activity.startsWith(QLatin1Char('.')))
        activity.prepend(package);
    if (!isInstalled(package))
        return failure(1, QStringLiteral("Error: Activity class {%1/%2} does not exist.").arg(package, activity));
    // An app that already runs is kept, and the start still succeeds.
    if (package == QLatin1String(AudioPackage) && !m_audio) {
        m_audio = new SndcpyApp(m_phone, this);
        if (!m_audio->start(m_phone->config().soundStartDelayMs)) {
            // Removed at once, so audioApp() does not report an app without a socket and the next
            // start tries again.
            delete m_audio;
            return failure(1, QStringLiteral("Error: %1 could not open its socket").arg(package));
        }
    }
    return success(QStringLiteral("Starting: Intent { cmp=%1 }").arg(component));
}
