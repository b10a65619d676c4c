/*
 * Parses theme text in one pass over its lines; the group being filled is all it remembers between
 * them.
 */
#include "theme/themefile.h"

#include <QStringList>

ThemeGroups parseThemeText(const QString &text)
{
    ThemeGroups groups;
    ThemeGroup *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const int comment = rawLine.indexOf(QLatin1Char(';'));
        const QString line = (comment < 0 ? rawLine : rawLine.left(comment)).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            groups.insert(name, ThemeGroup()); // replaces an earlier group of that name
            // Fetched again at every header, so the pointer is not used after a later insert may
            // have moved the groups.
            current = &groups[name];
            continue;
        }
        // Splits at the first "=", so "a = b = c" gives "a" the value "b = c".
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || !current)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!key.isEmpty())
            current->insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}
