/*
 * Finds theme values by going through candidate groups in a fixed order. Both lookups share that
 * order: themeValue stops at the first hit, while themeKeys merges the keys of all candidates.
 */
#include "theme/themelookup.h"

#include <QSet>

QStringList themeCandidateGroups(const QString &group, const QString &state)
{
    const QString colon = QStringLiteral(":");
    // For "Button" and "hover": "Button:hover", ":hover", "Button", "GENERAL". A state's general
    // group thus wins over the widget's stateless one.
    return {group + colon + state, colon + state, group, QStringLiteral("GENERAL")};
}

std::optional<QString> themeValue(const ThemeGroups &groups, const QString &group,
                                  const QString &state, const QString &key)
{
    for (const QString &name : themeCandidateGroups(group, state)) {
        const auto found = groups.constFind(name);
        if (found == groups.cend())
            continue;
        const auto value = found->constFind(key);
        // An empty value counts as found and ends the search.
        if (value != found->cend())
            return *value;
    }
    return std::nullopt;
}

QStringList themeKeys(const ThemeGroups &groups, const QString &group, const QString &state,
                      const QString &prefix)
{
    QSet<QString> keys;
    for (const QString &name : themeCandidateGroups(group, state)) {
        const auto found = groups.constFind(name);
        if (found == groups.cend())
            continue;
        for (auto it = found->cbegin(); it != found->cend(); ++it) {
            const QString &key = it.key();
            if (prefix.isEmpty()) {
                if (!key.contains(QLatin1Char('.')))
                    keys.insert(key);
            } else if (key.startsWith(prefix) && key.size() > prefix.size()) {
                // With the prefix "border.", the key "border.color" gives "color".
                keys.insert(key.mid(prefix.size()));
            }
        }
    }
    // A set has no dependable order; sorting makes the result repeatable.
    QStringList sorted(keys.cbegin(), keys.cend());
    sorted.sort();
    return sorted;
}
