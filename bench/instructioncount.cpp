// SPDX-License-Identifier: MIT

#include "bench/instructioncount.h"

#include <valgrind/callgrind.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace instructioncount {

// Measures marked regions of a program by running it under callgrind and reading the dumps back.
// The launching process calls run, which starts the program under valgrind; in that child,
// counting is true and each countBegin/countEnd pair writes one dump. The two processes share only
// the dump files: the name given to countEnd travels in a dump's description line, and run picks
// it up there once the child has exited.
bool counting()
{
    return RUNNING_ON_VALGRIND != 0;
}

void countBegin()
{
    // Zeroed before counting starts, so the dump holds this region alone.
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
}

void countEnd(const std::string& name)
{
    // Stopped first, so that writing the dump is not counted.
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
}

std::optional<std::map<std::string, std::vector<double>>> run(const QString& program,
                                                              const QStringList& arguments, QString* why)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        *why = QStringLiteral("valgrind not found");
        return std::nullopt;
    }
    // Deleted with its dumps on return, so they are parsed before then.
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("callgrind.out"));
    QProcess process;
    // Qt's hash tables seeded alike in every run, so that their walks are.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Uncounted code runs uninstrumented, which is several times faster.
    process.start(valgrind,
                  QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                              QStringLiteral("--callgrind-out-file=") + out} +
                      QStringList{program} + arguments);
    // At most 30 minutes; on a timeout, process is destroyed before folder, which kills the child
    // before its directory goes.
    if (!process.waitForFinished(30 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *why = QStringLiteral("the run under callgrind failed: ") +
               QString::fromLocal8Bit(process.readAllStandardError().right(2000));
        return std::nullopt;
    }
    // One file per dump, numbered in order: out.1, out.2, ...
    std::map<std::string, std::vector<double>> counted;
    // The first number without a file ends the loop.
    for (int dump = 1;; ++dump) {
        QFile file(out + QLatin1Char('.') + QString::number(dump));
        if (!file.open(QIODevice::ReadOnly))
            break;
        std::string name;
        // Stays -1 without a totals line, and such a dump is skipped, as is one not triggered by a
        // client request, whose name stays empty.
        double total = -1;
        while (!file.atEnd()) {
            // For example, "totals: 5200 310" yields 5200, the first column.
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith("desc: Trigger: Client Request: "))
                name = line.mid(int(sizeof("desc: Trigger: Client Request: ") - 1)).toStdString();
            else if (line.startsWith("totals: "))
                total = line.mid(8).trimmed().split(' ').first().toDouble();
        }
        if (!name.empty() && total >= 0)
            counted[name].push_back(total);
    }
    if (counted.empty()) {
        *why = QStringLiteral("callgrind counted nothing");
        return std::nullopt;
    }
    return counted;
}

} // namespace instructioncount
