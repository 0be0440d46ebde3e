#include "platform/Processors.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <thread>

namespace {

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int AffinityProcessors()
{
    // Masks wider than the default set (machines of more than 1024 processors) are asked
    // with a set of their size.
    for (int n = CPU_SETSIZE; n <= 65536; n *= 2) {
        cpu_set_t* set = CPU_ALLOC(n);
        if (!set)
            break;
        const size_t size = CPU_ALLOC_SIZE(n);
        CPU_ZERO_S(size, set);
        const int rc = sched_getaffinity(0, size, set);
        const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (rc == 0)
            return std::max(1, count);
        if (errno != EINVAL)
            break;
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

std::optional<int> CpuQuotaProcessors(const std::string& cpuMax)
{
    std::istringstream in(cpuMax);
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max" || period <= 0)
        return std::nullopt;
    long long q = 0;
    try {
        size_t used = 0;
        q = std::stoll(quota, &used);
        if (used != quota.size() || q <= 0)
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const long long n = (q + period - 1) / period;
    return int(std::clamp<long long>(n, 1, 1 << 20));
}

std::optional<int> GroupQuotaProcessors(const std::string& cgroupRoot, const std::string& procSelfCgroup)
{
    // The unified hierarchy's line reads "0::/path".
    std::istringstream lines(procSelfCgroup);
    std::string line, group;
    bool found = false;
    while (std::getline(lines, line))
        if (line.rfind("0::", 0) == 0) {
            group = line.substr(3);
            found = true;
            break;
        }
    if (!found || group.empty() || group[0] != '/' || group.find("/..") != std::string::npos)
        return std::nullopt;
    std::optional<int> tightest;
    for (;;) {
        if (auto n = CpuQuotaProcessors(ReadSmallFile(cgroupRoot + group + (group == "/" ? "" : "/") + "cpu.max")))
            tightest = tightest ? std::min(*tightest, *n) : *n;
        if (group == "/")
            break;
        const size_t slash = group.find_last_of('/');
        group = slash == 0 ? "/" : group.substr(0, slash);
    }
    return tightest;
}

int UsableProcessors()
{
    static const std::optional<int> quota =
        GroupQuotaProcessors("/sys/fs/cgroup", ReadSmallFile("/proc/self/cgroup"));
    const int mask = AffinityProcessors();
    return quota ? std::max(1, std::min(mask, *quota)) : mask;
}

int WorkerCount(size_t items, size_t grain)
{
    const size_t pieces = items / std::max<size_t>(1, grain);
    return int(std::clamp<size_t>(pieces, 1, size_t(UsableProcessors())));
}
