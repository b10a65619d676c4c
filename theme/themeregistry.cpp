/*
 * Holds the current theme and tells its users when it changes. load turns theme files into tables
 * by way of parseThemeText, classGroups hands those tables out, and themeChanged is the sign to
 * read them again.
 */
#include "theme/themeregistry.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

QString localFolder(const QString &path)
{
    // "qrc:/themes" becomes ":/themes", the form that QFile and QDir open.
    if (path.startsWith(QLatin1String("qrc:")))
        return QLatin1Char(':') + QUrl(path).path();
    if (path.startsWith(QLatin1String("file:")))
        return QUrl(path).toLocalFile();
    return path;
}

bool readText(const QString &fileName, QString *text)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace

ThemeRegistry &ThemeRegistry::instance()
{
    static ThemeRegistry registry;
    return registry;
}

bool ThemeRegistry::load(const QStringList &paths, const QString &theme)
{
    for (const QString &path : paths) {
        const QDir folder(QDir(localFolder(path)).filePath(theme));
        QString mainText;
        // A folder without a readable main.ini only means that the next path is tried.
        if (!readText(folder.filePath(QStringLiteral("main.ini")), &mainText))
            continue;
        const ThemeGroups main = parseThemeText(mainText);
        const ThemeGroup controls = main.value(QStringLiteral("CONTROLS"));
        // Filled on the side and put in place at the end. A class file that can't be read costs a
        // warning and leaves out that class alone.
        QHash<QString, ThemeGroups> classes;
        for (auto it = controls.cbegin(); it != controls.cend(); ++it) {
            QString classText;
            if (readText(folder.filePath(it.value()), &classText))
                classes.insert(it.key(), parseThemeText(classText));
            else
                qWarning().noquote() << "Theme" << theme << "misses" << it.value();
        }
        // Name and tables are replaced before the signal, because listeners read them while
        // handling it.
        m_themeName = theme;
        m_classes = classes;
        emit themeChanged();
        return true;
    }
    qWarning().noquote() << "Theme not found:" << theme << paths;
    return false;
}

const ThemeGroups &ThemeRegistry::classGroups(const QString &className) const
{
    // Gives a reference to return for unknown classes. References to found entries last only until
    // the next load replaces the table.
    static const ThemeGroups none;
    const auto found = m_classes.constFind(className);
    return found == m_classes.cend() ? none : *found;
}

void ThemeRegistry::setMouseAreaCursorShape(int shape)
{
    if (shape == m_cursorShape)
        return;
    m_cursorShape = shape;
    emit mouseAreaCursorShapeChanged();
}
