#pragma once
// A shell command text split the way a POSIX shell splits one simple command: blanks
// separate words, single and double quotes and backslashes quote, leading NAME=value
// words are variable assignments. Anything that would make a real shell do more than
// run one program (; | & < > ( ) ` $ outside single quotes) is refused, so a command
// text can never reach further than the one command it names.
#include <QMap>
#include <QString>
#include <QStringList>

struct ShellCommandLine
{
    QMap<QString, QString> environment;
    QStringList words;

    // False with a message when the text is not one plain command.
    static bool parse(const QString &text, ShellCommandLine *result, QString *error);
};
