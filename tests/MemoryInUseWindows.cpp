// SPDX-License-Identifier: MIT
// On Windows: the bytes in use on the C runtime's heap, which every
// allocation of the game and of Qt comes from (Wine's working set of a
// process is not kept up to date while it runs).

#include "MemoryInUse.h"

#include <malloc.h>

long MemoryInUseKiB()
{
    _HEAPINFO entry {};
    long long used = 0;
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += static_cast<long long>(entry._size);
    return static_cast<long>(used / 1024);
}
