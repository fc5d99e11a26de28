// SPDX-License-Identifier: MIT
// On Linux: the pages the process has resident.

#include "MemoryInUse.h"

#include <fstream>

#include <unistd.h>

long MemoryInUseKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
