// SPDX-License-Identifier: MIT
#pragma once

// The memory a leak would grow, in KiB, one file a system
// (MemoryInUsePosix.cpp, MemoryInUseWindows.cpp), picked by the build.
long MemoryInUseKiB();
