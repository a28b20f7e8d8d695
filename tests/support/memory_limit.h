#pragma once

// Runs code with the address space of the process limited, to make memory run
// out on purpose.

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

// The sanitizers' allocators end the process on a failed allocation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVELIN_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVELIN_SANITIZER_ALLOCATOR 1
#endif
#endif

// What f returns, run while the process may grow by extraBytes only.
template <class F>
auto withAddressSpaceLimit(rlim_t extraBytes, F f) {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/statm");
    const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() *
                        static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    rlimit saved{};
    if (getrlimit(RLIMIT_AS, &saved) != 0)
        qFatal("getrlimit failed");
    rlimit tight = saved;
    tight.rlim_cur = used + extraBytes;
    if (setrlimit(RLIMIT_AS, &tight) != 0)
        qFatal("setrlimit failed");
    auto result = f();
    setrlimit(RLIMIT_AS, &saved);
    return result;
}
