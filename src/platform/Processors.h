#pragma once
// How many threads a pool should start: the processors this process may run on, which
// is its affinity mask (taskset, a container's cpuset) bounded by the processor quota
// of its control group, never the machine's count. Pinned to two processors, a pool of
// eight only makes the threads queue for them.

#include <cstddef>
#include <optional>
#include <string>

// The processors the process may run on now (at least 1). The mask is asked on every
// call (one system call), the group's quota once per process.
int UsableProcessors();

// Threads for `items` pieces of work of which each thread should get `grain` at least:
// between 1 and UsableProcessors().
int WorkerCount(size_t items, size_t grain = 1);

// The processors a cgroup v2 "cpu.max" text allows ("max 100000": no limit; "150000
// 100000": two, a part of a processor counting as one); nothing when it sets no limit or
// cannot be read.
std::optional<int> CpuQuotaProcessors(const std::string& cpuMax);

// The tightest quota on the group of this process and the groups above it, read below
// `cgroupRoot` (the cgroup v2 mount) for the group named in `procSelfCgroup` (the text of
// /proc/self/cgroup); nothing without a v2 group or a quota.
std::optional<int> GroupQuotaProcessors(const std::string& cgroupRoot, const std::string& procSelfCgroup);
