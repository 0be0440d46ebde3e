#pragma once
// Runs a check the way a user other than root meets it: a file the user may not read,
// a folder the user may not write. Root may do all of that, so when the tests run as
// root (as CI runs them), the check runs in a child process that first becomes the
// user "nobody"; the folder the check works in, with all it holds, is given to that
// user before. The check says what went wrong (empty when nothing did); so does the
// child when it cannot become that user or reach the folder.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

inline std::string AsUnprivilegedUser(const std::filesystem::path& folder, const std::function<std::string()>& check)
{
    auto run = [&]() -> std::string {
        try {
            return check();
        } catch (const std::exception& e) {
            return std::string("exception: ") + e.what();
        }
    };
    if (::geteuid() != 0)
        return run();
    auto failed = [](const std::string& what) { return what + ": " + std::strerror(errno); };

    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* pw = ::getpwnam("nobody")) {
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    if (::lchown(folder.c_str(), uid, gid) != 0)
        return failed("Cannot give \"" + folder.string() + "\" to the user nobody");
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (::lchown(it->path().c_str(), uid, gid) != 0)
            return failed("Cannot give \"" + it->path().string() + "\" to the user nobody");
    if (ec)
        return "Cannot list \"" + folder.string() + "\": " + ec.message();

    int fds[2];
    if (::pipe(fds) != 0)
        return failed("Cannot make a pipe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return failed("Cannot start a child process");
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            out = failed("Cannot become the user nobody");
        else if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
            out = failed("The user nobody cannot reach \"" + folder.string() + "\"");
        else
            out = run();
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(out.empty() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        said.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (said.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        said = "The check's child process ended with status " + std::to_string(status);
    return said;
}
