#include "util/filepicker.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>

FilePicker::FilePicker(QObject *parent) : QObject(parent) {}

FilePicker::~FilePicker() = default;

QString FilePicker::startFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

void FilePicker::open(QWindow *window, const QString &title, const QStringList &filters)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("File dialog: not available without a QApplication");
        return;
    }
    if (dialog_ && dialog_->isVisible()) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    // A new dialog each time, so it opens in the start folder as it is now.
    const QString folder = startFolder();
    dialog_ = std::make_unique<QFileDialog>(nullptr, title, folder);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_->setFileMode(QFileDialog::ExistingFile);
    dialog_->setNameFilters(filters);
    dialog_->setWindowModality(Qt::WindowModal);
    if (window) {
        // The dialog has no parent widget: the window behind it is its transient parent, which
        // keeps it in front, blocks that window while it is open and is handed to a native dialog.
        dialog_->createWinId();
        dialog_->windowHandle()->setTransientParent(window);
        // Qt centres a dialog on its parent widget only; a desktop's own dialog places itself.
        dialog_->adjustSize();
        QRect frame = dialog_->rect();
        frame.moveCenter(window->geometry().center());
        if (const QScreen *screen = window->screen()) {
            const QRect room = screen->availableGeometry();
            frame.moveLeft(std::max(room.x(), std::min(frame.x(), room.x() + room.width() - frame.width())));
            frame.moveTop(std::max(room.y(), std::min(frame.y(), room.y() + room.height() - frame.height())));
        }
        dialog_->move(frame.topLeft());
    }
    connect(dialog_.get(), &QFileDialog::fileSelected, this, &FilePicker::chosen);
    qInfo().noquote() << "File dialog:" << title << "in" << QDir::toNativeSeparators(folder);
    dialog_->show();
}
