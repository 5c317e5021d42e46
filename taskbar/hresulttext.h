// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include <cstdint>

// An HRESULT as a warning names it: its number and, where Windows has one,
// its text, as in "0x80040154 (Class not registered)".
QString hresultText(std::int32_t result);
