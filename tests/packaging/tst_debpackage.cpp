// Builds the Debian package from this build with cpack and looks at it the way dpkg and a
// desktop do: its listing and control fields, its desktop entry and icons, whether its
// dependencies cover what the program links and imports, and the program unpacked from it,
// started through the link on the command path.
#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Run
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, args);
    Run result;
    if (!process.waitForFinished(timeoutMs)) {
        result.err = "did not finish: " + process.errorString().toUtf8();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

struct ListingEntry
{
    QString mode;  // "-rwxr-xr-x"
    QString owner; // "root/root"
    QString linkTarget;
};

// Package names of one Depends field, alternatives included, without versions.
QSet<QString> dependedPackages(const QString &depends)
{
    QSet<QString> names;
    for (const QString &alternatives : depends.split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (const QString &choice : alternatives.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            names.insert(choice.section(QLatin1Char('('), 0, 0).trimmed());
    return names;
}

// The installed packages that hold a file matching `pattern` (dpkg -S).
QStringList owningPackages(const QString &pattern)
{
    const Run found = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), pattern});
    QStringList packages;
    for (const QString &line : QString::fromUtf8(found.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        for (const QString &name : line.section(QStringLiteral(": "), 0, 0).split(QStringLiteral(", ")))
            packages.append(name.section(QLatin1Char(':'), 0, 0).trimmed());
    return packages;
}

bool anyIn(const QStringList &candidates, const QSet<QString> &set)
{
    for (const QString &c : candidates)
        if (set.contains(c))
            return true;
    return false;
}

// The qmldir of an installed QML module, tried the ways the engine does: with the major
// version after any one part of the name, or without a version.
QString installedQmldir(const QString &uri, const QString &major)
{
    const QString base = QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath);
    const QStringList parts = uri.split(QLatin1Char('.'));
    QStringList candidates;
    for (int i = parts.size() - 1; i >= 0; --i) {
        QStringList versioned = parts;
        versioned[i] += QLatin1Char('.') + major;
        candidates << versioned.join(QLatin1Char('/'));
    }
    candidates << parts.join(QLatin1Char('/'));
    for (const QString &c : candidates) {
        const QString qmldir = base + QLatin1Char('/') + c + QStringLiteral("/qmldir");
        if (QFileInfo::exists(qmldir))
            return qmldir;
    }
    return QString();
}

// Whether the project provides the module itself: a qmldir in the sources declares it, or
// the program's C++ code names it (the registration's URI).
bool projectModule(const QString &uri)
{
    const QString src = QDir(testenv::sourceDir()).canonicalPath();
    const QString build = QDir(testenv::buildDir()).canonicalPath();
    const QRegularExpression declared(QStringLiteral("^module\\s+%1\\s*$").arg(QRegularExpression::escape(uri)),
                                      QRegularExpression::MultilineOption);
    QDirIterator it(src, {QStringLiteral("qmldir"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QFileInfo(it.next()).canonicalFilePath();
        if (path.startsWith(build + QLatin1Char('/')) || path.startsWith(src + QStringLiteral("/tests/"))
            || path.startsWith(src + QStringLiteral("/.git/")))
            continue;
        const QString text = QString::fromUtf8(testenv::readFile(path));
        if (it.fileName() == QLatin1String("qmldir") ? text.contains(declared)
                                                     : text.contains(QLatin1Char('"') + uri + QLatin1Char('"')))
            return true;
    }
    return false;
}

} // namespace

class TestDebPackage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir work_;
    QString deb_;
    QString root_; // the package unpacked with dpkg -x
    QMap<QString, ListingEntry> listing_;
    QMap<QString, QString> fields_;

    QString programFolder() const
    {
        return QFileInfo(root_ + QStringLiteral("/usr/bin/tavimo")).canonicalPath();
    }
    QMap<QString, QString> desktopEntry() const
    {
        QMap<QString, QString> entry;
        const QString text = QString::fromUtf8(
            testenv::readFile(root_ + QStringLiteral("/usr/share/applications/tavimo.desktop")));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                entry.insert(line.left(eq), line.mid(eq + 1));
        }
        return entry;
    }
    QString logText() const
    {
        return QString::fromUtf8(testenv::readFile(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Tavimo.log")));
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
        QVERIFY(work_.isValid());
        const QString out = work_.filePath(QStringLiteral("out"));
        const Run cpack = run(QStringLiteral(TAVIMO_CPACK),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out,
                               QStringLiteral("--config"), testenv::buildDir() + QStringLiteral("/CPackConfig.cmake")},
                              240000);
        QVERIFY2(cpack.code == 0, cpack.out + cpack.err);
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb_ = out + QLatin1Char('/') + debs.first();

        const Run contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb_});
        QVERIFY2(contents.code == 0, contents.err);
        for (const QString &line : QString::fromUtf8(contents.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // mode owner size date time path [-> target]
            const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(cols.size() == 6 || (cols.size() == 8 && cols[6] == QLatin1String("->")), qPrintable(line));
            listing_.insert(cols[5], {cols[0], cols[1], cols.size() == 8 ? cols[7] : QString()});
        }

        const Run control = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_});
        QVERIFY2(control.code == 0, control.err);
        QString key;
        for (const QString &line : QString::fromUtf8(control.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char(' '))) {
                fields_[key] += QLatin1Char('\n') + line;
            } else {
                key = line.section(QLatin1Char(':'), 0, 0);
                fields_.insert(key, line.section(QLatin1Char(':'), 1).trimmed());
            }
        }

        root_ = work_.filePath(QStringLiteral("root"));
        const Run extract = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root_});
        QVERIFY2(extract.code == 0, extract.err);
        root_ = QFileInfo(root_).canonicalFilePath();
    }

    void contents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mode");
        const QString hicolor = QStringLiteral("./usr/share/icons/hicolor/");
        QTest::newRow("link on the command path") << "./usr/bin/tavimo" << "lrwxrwxrwx";
        QTest::newRow("desktop entry") << "./usr/share/applications/tavimo.desktop" << "-rw-r--r--";
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const QString path = hicolor + QStringLiteral("%1x%1/apps/tavimo.png").arg(size);
            QTest::newRow(qPrintable(path)) << path << "-rw-r--r--";
        }
        QTest::newRow("scalable icon") << hicolor + "scalable/apps/tavimo.svg" << "-rw-r--r--";
    }
    void contents()
    {
        QFETCH(QString, path);
        QFETCH(QString, mode);
        QVERIFY2(listing_.contains(path), qPrintable(QStringList(listing_.keys()).join('\n')));
        QCOMPARE(listing_[path].mode, mode);
        QCOMPARE(listing_[path].owner, QStringLiteral("root/root"));
    }

    void programFolderHoldsProgramAndConfig()
    {
        // The link leads to the program; its installation data lies beside it.
        const QString folder = programFolder();
        QVERIFY2(!folder.isEmpty(), "the link on the command path leads nowhere");
        QVERIFY(folder.startsWith(root_ + QStringLiteral("/usr/")));
        const QString inPackage = QLatin1Char('.') + folder.mid(root_.size());
        QCOMPARE(listing_.value(inPackage + QStringLiteral("/tavimo")).mode, QStringLiteral("-rwxr-xr-x"));
        QCOMPARE(listing_.value(inPackage + QStringLiteral("/Config.ini")).mode, QStringLiteral("-rw-r--r--"));

        const QSettings config(folder + QStringLiteral("/Config.ini"), QSettings::IniFormat);
        QCOMPARE(config.value(QStringLiteral("default/version")).toString(), QStringLiteral(TAVIMO_PROJECT_VERSION));
        QCOMPARE(fields_.value(QStringLiteral("Version")), QStringLiteral(TAVIMO_PROJECT_VERSION));
    }

    void controlFields()
    {
        QCOMPARE(fields_.value(QStringLiteral("Package")), QStringLiteral("tavimo"));
        const Run arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
        QCOMPARE(fields_.value(QStringLiteral("Architecture")), QString::fromUtf8(arch.out).trimmed());
        for (const char *field : {"Maintainer", "Section", "Homepage", "Description"})
            QVERIFY2(!fields_.value(QLatin1String(field)).isEmpty(), field);
        // A summary line and a long description below it.
        QVERIFY(fields_.value(QStringLiteral("Description")).contains(QStringLiteral("\n ")));
    }

    void icons_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void icons()
    {
        QFETCH(int, size);
        const QImage icon(root_ + QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/tavimo.png").arg(size));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(size, size));
        int opaque = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                opaque += qAlpha(icon.pixel(x, y)) > 128;
        // The logo covers a good part of its square, not a stray corner.
        QVERIFY2(opaque >= size * size / 4, qPrintable(QString::number(opaque)));
    }

    void scalableIconIsSvg()
    {
        QFile svg(root_ + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/tavimo.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&svg);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
    }

    void desktopEntryIsValidAndPointsIntoThePackage()
    {
        const QString file = root_ + QStringLiteral("/usr/share/applications/tavimo.desktop");
        const Run validate = run(QStringLiteral("desktop-file-validate"), {QStringLiteral("--no-hints"), file});
        QVERIFY2(validate.code == 0 && validate.out.isEmpty() && validate.err.isEmpty(), validate.out + validate.err);

        const QMap<QString, QString> entry = desktopEntry();
        QVERIFY(QFileInfo(root_ + QStringLiteral("/usr/bin/") + entry.value(QStringLiteral("Exec"))).isExecutable());
        const QString icon = entry.value(QStringLiteral("Icon"));
        for (const QString &size : {QStringLiteral("48x48"), QStringLiteral("256x256")})
            QVERIFY2(QFileInfo::exists(root_ + QStringLiteral("/usr/share/icons/hicolor/%1/apps/%2.png").arg(size, icon)),
                     qPrintable(icon));
    }

    void dependsCoverLinkedLibraries()
    {
        const QSet<QString> depends = dependedPackages(fields_.value(QStringLiteral("Depends")));
        QVERIFY(depends.contains(QStringLiteral("adb")));
        const Run dynamic = run(QStringLiteral("objdump"), {QStringLiteral("-p"), programFolder() + QStringLiteral("/tavimo")});
        QVERIFY2(dynamic.code == 0, dynamic.err);
        const QRegularExpression needed(QStringLiteral("^\\s*NEEDED\\s+(\\S+)$"), QRegularExpression::MultilineOption);
        int libraries = 0;
        for (auto it = needed.globalMatch(QString::fromUtf8(dynamic.out)); it.hasNext(); ++libraries) {
            const QString library = it.next().captured(1);
            const QStringList owners = owningPackages(QStringLiteral("*/") + library);
            QVERIFY2(!owners.isEmpty(), qPrintable(library));
            QVERIFY2(anyIn(owners, depends), qPrintable(library + " from " + owners.join(',')));
        }
        QVERIFY(libraries >= 3); // at least Qt Core, the C++ library and the C library
    }

    void recommendsUdevRulesAndQtTranslations()
    {
        // Without the rules a freshly plugged phone is listed as "no permissions"; without Qt's
        // translations the file dialog's own texts stay English. Neither is required.
        const QSet<QString> recommended{QStringLiteral("android-sdk-platform-tools-common"),
                                        QStringLiteral("qttranslations5-l10n")};
        QCOMPARE(dependedPackages(fields_.value(QStringLiteral("Recommends"))), recommended);
        QVERIFY(!dependedPackages(fields_.value(QStringLiteral("Depends"))).intersects(recommended));
    }

    void dependsCoverQmlImports()
    {
        // The QML modules live in packages of their own, which no library scan finds.
        const QSet<QString> depends = dependedPackages(fields_.value(QStringLiteral("Depends")));
        const QRegularExpression import(QStringLiteral("^\\s*\\.?import\\s+([A-Za-z_][\\w.]*)\\s+(\\d+)"),
                                        QRegularExpression::MultilineOption);
        QSet<QString> checked;
        QDirIterator it(testenv::sourceDir() + QStringLiteral("/qml"), {QStringLiteral("*.qml"), QStringLiteral("*.js")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/qml/tests/")))
                continue;
            for (auto m = import.globalMatch(QString::fromUtf8(testenv::readFile(path))); m.hasNext();) {
                const auto match = m.next();
                const QString uri = match.captured(1);
                if (uri == QLatin1String("QtQml") || checked.contains(uri))
                    continue; // QtQml is the engine itself
                checked.insert(uri);
                const QString qmldir = installedQmldir(uri, match.captured(2));
                if (qmldir.isEmpty()) {
                    QVERIFY2(projectModule(uri), qPrintable(uri + " is neither installed nor the project's"));
                    continue;
                }
                const QStringList owners = owningPackages(qmldir);
                QVERIFY2(anyIn(owners, depends), qPrintable(uri + " comes from " + owners.join(',')));
            }
        }
        QVERIFY(checked.contains(QStringLiteral("QtQuick")));
    }

    void unpackedProgramFindsItsFolder()
    {
        // An update address of our own, so only this file can have given it to the program.
        // Nothing listens there: the front end's check fails quietly.
        const testenv::HeldPort unreachable;
        const QString updateUrl = QStringLiteral("http://127.0.0.1:%1/package-test.json").arg(unreachable.port());
        {
            QSettings config(programFolder() + QStringLiteral("/Config.ini"), QSettings::IniFormat);
            config.setValue(QStringLiteral("default/updateVersionUrl"), updateUrl);
        }

        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning, 20000);
        const QString display = QLatin1Char(':') + QString::fromUtf8(xvfb.readLine()).trimmed();
        QVERIFY2(display.size() > 1, xvfb.readAllStandardError());

        // The front end polls for phones through adb: a private adb server, started here so
        // that no adb client of the program forks one of its own (a client left mid-start by
        // the program's end would start it after the test), and stopped after the program
        // (declared first, so it outlives the program's process object).
        const QString adb = QStandardPaths::findExecutable(QStringLiteral("adb"));
        // Debian's adb is what the package depends on: the program must find it on PATH.
        QVERIFY2(!adb.isEmpty(), "adb is not on PATH (tools/debian-packages.txt installs it)");
        const QString adbPort = QString::number(testenv::freeTcpPort());
        const auto stopAdb = qScopeGuard([&] {
            run(adb, {QStringLiteral("-P"), adbPort, QStringLiteral("kill-server")});
        });
        QCOMPARE(run(adb, {QStringLiteral("-P"), adbPort, QStringLiteral("start-server")}).code, 0);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        // Qt names the plugin folders it searches, the program's own folder among them.
        env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        env.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"), adbPort);
        program.setProcessEnvironment(env);
        program.start(root_ + QStringLiteral("/usr/bin/tavimo"), QStringList());
        QVERIFY(program.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Loading Language: ")), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            logText().contains(QStringLiteral("checking directory path \"%1/").arg(programFolder())),
            qPrintable(logText().right(2000)), 30000);

        // The window appears, with the class the desktop entry tells the desktop to match.
        const QString wmClass = desktopEntry().value(QStringLiteral("StartupWMClass"));
        QVERIFY(!wmClass.isEmpty());
        const auto windowShown = [&] {
            const Run tree = run(QStringLiteral("xwininfo"),
                                 {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")});
            return tree.out.contains(QStringLiteral(" \"%1\")").arg(wmClass).toUtf8());
        };
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 30000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError());

        // What the front end logs once it checks for updates and polls for phones.
        // The update check reads the address from the program folder's Config.ini, so the
        // address it names shows which file the program found.
        QTRY_VERIFY2_WITH_TIMEOUT(logText().contains(QStringLiteral("CheckUpdate, downloading: ") + updateUrl),
                                  qPrintable(logText().right(2000)), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(logText().contains(QStringLiteral("adb: using the one on PATH")),
                                  qPrintable(logText().right(2000)), 30000);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(run(adb, {QStringLiteral("-P"), adbPort, QStringLiteral("kill-server")}).code, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!testenv::tcpListening(adbPort.toUShort()), 10000);
        xvfb.terminate();
        QVERIFY(xvfb.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestDebPackage)
#include "tst_debpackage.moc"
