// SPDX-License-Identifier: MIT

#include "tests/fuzz/fuzzdictionary.h"

#include "host/scenariolanguage.h"
#include "tests/fuzz/faultyverbs.h"

#include <QStringList>

namespace {

// What no table holds: a format string's placeholder, in texts that Qt's
// arg() might read, a line feed, which ends a line inside a word, and the
// names of monitors other than the main one: a monitor a line adds, and the
// one a move to a scaling no monitor has adds ("at-PERCENT").
const char* const kPieces[] = {"%1", "\n", "side", "monitor side ", "at-150", "on side "};

QByteArray entry(const QByteArray& text)
{
    QByteArray quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c >= 0x20 && c < 0x7f) {
            quoted += c;
        } else {
            quoted += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        }
    }
    return quoted + "\"\n";
}

} // namespace

QByteArray fuzzDictionary()
{
    QStringList entries;
    auto add = [&entries](const QString& text) {
        if (!text.isEmpty() && !entries.contains(text))
            entries << text;
    };
    for (const QString& keyword : scenarioKeywords())
        add(keyword);
    for (const ScenarioForm& form : scenarioForms()) {
        const QString verb = QString::fromLatin1(form.verb);
        add(verb + QLatin1Char(' '));
        if (!form.words.empty() && form.words.front().kind == WordKind::Choice)
            for (const QString& choice :
                 QString::fromLatin1(form.words.front().choices).split(QLatin1Char('|')))
                add(verb + QLatin1Char(' ') + choice +
                    (form.words.size() > 1 ? QStringLiteral(" ") : QString()));
    }
    for (const faulty::Verb& verb : faulty::verbs) {
        add(QLatin1String(verb.verb) + QLatin1Char(' '));
        if (verb.words)
            for (const QString& word : QString::fromLatin1(verb.words).split(QLatin1Char('|'))) {
                add(word);
                add(QLatin1String(verb.verb) + QLatin1Char(' ') + word);
            }
    }
    for (const char* piece : kPieces)
        add(QString::fromLatin1(piece));
    QByteArray dictionary = "# Made by fuzzDictionary() (tests/fuzz/fuzzdictionary.cpp) from the scenario "
                            "language's tables\n";
    for (const QString& text : qAsConst(entries))
        dictionary += entry(text.toUtf8());
    return dictionary;
}
