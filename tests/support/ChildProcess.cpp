/*
 * Runs a test body in a forked child under optional limits, sends its result back through a pipe,
 * and measures how much memory the body needed. The child lowers the file-size limit, starts a
 * PeakMemory, installs a seccomp filter against O_TMPFILE opens when asked, runs the body, and
 * then writes the growth in kB, a newline and the message. The parent reads until end of file or
 * the timeout, reaps the child and splits the bytes at the first newline. ScopedFileSizeLimit puts
 * the same limit on the calling process and restores the previous limit and SIGXFSZ handler when
 * it goes out of scope.
 */
#include "support/ChildProcess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// Every open asking for a file without a name fails as on a filesystem without them.
bool refuseUnnamedFiles()
{
    // O_TMPFILE includes the O_DIRECTORY bit, so masking it out leaves only the bits that mark an
    // unnamed file; a plain O_DIRECTORY open is then not refused.
    constexpr std::uint32_t unnamed = O_TMPFILE & ~O_DIRECTORY;
    // openat takes its flags from the third argument and open from the second, and both jump to
    // one flag test. Any other call, and open where the platform lacks it, falls through to
    // SECCOMP_RET_ALLOW. Flags with any unnamed bit set get EOPNOTSUPP.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JA, 2, 0, 0),
#ifdef __NR_open
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
#else
        BPF_JUMP(BPF_JMP | BPF_JA, 3, 0, 0),
        BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (std::uint32_t(EOPNOTSUPP) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // An unprivileged process can only install a filter after PR_SET_NO_NEW_PRIVS. The filter
    // cannot be removed and is inherited, so it is only set in the child.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKb(const char* field)
{
    // A single read of at most 4095 bytes, so a field past that point reads as missing.
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    // The key starts with a newline so that a match sits at the start of a line and not inside
    // another field's name.
    const std::string all(text), key = std::string("\n") + field + ':';
    const size_t at = all.find(key);
    // atol skips the blanks after the colon and stops at " kB", so "\nVmHWM:\t  5120 kB" gives
    // 5120.
    return at == std::string::npos ? -1 : std::atol(all.c_str() + at + key.size());
}

long peakKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

PeakMemory::PeakMemory()
{
    // A forked child starts with its parent's peak, which would hide whatever it needs below it.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    // Writing "5" resets VmHWM to the current resident size; the reset counts only if the single
    // byte was written.
    const bool cleared = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    const long resident = cleared ? statusKb("VmRSS") : -1;
    // With the reset, growth is VmHWM minus this VmRSS. Without it, growth is ru_maxrss minus
    // ru_maxrss, so only a rise above the earlier peak shows.
    m_reset = resident >= 0;
    m_base = m_reset ? resident : peakKb();
}

long PeakMemory::growthKb() const
{
    return (m_reset ? statusKb("VmHWM") : peakKb()) - m_base;
}

ChildResult runInChild(const std::function<QString()>& body, const ChildLimits& limits)
{
    ChildResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.message = QStringLiteral("no pipe");
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.message = QStringLiteral("no fork");
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The limit is set only in the child, so it ends with the child. With SIGXFSZ ignored, a
        // write past the limit fails instead of killing the child.
        if (limits.fileSize > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = limits.fileSize;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Created after the limits and before the body, so the body's whole use is inside the
        // measured span.
        const PeakMemory peak;
        std::string message;
        if (limits.noUnnamedFiles && !refuseUnnamedFiles()) {
            message = CannotRefuseUnnamedFiles;
        } else {
            try {
                message = body().toStdString();
            } catch (const std::exception& e) {
                message = std::string("exception: ") + e.what();
            }
        }
        // A message may contain newlines, because the parent splits only at the first one. A short
        // write makes the exit status 1, so finished becomes false.
        const std::string growth = std::to_string(peak.growthKb()) + '\n';
        bool sent = ::write(fds[1], growth.data(), growth.size()) == ssize_t(growth.size());
        sent = sent && ::write(fds[1], message.data(), message.size()) == ssize_t(message.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The remaining time is recomputed on every turn, so an interrupted or empty poll still
        // ends at the deadline, where the child is killed.
        const qint64 left = limits.timeoutMs - clock.elapsed();
        if (left <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // A return of 0 means end of file, which comes only because the parent closed its own copy
        // of the write end above.
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child exits with 0 only after both writes succeeded.
    result.finished = !result.timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const qsizetype line = bytes.indexOf('\n');
    // If no newline arrived, for example because the child was killed, the message stays empty and
    // peakGrowthKb stays 0.
    if (line >= 0) {
        result.peakGrowthKb = bytes.left(line).toLong();
        result.message = QString::fromUtf8(bytes.mid(line + 1));
    }
    return result;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_previous;
    limited.rlim_cur = bytes;
    // Only the soft limit changes. If setrlimit fails, ok() is false, but SIGXFSZ stays ignored
    // until the destructor runs.
    m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_handler);
}

} // namespace testsupport
