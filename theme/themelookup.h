#pragma once

#include "theme/themefile.h"

#include <QStringList>

#include <optional>

// The groups of a class's theme file that may supply a widget's value, best first:
// "<group>:<state>", ":<state>", "<group>", "GENERAL".
QStringList themeCandidateGroups(const QString &group, const QString &state);

// The value of key for a widget of the given group and state: the first candidate group
// that has the key supplies it; nothing when none has it.
std::optional<QString> themeValue(const ThemeGroups &groups, const QString &group,
                                  const QString &state, const QString &key);

// Every key beginning with prefix that any candidate group holds, without the prefix, sorted;
// an empty prefix gives the keys that hold no dot.
QStringList themeKeys(const ThemeGroups &groups, const QString &group, const QString &state,
                      const QString &prefix);
