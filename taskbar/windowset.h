// SPDX-License-Identifier: MIT

// A few windows, as a set: the badges to set again at one reconciliation.
// It holds a handful at most and is filled and emptied at every alert, so it
// keeps its room where a hash set would allocate and free it each time.
#pragma once

#include "platform/handles.h"

#include <QVarLengthArray>

#include <algorithm>

class WindowSet
{
public:
    bool contains(HWND window) const
    {
        return std::find(windows.cbegin(), windows.cend(), window) != windows.cend();
    }
    void insert(HWND window)
    {
        if (!contains(window))
            windows.append(window);
    }
    void remove(HWND window)
    {
        windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    }
    void clear() { windows.clear(); }

private:
    QVarLengthArray<HWND, 4> windows;
};
