// SPDX-License-Identifier: MIT

#include "host/scenarioreader.h"

#include "host/interruption.h"
#include "host/runtimefolder.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr qint64 kPiece = 64 * 1024;
// A pipe is copied before it is played; no scenario needs more than this.
constexpr qint64 kPipeLimit = 256 * 1024 * 1024;

QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

ScenarioReader::ScenarioReader(const QString& path, const QString& shownName, const QByteArray& nativePath)
    : path(path), shownName(shownName), nativePath(nativePath), file(path)
{
}

bool ScenarioReader::open(QString* error)
{
    if (!nativePath.isEmpty()) {
        // Qt would decode the name as text first, and a name with a byte that
        // is not would name another file.
        // A FIFO's open would wait for a writer, deaf to SIGINT and SIGTERM
        // if they came just before it: opened without waiting, it is waited
        // on as a pipe's next piece is, which looks for them.
        int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            *error =
                QStringLiteral("cannot read %1: %2")
                    .arg(path, fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString());
            if (fd >= 0)
                ::close(fd);
            return false;
        }
    } else if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    device = &file;
    if (file.isSequential() && !spoolPipe(error))
        return false;
    if (!device->seek(0)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, device->errorString());
        return false;
    }
    return true;
}

bool ScenarioReader::spoolPipe(QString* error)
{
    if (const QString problem = temporaryFolderProblem(); !problem.isEmpty()) {
        *error = QStringLiteral("cannot keep a copy of %1: %2").arg(path, problem);
        return false;
    }
    spooled = std::make_unique<QTemporaryFile>();
    if (!spooled->open()) {
        *error = QStringLiteral("cannot keep a copy of %1: %2").arg(path, spooled->errorString());
        return false;
    }
    // Copy piece by piece; the reading pass still refuses NUL bytes, so a
    // stream of them stops at the first piece read back.
    qint64 copied = 0;
    std::vector<char> chunk(kPiece);
    for (;;) {
        // Read by hand: Qt would wait on through a signal, and a pipe may never
        // end. A signal that comes between two reads interrupts no read, so
        // the wait for the next piece looks at it every tenth of a second.
        pollfd waiting{file.handle(), POLLIN, 0};
        int ready = 0;
        while (!interruption::caught() && (ready = ::poll(&waiting, 1, 100)) == 0) {
        }
        if (interruption::caught()) {
            errno = EINTR;
            *error =
                QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        const ssize_t got = ready < 0 ? -1 : ::read(file.handle(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR && !interruption::caught())
            continue;
        if (got < 0) {
            *error =
                QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (got == 0)
            break;
        const QByteArray piece(chunk.data(), int(got));
        copied += piece.size();
        if (copied > kPipeLimit) {
            *error = QStringLiteral("%1 holds more than %2 MB, more than a scenario from a pipe may hold; "
                                    "write it to a file and name that")
                         .arg(shownName)
                         .arg(kPipeLimit / (1024 * 1024));
            return false;
        }
        if (spooled->write(piece) != piece.size() || !spooled->flush()) {
            *error = QStringLiteral("cannot keep a copy of %1: %2").arg(path, spooled->errorString());
            return false;
        }
        if (piece.contains('\0'))
            break; // refused when read back; no need to read the rest
    }
    device = spooled.get();
    return true;
}

ScenarioReader::FileState ScenarioReader::currentState() const
{
    FileState state;
    struct stat status;
    if (::fstat(device->handle(), &status) != 0)
        return state;
    state.size = status.st_size;
    state.modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    state.changed = qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return state;
}

bool ScenarioReader::rewind(QString* error)
{
    if (!replaying && atEnd) {
        // The first pass read it all: what it read is what will be played.
        replaying = true;
    } else if (!replaying) {
        pieces.clear();
        checkedState = FileState();
    }
    if (replaying && !(currentState() == checkedState)) {
        *error = QStringLiteral("%1 changed after it was checked (its size or time is not what it was); "
                                "nothing of it was played")
                     .arg(shownName);
        return false;
    }
    if (!device->seek(0)) {
        *error = QStringLiteral("cannot read %1 again: %2").arg(path, device->errorString());
        return false;
    }
    buffer.clear();
    position = 0;
    atEnd = false;
    lineNumber = 0;
    nextPiece = 0;
    return true;
}

QString ScenarioReader::refusal(const QString& what) const
{
    return QStringLiteral("%1:%2: error: %3").arg(shownName).arg(lineNumber).arg(what);
}

bool ScenarioReader::fill(QString* error)
{
    // Only what is left of the line being read is kept: a line is bounded, so
    // this copies a bounded amount per piece, and reading stays linear.
    buffer.remove(0, position);
    position = 0;
    const qint64 wanted = replaying ? (nextPiece < pieces.size() ? pieces[nextPiece].size : 0) : kPiece;
    const QByteArray piece = wanted > 0 ? device->read(wanted) : QByteArray();
    if (wanted > 0 && piece.isEmpty() && !device->atEnd()) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, device->errorString());
        return false;
    }
    if (replaying) {
        if (piece.size() != wanted || (wanted > 0 && digestOf(piece) != pieces[nextPiece].digest)) {
            *error =
                refusal(QStringLiteral("%1 changed after it was checked; nothing from here on was played")
                            .arg(shownName));
            return false;
        }
    } else if (!piece.isEmpty()) {
        pieces.push_back(Piece{piece.size(), digestOf(piece)});
    }
    if (piece.isEmpty()) {
        if (!replaying)
            checkedState = currentState();
        atEnd = true;
        return true;
    }
    ++nextPiece;
    buffer += piece;
    return true;
}

ScenarioReader::Result ScenarioReader::next(QString* line, int* number, QString* error)
{
    auto refuse = [&](const char* what) {
        *error = refusal(QStringLiteral("%1: a scenario is UTF-8 text").arg(QLatin1String(what)));
        return Result::Error;
    };
    auto tooLong = [&] {
        *error = refusal(QStringLiteral("the line is longer than %1 bytes, which no scenario line needs")
                             .arg(kLongestLine));
        return Result::Error;
    };
    // A UTF-8 byte-order mark before the first line is no part of its length.
    const bool firstLine = lineNumber == 0;
    const auto longest = [&] {
        return kLongestLine + (firstLine && position == 0 && buffer.startsWith("\xef\xbb\xbf") ? 3 : 0);
    };
    // Find the line's end, reading on until there is one or the file ends.
    // A CR at the end of the buffer may be the first half of a CRLF.
    int end = -1;
    int scanned = 0; // bytes past `position` known to hold no line end
    for (;;) {
        for (int i = position + scanned; i < buffer.size(); ++i) {
            const char c = buffer.at(i);
            if (c == '\n' || (c == '\r' && (i + 1 < buffer.size() || atEnd))) {
                end = i;
                break;
            }
        }
        if (end >= 0 || atEnd)
            break;
        scanned = qMax(0, buffer.size() - position - 1);
        if (scanned > longest()) {
            ++lineNumber;
            return tooLong(); // without reading the rest of it
        }
        if (!fill(error))
            return Result::Error;
    }
    if (end < 0 && position >= buffer.size())
        return Result::End;

    ++lineNumber;
    const int stop = end >= 0 ? end : buffer.size();
    if (stop - position > longest())
        return tooLong();
    QByteArray bytes = buffer.mid(position, stop - position);
    position = stop;
    if (end >= 0)
        position += buffer.at(end) == '\r' && end + 1 < buffer.size() && buffer.at(end + 1) == '\n' ? 2 : 1;

    if (lineNumber == 1) {
        // UTF-32's little-endian mark starts as UTF-16's does.
        if (bytes.startsWith(QByteArray("\xff\xfe\0\0", 4)) ||
            bytes.startsWith(QByteArray("\0\0\xfe\xff", 4)))
            return refuse("a UTF-32 byte-order mark");
        if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
            return refuse("a UTF-16 byte-order mark");
        if (bytes.startsWith("\xef\xbb\xbf"))
            bytes.remove(0, 3); // a UTF-8 byte-order mark says nothing more
    }
    if (bytes.contains('\0'))
        return refuse("a NUL byte");
    // Anywhere else it is an invisible character that would end up in a word:
    // most likely two files joined together.
    if (bytes.contains("\xef\xbb\xbf"))
        return refuse("a byte-order mark after the start of the file");
    *line = QString::fromUtf8(bytes);
    if (line->toUtf8() != bytes)
        return refuse("invalid UTF-8");
    *number = lineNumber;
    return Result::Line;
}
