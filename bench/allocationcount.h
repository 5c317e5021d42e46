// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>

// The heap blocks a plugin holds: every block allocated while a PluginCall
// lives (by the plugin, or by Qt on its behalf) counts as the plugin's until
// it is freed, by whomever; but not one that a module set aside allocated
// (the simulated Windows, whose memory is the system's on Windows). The
// program that links this file has malloc and free of its own, which count
// and hand on to the C library's.
namespace allocationcount {

// Blocks allocated by code of the module that holds `address` (anywhere in
// the calls under an allocation) are not the plugin's.
void setAside(const void* address);

class PluginCall
{
public:
    PluginCall();
    ~PluginCall();
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
};

std::size_t liveBytes(); // as requested, not as the allocator rounds them
std::size_t liveBlocks();

} // namespace allocationcount
