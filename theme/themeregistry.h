#pragma once

#include "theme/themefile.h"

#include <QObject>
#include <QStringList>

// The loaded theme: one table of groups per widget class, read from the theme's main.ini
// (group CONTROLS maps a class name to its file) and the class files beside it.
// Process-wide, used on the GUI thread only; the documents see it as the singleton TTheme.
class ThemeRegistry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString themeName READ themeName NOTIFY themeChanged)
    Q_PROPERTY(int mouseAreaCursorShape READ mouseAreaCursorShape NOTIFY mouseAreaCursorShapeChanged)
public:
    static ThemeRegistry &instance();

    // Looks for "<path>/<theme>/main.ini" in each path in turn (a "qrc:" or "file:" address,
    // or a plain folder) and loads the first theme found. False, and the old theme kept,
    // when none is found.
    bool load(const QStringList &paths, const QString &theme);

    QString themeName() const { return m_themeName; }
    // The groups of a class's file; empty when the class has no file in the theme.
    const ThemeGroups &classGroups(const QString &className) const;

    int mouseAreaCursorShape() const { return m_cursorShape; }
    void setMouseAreaCursorShape(int shape);

signals:
    void themeChanged();
    void mouseAreaCursorShapeChanged();

private:
    ThemeRegistry() = default;

    QString m_themeName;
    QHash<QString, ThemeGroups> m_classes;
    int m_cursorShape = Qt::PointingHandCursor;
};
