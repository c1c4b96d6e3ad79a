#pragma once
// Runs a piece of a test in a forked child: where a limit must be set that the test program
// cannot take back (file size), where a fault would block or exhaust the program for good, or
// where the memory a call needs is measured on its own.
#include <QString>
#include <functional>
#include <sys/resource.h>

namespace testsupport {

struct ChildLimits {
    rlim_t fileSize = 0;    // RLIMIT_FSIZE in bytes (SIGXFSZ ignored); 0: none
    int timeoutMs = 20000;  // the child is killed after this long
    // Files without a name (O_TMPFILE) refused, as on a filesystem that has none (a FAT stick).
    bool noUnnamedFiles = false;
};

// The message of a child that could not set up its limits.
inline constexpr const char* CannotRefuseUnnamedFiles = "this system does not let a test refuse unnamed files";

// The peak resident memory of this process from its creation on, less what was resident then:
// what the work done meanwhile needed at most. The peak is reset where the system allows; else
// the peak so far is the base, and a need below it does not show.
class PeakMemory {
public:
    PeakMemory();
    long growthKb() const;

private:
    long m_base = 0;
    bool m_reset = false;
};

struct ChildResult {
    bool finished = false;   // ended by itself, normally (not killed, not timed out)
    bool timedOut = false;
    QString message;         // what the body returned, or "exception: " + what() it threw
    long peakGrowthKb = 0;   // the child's peak resident memory while the body ran, less what
                             // was resident when it began
};

// The body runs in the child; its result (or the exception it threw) comes back as message.
ChildResult runInChild(const std::function<QString()>& body, const ChildLimits& limits = {});

// A file-size limit on this process for the scope (SIGXFSZ ignored meanwhile), for a write that
// must fail while the test's own boxes and objects stay in reach. ok() tells it was set.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool ok() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

} // namespace testsupport
