// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <vector>

// Reads a scenario a line at a time, so that a scenario of any length costs
// one line's memory and time in proportion to its length. A scenario is
// UTF-8 text: NUL bytes, a UTF-16 or UTF-32 byte-order mark, invalid UTF-8
// and a line longer than kLongestLine are refused with the line they are on.
// Lines end in LF, CRLF or CR alone, whichever the editor wrote.
//
// The file is read twice: once whole, to check it, then again to play it.
// The second pass gives exactly the bytes the first one read, or an error:
// a file that changed in between (its size, its times or a piece of it) is
// refused before the first byte that differs is handed out.
class ScenarioReader
{
public:
    // No line of a real scenario comes near this.
    static constexpr int kLongestLine = 64 * 1024;

    // shownName is what messages call the file ("FILE" of "FILE:LINE: ...").
    // nativePath, when given, is the file's name as the system has it, bytes
    // that need not be text in any encoding (a name straight from argv).
    ScenarioReader(const QString& path, const QString& shownName,
                   const QByteArray& nativePath = QByteArray());

    // Opens the file; a pipe is copied into a private file first, so that the
    // scenario can be checked whole before any line is played.
    bool open(QString* error);
    const QString& fileName() const { return shownName; }
    // Back to the first line, once the first pass has reached the end: from
    // then on only what that pass read is read again.
    bool rewind(QString* error);

    enum class Result { Line, End, Error };
    // The next line, without its end, and its number.
    Result next(QString* line, int* number, QString* error);

private:
    struct Piece
    {
        qint64 size;
        QByteArray digest;
    };
    struct FileState
    {
        qint64 size = -1;
        qint64 modified = 0; // ns
        qint64 changed = 0;  // ns, the inode's
        bool operator==(const FileState& other) const
        {
            return size == other.size && modified == other.modified && changed == other.changed;
        }
    };

    bool spoolPipe(QString* error);
    bool fill(QString* error);
    FileState currentState() const;
    QString refusal(const QString& what) const;

    QString path;
    QString shownName;
    QByteArray nativePath;
    QFile file;
    std::unique_ptr<QTemporaryFile> spooled;
    QFile* device = nullptr;
    QByteArray buffer;
    int position = 0;
    bool atEnd = false;
    int lineNumber = 0;
    // What the first pass read, piece by piece, and the file as it was then.
    bool replaying = false;
    std::vector<Piece> pieces;
    std::size_t nextPiece = 0;
    FileState checkedState;
};
