#ifndef KERET_H
#define KERET_H

#include <cstdint>

// No limit: what keret gives where no memory cgroup limits the run.
const std::uintmax_t nincs = UINTMAX_MAX;

// The room in bytes that the process's memory cgroups leave it, a
// container's limit among them: the least, over its own cgroup and each one
// above it up to its hierarchy's mount, of the cgroup's limit less what it
// holds that cannot be reclaimed. nincs where none is limited, where there is
// no memory hierarchy, or where the files cannot be read. Linux only, from
// /proc/self; nincs elsewhere. Its lines take a little heap, so bad_alloc is
// what it throws where there is none.
std::uintmax_t keret();

// The same from the files given for /proc/self/cgroup and
// /proc/self/mountinfo.
std::uintmax_t keret(const char* cgroup, const char* mountinfo);

#endif
