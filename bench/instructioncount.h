// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Instructions counted by callgrind, which do not move with the machine's
// load as times do. A program runs itself again under valgrind; there it
// marks the regions it counts, each by a name, and the first process reads
// what callgrind wrote of each.
namespace instructioncount {

// Whether this process runs under valgrind (the counted one).
bool counting();

// The instructions from here to the matching countEnd are counted (and
// nothing else is: the process starts with counting off), under `name`.
void countBegin();
void countEnd(const std::string& name);

// Runs `program` with `arguments` under callgrind and returns each name it
// counted with its figures, in the order counted (a name counted twice has
// two). None when valgrind is missing or the run failed; `why` says which.
std::optional<std::map<std::string, std::vector<double>>> run(const QString& program,
                                                              const QStringList& arguments, QString* why);

} // namespace instructioncount
