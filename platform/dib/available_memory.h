// How much memory the process can still have backed. Linux grants a block it
// cannot back and kills the process that writes it, so the loader asks before
// it allocates a picture.
#ifndef TEXFILTER_PLATFORM_DIB_AVAILABLE_MEMORY_H
#define TEXFILTER_PLATFORM_DIB_AVAILABLE_MEMORY_H

#include <cstdint>
#include <string>

// The least of what the machine has available, what the process's memory
// cgroups leave it, and the room under its address-space and data limits;
// UINT64_MAX where nothing limits it.
uint64_t DibAvailableMemory();

// The parts read from files, from the tree under root ("" for the system's
// own): the machine's available memory and free swap from /proc/meminfo, and
// the room that the memory cgroups named in /proc/self/cgroup leave, found
// through /proc/self/mountinfo, their page cache counted as free.
uint64_t DibMachineAvailable(const std::string& root);
uint64_t DibCgroupRoom(const std::string& root);

#endif
