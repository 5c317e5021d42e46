// SPDX-License-Identifier: MIT

#include "logging/dokklog.h"

Q_LOGGING_CATEGORY(dokkLog, "dokk", QtInfoMsg)
