#include "util/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

void copyToClipboard(const QString &text)
{
    // Only a GUI application has a clipboard (tools and tests may run a core application).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
