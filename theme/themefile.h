#pragma once

#include <QHash>
#include <QString>

// One theme file: groups by name, each a table of keys to values, as text.
using ThemeGroup = QHash<QString, QString>;
using ThemeGroups = QHash<QString, ThemeGroup>;

// Reads the text of a theme file. ";" starts a comment that runs to the end of the line,
// "[name]" opens a group, "key = value" sets a key of the current group (both trimmed).
// A later group of the same name replaces the earlier one. Keys before the first group and
// lines that are none of these are ignored.
ThemeGroups parseThemeText(const QString &text);
