/*
 * Turns two document properties into theme loads. Each setter stores its value, signals the change
 * and calls loadTheme, which waits until the document is complete and both values are filled. The
 * cursor shape is not kept here: calls go to ThemeRegistry, and its change signal is passed on.
 */
#include "theme/t2dworld.h"

#include "theme/themeregistry.h"

T2DWorld::T2DWorld(QObject *parent) : QObject(parent)
{
    connect(&ThemeRegistry::instance(), &ThemeRegistry::mouseAreaCursorShapeChanged, this,
            &T2DWorld::mouseAreaCursorShapeChanged);
}

void T2DWorld::setAppThemePaths(const QStringList &paths)
{
    if (paths == m_paths)
        return;
    m_paths = paths;
    emit appThemePathsChanged();
    loadTheme();
}

void T2DWorld::setAppStartupTheme(const QString &theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    emit appStartupThemeChanged();
    loadTheme();
}

int T2DWorld::mouseAreaCursorShape() const
{
    return ThemeRegistry::instance().mouseAreaCursorShape();
}

void T2DWorld::setMouseAreaCursorShape(int shape)
{
    ThemeRegistry::instance().setMouseAreaCursorShape(shape);
}

void T2DWorld::componentComplete()
{
    // Set first, because loadTheme does nothing while it is false.
    m_complete = true;
    loadTheme();
}

void T2DWorld::loadTheme()
{
    // While the document is still being built the two properties arrive one at a time.
    if (m_complete && !m_theme.isEmpty() && !m_paths.isEmpty())
        ThemeRegistry::instance().load(m_paths, m_theme);
}
