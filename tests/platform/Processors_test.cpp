/*
 * Checks how many processors the program may use. The sources are the affinity mask, a worker
 * count derived from it and a work size, and the cgroup v2 cpu.max quota. That quota is both
 * parsed from its text and taken as the tightest one along a group path under a given mount.
 * PinnedTo narrows the mask for a scope and restores it afterwards, so the counts can be compared
 * with a known number.
 */
#include "platform/Processors.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>

namespace {

// Pins the calling thread (and the threads it starts) to the first `n` processors of its
// mask for the life of the object.
class PinnedTo {
public:
    explicit PinnedTo(int n)
    {
        CPU_ZERO(&old_);
        // The current mask is saved for restoring. Pinning is tried only when more than n
        // processors are set, so that pinning to n really narrows the mask.
        ok_ = sched_getaffinity(0, sizeof old_, &old_) == 0 && CPU_COUNT(&old_) > n;
        if (!ok_)
            return;
        cpu_set_t set;
        CPU_ZERO(&set);
        // Takes the first n set bits of the saved mask, which need not be processors 0 to n-1.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
            if (CPU_ISSET(cpu, &old_)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        // Process id 0 means the calling thread.
        ok_ = sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~PinnedTo()
    {
        if (ok_)
            sched_setaffinity(0, sizeof old_, &old_);
    }
    bool ok() const { return ok_; }

private:
    cpu_set_t old_;
    bool ok_ = false;
};

}  // namespace

TEST(Processors, PoolsFollowTheAffinityMask)
{
    const int all = UsableProcessors();
    ASSERT_GE(all, 1);
    // With 1000 units of work the count reaches two whenever two processors are usable.
    EXPECT_GE(WorkerCount(1000), std::min(all, 2));
    for (int n : {1, 2}) {
        PinnedTo pin(n);
        if (!pin.ok() && n == 1)
            GTEST_SKIP() << "the process may run on one processor only";
        if (!pin.ok())
            continue;
        EXPECT_EQ(UsableProcessors(), n);
        EXPECT_EQ(WorkerCount(1000), n);
        // With arguments 1000 and 600 the expected count is one even when two processors are
        // pinned, and zero work still gets one worker.
        EXPECT_EQ(WorkerCount(1000, 600), 1);
        EXPECT_EQ(WorkerCount(0), 1);
    }
    // Each PinnedTo has been destroyed here, so the original mask is back.
    EXPECT_EQ(UsableProcessors(), all);
}

TEST(Processors, CpuMaxQuota)
{
    struct Case {
        const char* text;
        std::optional<int> processors;
    } cases[] = {
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2}, {"150000 100000\n", 2}, {"50000 100000", 1},
        {"100000 100000", 1},           {"", std::nullopt},    {"abc 100000", std::nullopt},
        {"0 100000", std::nullopt},     {"100000 0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CpuQuotaProcessors(c.text), c.processors) << c.text;
}

TEST(Processors, GroupQuotaIsTheTightestOnThePath)
{
    TempDir root;
    std::filesystem::create_directories(root / "user.slice/app/leaf");
    auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; };
    write("cpu.max", "max 100000\n");  // the root group's file, where one exists, sets no limit
    write("user.slice/cpu.max", "300000 100000\n");
    write("user.slice/app/cpu.max", "max 100000\n");
    const std::string base = root.path().string();
    // Along the path the quotas are 3 and unlimited, so 3 is the tightest. Once the leaf adds
    // 120000 over 100000, rounded up to 2, that one wins, and only the "0::" line is used.
    EXPECT_EQ(GroupQuotaProcessors(base, "0::/user.slice/app/leaf\n"), 3);
    write("user.slice/app/leaf/cpu.max", "120000 100000\n");
    EXPECT_EQ(GroupQuotaProcessors(base, "12:cpu:/other\n0::/user.slice/app/leaf\n"), 2);
    EXPECT_EQ(GroupQuotaProcessors(base, "0::/\n"), std::nullopt);
    // cgroup v1 only, or a path that climbs out of the mount: no quota is taken.
    EXPECT_EQ(GroupQuotaProcessors(base, "4:cpu,cpuacct:/user.slice\n"), std::nullopt);
    EXPECT_EQ(GroupQuotaProcessors(base, "0::/user.slice/../../etc\n"), std::nullopt);
}
