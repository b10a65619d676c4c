/*
 * Publishes the theme types to QML; TTheme is the same ThemeRegistry object that the C++ code
 * uses.
 */
#include "theme/toou2d.h"

#include "theme/t2dworld.h"
#include "theme/themeregistry.h"
#include "theme/tthemebinder.h"

#include <QtQml>

void registerToou2D()
{
    const char uri[] = "Toou2D";
    qmlRegisterType<T2DWorld>(uri, 1, 0, "T2DWorld");
    qmlRegisterType<TThemeBinder>(uri, 1, 0, "TThemeBinder");
    qmlRegisterSingletonInstance(uri, 1, 0, "TTheme", &ThemeRegistry::instance());
}
