#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// Reads a scenario a line at a time, so that a scenario of any length costs
// one line's memory. A scenario is UTF-8 text: NUL bytes, a UTF-16 byte-order
// mark and invalid UTF-8 are refused with the line they are on. Lines end in
// LF, CRLF or CR alone, whichever the editor wrote.
class ScenarioReader
{
public:
    // shownName is what messages call the file ("FILE" of "FILE:LINE: ...").
    // nativePath, when given, is the file's name as the system has it, bytes
    // that need not be text in any encoding (a name straight from argv).
    ScenarioReader(const QString& path, const QString& shownName,
                   const QByteArray& nativePath = QByteArray());

    // Opens the file; a pipe is copied into a private file first, so that the
    // scenario can be checked whole before any line is played.
    bool open(QString* error);
    const QString& fileName() const { return shownName; }
    // Back to the first line.
    bool rewind(QString* error);

    enum class Result { Line, End, Error };
    // The next line, without its end, and its number.
    Result next(QString* line, int* number, QString* error);

private:
    bool fill(QString* error);

    QString path;
    QString shownName;
    QByteArray nativePath;
    QFile file;
    std::unique_ptr<QTemporaryFile> spooled;
    QIODevice* device = nullptr;
    QByteArray buffer;
    int position = 0;
    bool atEnd = false;
    int lineNumber = 0;
};
