// SPDX-License-Identifier: MIT

#pragma once

#include <QLoggingCategory>

// The category of everything dokk says through Qt: "dokk". Warnings are on
// and debug messages off unless the host's logging rules ask for them
// (QT_LOGGING_RULES="dokk.debug=true").
Q_DECLARE_LOGGING_CATEGORY(dokkLog)
