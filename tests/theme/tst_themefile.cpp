/*
 * Checks the theme text parser and the lookups built on it, without a registry or files. Parser
 * rows compare the whole result, so a group or key too many fails as well. Lookup and key rows
 * parse one shared sample text again for each row and ask it for a group, a state and a key or
 * prefix.
 */
#include "theme/themefile.h"
#include "theme/themelookup.h"

#include <QtTest>

namespace {

using Expected = QHash<QString, ThemeGroup>;

// The lookup and key rows depend on which group holds which key here. For instance, radius is in
// [green] and [:hover] but not in [green:hover], and width is in [GENERAL] alone; moving a key
// changes what several rows prove.
const char sampleClass[] = R"(; a class file
[GENERAL]
color = #111111
opacity = 1
width = 10

[green]
color = #37d473   ; the normal face
radius = 8
border.color = #bbbbbb

[green:hover]
color = #5ae286

[:hover]
opacity = 0.5
radius = 3

[:press]
color = #000001
)";

} // namespace

class TestThemeFile : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Expected>("expected");

        QTest::newRow("empty") << "" << Expected();
        QTest::newRow("group and keys trimmed")
            << "[ g ]\n  color   =  #fff  \nradius=8\n"
            << Expected{{"g", {{"color", "#fff"}, {"radius", "8"}}}};
        QTest::newRow("comments, whole line and after a value")
            << "; header\n[g]\n;color = #000\ncolor = #fff ; white\n"
            << Expected{{"g", {{"color", "#fff"}}}};
        // The groups are not merged: radius = 4 from the first [g] must be gone.
        QTest::newRow("later group of the same name replaces the earlier")
            << "[g]\ncolor = #000\nradius = 4\n[h]\nx = 1\n[g]\ncolor = #fff\n"
            << Expected{{"g", {{"color", "#fff"}}}, {"h", {{"x", "1"}}}};
        QTest::newRow("later key in one group wins")
            << "[g]\nx = 1\nx = 2\n" << Expected{{"g", {{"x", "2"}}}};
        // The line "= 3" has an empty key and is dropped, while "y = a=b" is split at its first
        // '=' and keeps "a=b".
        QTest::newRow("keys before any group and lines without '=' are ignored")
            << "x = 1\n[g]\nnonsense\n= 3\ny = a=b\n" << Expected{{"g", {{"y", "a=b"}}}};
        QTest::newRow("empty value and empty group kept")
            << "[g]\nsource =\n[empty]\n"
            << Expected{{"g", {{"source", ""}}}, {"empty", {}}};
        QTest::newRow("state groups, border keys and CRLF")
            << "[b:hover]\r\nborder.width = 1\r\nborder.color = #02C160\r\n"
            << Expected{{"b:hover", {{"border.width", "1"}, {"border.color", "#02C160"}}}};
        QTest::newRow("UTF-8 text") << QString::fromUtf8("[g]\nauthor = 作者\n")
                                    << Expected{{"g", {{"author", QString::fromUtf8("作者")}}}};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Expected, expected);
        QCOMPARE(parseThemeText(text), expected);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "-" for no value

        QTest::newRow("1: group:state first") << "green" << "hover" << "color" << "#5ae286";
        // [green:hover] has no radius, so the search goes on to [:hover] and finds 3 before it
        // reaches the 8 in [green].
        QTest::newRow("2: :state before group") << "green" << "hover" << "radius" << "3";
        QTest::newRow("2: :state for a group without that state") << "other" << "press" << "color" << "#000001";
        // [:press] holds a color but no radius, so the search falls through to [green].
        QTest::newRow("3: group when no state group has it") << "green" << "press" << "radius" << "8";
        QTest::newRow("3: group in the normal state") << "green" << "normal" << "color" << "#37d473";
        QTest::newRow("4: GENERAL last") << "green" << "hover" << "width" << "10";
        QTest::newRow("4: GENERAL for an unknown group") << "nothing" << "normal" << "color" << "#111111";
        QTest::newRow(":state beats GENERAL") << "green" << "hover" << "opacity" << "0.5";
        QTest::newRow("border key from the group") << "green" << "hover" << "border.color" << "#bbbbbb";
        QTest::newRow("missing everywhere") << "green" << "hover" << "border.width" << "-";
        QTest::newRow("key case matters") << "green" << "normal" << "Color" << "-";
    }
    void lookup()
    {
        QFETCH(QString, group);
        QFETCH(QString, state);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const std::optional<QString> value = themeValue(parseThemeText(sampleClass), group, state, key);
        // "-" stands for a missing value, so a key that is there with an empty text would still be
        // told apart from one that is not.
        QCOMPARE(value.value_or(QStringLiteral("-")), expected);
    }

    void lookupWithoutGeneral()
    {
        // With no [GENERAL] group to fall back on, an unknown group gives no value, and so does an
        // empty set of groups.
        const ThemeGroups groups = parseThemeText("[g]\ncolor = #fff\n");
        QVERIFY(!themeValue(groups, "h", "normal", "color"));
        QVERIFY(!themeValue(ThemeGroups(), "g", "normal", "color"));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");

        // Keys come from all the groups the lookup would search, each once and in alphabetical
        // order: color is in three of them but listed once. border.color is left out because it
        // belongs to a prefix.
        QTest::newRow("plain keys of every candidate group")
            << "green" << "hover" << "" << QStringList{"color", "opacity", "radius", "width"};
        QTest::newRow("border keys without the prefix")
            << "green" << "normal" << "border." << QStringList{"color"};
        QTest::newRow("nothing under an unknown prefix") << "green" << "normal" << "shadow." << QStringList();
    }
    void keys()
    {
        QFETCH(QString, group);
        QFETCH(QString, state);
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        QCOMPARE(themeKeys(parseThemeText(sampleClass), group, state, prefix), expected);
    }
};

QTEST_GUILESS_MAIN(TestThemeFile)
#include "tst_themefile.moc"
