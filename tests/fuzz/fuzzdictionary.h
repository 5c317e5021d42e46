// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>

// libFuzzer's dictionary for the fuzzer's scenarios, made from the scenario
// language's table of forms (host/scenariolanguage.h) and the faulty host's
// verbs (tests/fuzz/faultyverbs.h): every verb, every word a choice offers,
// each verb with each word its first place takes, and the few pieces no
// table holds. One entry a line, "...", as libFuzzer reads them.
QByteArray fuzzDictionary();
