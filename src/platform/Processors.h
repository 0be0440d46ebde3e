#pragma once
// How many threads a pool should start: the processors this process may run on, which
// is its affinity mask (taskset, a container's cpuset) bounded by the processor quota
// of its control group, never the machine's count. Pinned to two processors, a pool of
// eight only makes the threads queue for them.

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// The processors the process may run on now (at least 1). The mask is asked on every
// call (one system call), the group's quota once per process.
int UsableProcessors();

// Threads for `items` pieces of work of which each thread should get `grain` at least:
// between 1 and UsableProcessors().
int WorkerCount(size_t items, size_t grain = 1);

// Runs fn(from, to) over [0, items) in WorkerCount(items, grain) pieces of equal size, the
// first on the calling thread and the others each on a thread of its own; a piece whose
// thread cannot be started runs on the calling thread. fn must not throw.
template <class Fn>
void ForEachPiece(size_t items, size_t grain, const Fn& fn)
{
    const size_t workers = size_t(WorkerCount(items, grain));
    if (workers <= 1) {
        if (items > 0)
            fn(size_t(0), items);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (size_t i = 1; i < workers; ++i) {
        const size_t from = items * i / workers, to = items * (i + 1) / workers;
        try {
            pool.emplace_back([&fn, from, to] { fn(from, to); });
        } catch (const std::system_error&) {
            fn(from, to);
        }
    }
    fn(size_t(0), items / workers);
    for (std::thread& t : pool)
        t.join();
}

// The processors a cgroup v2 "cpu.max" text allows ("max 100000": no limit; "150000
// 100000": two, a part of a processor counting as one); nothing when it sets no limit or
// cannot be read.
std::optional<int> CpuQuotaProcessors(const std::string& cpuMax);

// The tightest quota on the group of this process and the groups above it, read below
// `cgroupRoot` (the cgroup v2 mount) for the group named in `procSelfCgroup` (the text of
// /proc/self/cgroup); nothing without a v2 group or a quota.
std::optional<int> GroupQuotaProcessors(const std::string& cgroupRoot, const std::string& procSelfCgroup);
