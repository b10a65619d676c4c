// The file dialog behind "Choose file…": the folder it opens in, what it shows first, that it
// sits in front of (and centred on) the window it was opened for, and that only a chosen file
// comes back.
#include "util/filepicker.h"

#include <QApplication>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {
QFileDialog *shownDialog()
{
    QFileDialog *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) {
            if (found)
                return nullptr; // more than one: never wanted
            found = dialog;
        }
    }
    return found;
}

bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}
} // namespace

class TestFilePicker : public QObject
{
    Q_OBJECT
private slots:
    // One home for the run, emptied for each test: Qt keeps the configuration folder it first
    // saw (the file dialog writes its state there), and a home of each test's own would be
    // written again after it was removed.
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toUtf8());
    }
    void init()
    {
        QDir home(home_.path());
        QVERIFY(home.removeRecursively());
        QVERIFY(home.mkpath("."));
    }

    void startFolder_data()
    {
        QTest::addColumn<QString>("userDirs"); // XDG_DOWNLOAD_DIR line, "" for none
        QTest::addColumn<QString>("made");     // folder made below home, "" for none
        QTest::addColumn<QString>("expected"); // below home, "" for home itself
        QTest::newRow("Downloads") << "" << "Downloads" << "Downloads";
        QTest::newRow("no Downloads: home") << "" << "" << "";
        QTest::newRow("the user's own download folder") << "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\""
                                                        << "Téléchargements" << "Téléchargements";
        QTest::newRow("the user's download folder missing: home")
            << "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"" << "Downloads" << "";
    }
    void startFolder()
    {
        QFETCH(QString, userDirs);
        QFETCH(QString, made);
        QFETCH(QString, expected);
        const QDir home(home_.path());
        if (!userDirs.isEmpty()) {
            QVERIFY(home.mkpath(".config"));
            QFile dirs(home.filePath(".config/user-dirs.dirs"));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write(userDirs.toUtf8() + "\n");
        }
        if (!made.isEmpty())
            QVERIFY(home.mkpath(made));
        QCOMPARE(FilePicker::startFolder(), expected.isEmpty() ? home.path() : home.filePath(expected));
    }

    void choosesOrCancels_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void choosesOrCancels()
    {
        QFETCH(bool, accept);
        const QDir home(home_.path());
        QVERIFY(home.mkpath("Downloads"));
        const QString file = home.filePath("Downloads/scrcpy-server-v3.0.2");
        QVERIFY(writeFile(file));
        QWindow window;
        window.setGeometry(300, 250, 700, 560);
        window.show();

        FilePicker picker;
        QSignalSpy chosen(&picker, &FilePicker::chosen);
        const QStringList filters{"Server (scrcpy-server*)", "All (*)"};
        picker.open(&window, "Pick it", filters);
        QFileDialog *dialog = shownDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Pick it"));
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(home.filePath("Downloads")).canonicalPath());
        QCOMPARE(dialog->nameFilters(), filters);
        QCOMPARE(dialog->selectedNameFilter(), filters.first());
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QVERIFY(dialog->windowHandle());
        QCOMPARE(dialog->windowHandle()->transientParent(), &window);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // Centred on the window, as a dialog with a parent widget would be.
        QVERIFY2((dialog->geometry().center() - window.geometry().center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("dialog at %1,%2").arg(dialog->x()).arg(dialog->y())));
        // Opened again while it shows: the same dialog, not a second one.
        picker.open(&window, "Pick it", filters);
        QCOMPARE(shownDialog(), dialog);

        if (accept) {
            dialog->selectFile(file);
            QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        } else {
            QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        }
        QVERIFY(!shownDialog());
        QCOMPARE(chosen.count(), accept ? 1 : 0);
        if (accept)
            QCOMPARE(chosen.first().first().toString(), file);
    }

private:
    QTemporaryDir home_;
};

QTEST_MAIN(TestFilePicker)
#include "tst_filepicker.moc"
