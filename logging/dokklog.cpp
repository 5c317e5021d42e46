#include "logging/dokklog.h"

Q_LOGGING_CATEGORY(dokkLog, "dokk", QtInfoMsg)
