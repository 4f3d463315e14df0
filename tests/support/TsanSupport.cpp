// Linked into the test programs and glucalog-cli of a ThreadSanitizer build
// only: what Qt, which is not built with ThreadSanitizer, needs to run under it.

#include <QThreadPool>

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

// QProcess starts a program vfork-like: clone() with CLONE_VM, the child
// running in the parent's memory until it calls exec. ThreadSanitizer's clone
// interceptor (clang 14 to 16 at least) then updates the one thread state that
// parent and child share from both sides, and aborts on a CHECK in the parent.
// Such clones go straight to the C library, as before the interceptor
// existed; the child runs no code of ours before exec. Other clones keep the
// interceptor. The interceptors are weak symbols, so this definition wins.
extern "C" int __interceptor_clone(int (*fn)(void *), void *stack, int flags, void *arg, ...);

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list more;
    va_start(more, arg);
    pid_t *parentTid = va_arg(more, pid_t *);
    void *tls = va_arg(more, void *);
    pid_t *childTid = va_arg(more, pid_t *);
    va_end(more);
    if (!(flags & CLONE_VM))
        return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto libcClone = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return libcClone(fn, stack, flags, arg, parentTid, tls, childTid);
}

// QImage converts and scales large pictures in parts on Qt's global thread
// pool, whose threads then share Qt's own bookkeeping under locks the
// sanitizer cannot see. The program never runs code of its own on that pool;
// one pool thread keeps those reports away without changing what is checked.
namespace {
const bool onePoolThread = [] {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    return true;
}();
} // namespace
