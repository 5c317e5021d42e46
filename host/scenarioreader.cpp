#include "host/scenarioreader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr qint64 kPiece = 64 * 1024;
// A pipe is copied before it is played; no scenario needs more than this.
constexpr qint64 kPipeLimit = 256 * 1024 * 1024;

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
        const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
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
    if (file.isSequential()) {
        spooled = std::make_unique<QTemporaryFile>();
        if (!spooled->open()) {
            *error = QStringLiteral("cannot keep a copy of %1: %2").arg(path, spooled->errorString());
            return false;
        }
        // Copy piece by piece; the reading pass still refuses NUL bytes, so a
        // stream of them stops at the first piece read back.
        qint64 copied = 0;
        for (;;) {
            const QByteArray piece = file.read(kPiece);
            if (piece.isEmpty())
                break;
            copied += piece.size();
            if (copied > kPipeLimit) {
                *error =
                    QStringLiteral("%1 holds more than %2 MB, more than a scenario from a pipe may hold; "
                                   "write it to a file and name that")
                        .arg(shownName)
                        .arg(kPipeLimit / (1024 * 1024));
                return false;
            }
            if (spooled->write(piece) != piece.size()) {
                *error = QStringLiteral("cannot keep a copy of %1: %2").arg(path, spooled->errorString());
                return false;
            }
            if (piece.contains('\0'))
                break; // refused when read back; no need to read the rest
        }
        device = spooled.get();
    }
    return rewind(error);
}

bool ScenarioReader::rewind(QString* error)
{
    if (!device->seek(0)) {
        *error = QStringLiteral("cannot read %1 again: %2").arg(path, device->errorString());
        return false;
    }
    buffer.clear();
    position = 0;
    atEnd = false;
    lineNumber = 0;
    return true;
}

bool ScenarioReader::fill(QString* error)
{
    const QByteArray piece = device->read(kPiece);
    if (piece.isEmpty()) {
        if (!device->atEnd()) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, device->errorString());
            return false;
        }
        atEnd = true;
        return true;
    }
    buffer = buffer.mid(position) + piece;
    position = 0;
    return true;
}

ScenarioReader::Result ScenarioReader::next(QString* line, int* number, QString* error)
{
    auto refuse = [&](const char* what) {
        *error = QStringLiteral("%1:%2: error: %3: a scenario is UTF-8 text")
                     .arg(shownName)
                     .arg(lineNumber)
                     .arg(QLatin1String(what));
        return Result::Error;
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
        if (!fill(error))
            return Result::Error;
    }
    if (end < 0 && position >= buffer.size())
        return Result::End;

    ++lineNumber;
    const int stop = end >= 0 ? end : buffer.size();
    QByteArray bytes = buffer.mid(position, stop - position);
    position = stop;
    if (end >= 0)
        position += buffer.at(end) == '\r' && end + 1 < buffer.size() && buffer.at(end + 1) == '\n' ? 2 : 1;

    if (lineNumber == 1) {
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
