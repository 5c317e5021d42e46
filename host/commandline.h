// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// dokk-host's command line, read once, before the application is made: Qt's
// high-DPI scaling must be chosen then, as a real messenger does in main().
// Qt's parser reads it. Every word that may be a file name reaches the parser
// as a stand-in, so that a name is given back byte for byte as the system
// spelled it, even where it is no valid text in the locale's encoding.
class CommandLine
{
public:
    CommandLine(int argc, char** argv, const QString& description, const QString& defaultPlugin);

    bool read(QString* error); // false, with Qt's words, when it is not well formed
    bool helpAsked() const;
    QString helpText() const; // once the application is made

    bool hasScenario() const;
    int scenarioCount() const;
    QString scenario() const;          // as text
    QByteArray nativeScenario() const; // as the system spelled it
    QString plugin() const;
    bool hasPng() const;
    QString png() const;
    bool hasSettings() const;
    QString settings() const;
    bool hasQtScaling() const;
    QString qtScaling() const;
    QString locale() const; // the host's interface language, as Qt names locales
    bool quiet() const;
    bool checkRules() const; // --check-rules
    // Of options written as on a command line ("--locale ru", "--qt-scaling=1.5",
    // "--quiet"), those this one does not give, each as written.
    QStringList notGiven(const QStringList& options) const;

private:
    QString text(const QString& parsed) const;

    QStringList arguments; // what the parser sees, stand-ins included
    QStringList texts;     // each word as text, by its place
    QList<QByteArray> bytes;
    QCommandLineParser parser;
    QCommandLineOption pluginOption;
    QCommandLineOption pngOption;
    QCommandLineOption quietOption;
    QCommandLineOption rulesOption;
    QCommandLineOption settingsOption;
    QCommandLineOption qtScalingOption;
    QCommandLineOption localeOption;
};
