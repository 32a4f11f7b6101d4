// Preloaded into the program under test beside the fake time(): meters its
// heap and its draws, and writes them at exit to the file that METER_FILE
// names, one "name value" line each:
//   started  1, written as soon as the loader has loaded the program
//   peak     the most heap bytes held at once through operator new
//   largest  the largest single request to operator new, granted or not
//   draws    the calls to rand()
//   heap     with glibc, the bytes of heap in use at the first call to rand(),
//            once the program has sized its matrix: mallinfo2()'s chunks in
//            use and mapped (-1 elsewhere, or with no draw)
//   out, err the calls to write() or writev() on standard output and standard
//            error, when METER_WRITES is set (-1 otherwise)
//   errheld  the heap bytes held at the first write to standard error, when
//            METER_WRITES is set (-1 otherwise, or with no such write)
// METER_CAP, in bytes, leaves operator new no room past that much held, and
// then it does what the standard one does: calls the new-handler and tries
// again, or throws bad_alloc when there is none. Once it has found no room,
// memory counts as spent: new succeeds again only while the program holds
// under 1 MiB, as it does once it has given its matrix back.
// METER_CLOCK, in seconds, moves the fake clock there at the first request to
// operator new.
// METER_WRITES="K P E" fails call K to write() on standard output, counted
// from 1, with errno E; given P > 0, that call writes P bytes and returns, and
// the call after it fails, or goes through where E is 0. K = 0 fails none.
// Every other write goes through.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

size_t usable(void* p);  // the bytes that malloc gave p

size_t held, peak, largest;
unsigned long long draws;
long long heapAtFirstDraw = -1;
bool spent;
long long outCalls = -1, errCalls = -1;  // counted by the write trap
long long errHeld = -1;

size_t cap() {
  static size_t c = [] {
    const char* s = getenv("METER_CAP");
    return s ? static_cast<size_t>(strtoull(s, nullptr, 10)) : SIZE_MAX;
  }();
  return c;
}

// One try at n bytes within the cap; null when there is no room.
void* tryTake(size_t n) {
  void* p = malloc(n ? n : 1);
  if (!p) return nullptr;
  size_t u = usable(p);
  size_t limit = spent ? size_t(1) << 20 : cap();
  if (u > limit || held > limit - u) {
    free(p);
    spent = true;
    return nullptr;
  }
  held += u;
  if (held > peak) peak = held;
  return p;
}

// METER_CLOCK: the seconds that the fake time() answers from the first
// request to operator new on, written over FAKE_TIME_FILE without the heap.
void moveClock() {
  static bool moved = false;
  const char* s = getenv("METER_CLOCK");
  const char* f = getenv("FAKE_TIME_FILE");
  if (moved || !s) return;
  moved = true;
  int fd = f ? open(f, O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
  size_t k = strlen(s);
  if (fd < 0 || write(fd, s, k) != static_cast<ssize_t>(k)) abort();
  close(fd);
}

// As the standard operator new: with no room, the installed new-handler is
// called and the request tried again, and bad_alloc is thrown only when there
// is no handler.
void* take(size_t n) {
  moveClock();
  if (n > largest) largest = n;
  void* p;
  while (!(p = tryTake(n))) {
    std::new_handler h = std::get_new_handler();
    if (!h) throw std::bad_alloc();
    h();
  }
  return p;
}

void give(void* p) {
  if (!p) return;
  held -= usable(p);
  free(p);
}

void* takeOne(size_t n) { return take(n); }
void giveOne(void* p) noexcept { give(p); }
void giveSized(void* p, size_t) noexcept { give(p); }

}  // namespace

// ---- Platform: how the meter stands in for operator new and rand(), and the
// write trap, on x86-64 Linux only ----
#ifdef __APPLE__
#include <malloc/malloc.h>

// dyld binds the program's calls to the C++ and C libraries' own functions,
// so the meter replaces them through dyld's interposing section: pairs of the
// replacement and the function that it replaces. Calls from this library
// itself are left alone, so that its rand() is the C library's. Built for
// macOS in CI, not run here.
namespace {

size_t usable(void* p) { return malloc_size(p); }

int meterRand() {
  draws++;
  return rand();
}

struct Interpose {
  const void* replacement;
  const void* replacee;
};
// Pairs of function addresses, set when the library is loaded, before dyld
// reads them: no initializer may run first.
#define REPLACE(type, replacement, replacee)                        \
  {                                                                 \
    reinterpret_cast<const void*>(static_cast<type*>(replacement)), \
        reinterpret_cast<const void*>(static_cast<type*>(replacee)) \
  }
using New = void*(size_t);
using Delete = void(void*) noexcept;
using SizedDelete = void(void*, size_t) noexcept;
using Rand = int();
__attribute__((used, section("__DATA,__interpose"))) Interpose kMeter[] = {
    REPLACE(New, takeOne, ::operator new),
    REPLACE(New, takeOne, ::operator new[]),
    REPLACE(Delete, giveOne, ::operator delete),
    REPLACE(Delete, giveOne, ::operator delete[]),
    REPLACE(SizedDelete, giveSized, ::operator delete),
    REPLACE(SizedDelete, giveSized, ::operator delete[]),
    REPLACE(Rand, meterRand, rand),
};

}  // namespace
#else
#include <dlfcn.h>
#include <malloc.h>

namespace {
size_t usable(void* p) { return malloc_usable_size(p); }
}  // namespace

// The dynamic linker takes the first definition that it finds, these.
void* operator new(size_t n) { return takeOne(n); }
void* operator new[](size_t n) { return takeOne(n); }
void operator delete(void* p) noexcept { giveOne(p); }
void operator delete[](void* p) noexcept { giveOne(p); }
void operator delete(void* p, size_t n) noexcept { giveSized(p, n); }
void operator delete[](void* p, size_t n) noexcept { giveSized(p, n); }

extern "C" int rand() {
  static auto next = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
#ifdef __GLIBC__
  if (draws == 0) {
    struct mallinfo2 i = mallinfo2();
    heapAtFirstDraw = static_cast<long long>(i.uordblks + i.hblkhd);
  }
#endif
  draws++;
  return next();
}
#endif

#if defined(__linux__) && defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <initializer_list>

// The C library writes its streams from inside itself, where a write() of ours
// cannot stand in. So each write system call on descriptor 1 or 2 is trapped
// instead (seccomp), and the signal handler below answers it in its place.
namespace {

long long failCall;
size_t failAfter;
int failErrno;
bool failNext;
int realFd[3];  // copies of 1 and 2, which the trap lets through

// At most `limit` bytes of v written to realFd[fd]: the result of the call.
long pass(int fd, const iovec* v, size_t n, size_t limit) {
  iovec c[IOV_MAX];
  size_t k = 0;
  for (; k < n && k < IOV_MAX; k++) {
    c[k] = v[k];
    if (c[k].iov_len > limit) c[k].iov_len = limit;
    limit -= c[k].iov_len;
  }
  long r = syscall(SYS_writev, realFd[fd], c, k);
  return r < 0 ? -errno : r;
}

void onWrite(int, siginfo_t* s, void* context) {
  int saved = errno;
  greg_t* g = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  int fd = static_cast<int>(g[REG_RDI]);
  iovec one{reinterpret_cast<void*>(g[REG_RSI]),
            static_cast<size_t>(g[REG_RDX])};
  const iovec* v = &one;
  size_t n = 1;
  if (s->si_syscall == SYS_writev) {
    v = reinterpret_cast<const iovec*>(g[REG_RSI]);
    n = static_cast<size_t>(g[REG_RDX]);
  }
  size_t all = 0;
  for (size_t k = 0; k < n; k++) all += v[k].iov_len;
  long r;
  if (fd == 2) {
    if (errCalls++ == 0) errHeld = static_cast<long long>(held);
    r = pass(fd, v, n, all);
  } else if (++outCalls == failCall && failAfter > 0 && failAfter < all) {
    r = pass(fd, v, n, failAfter);
    failNext = failErrno != 0;
  } else if (outCalls == failCall || failNext) {
    failNext = false;
    r = -failErrno;
  } else {
    r = pass(fd, v, n, all);
  }
  g[REG_RAX] = r;
  errno = saved;
}

// Traps write() and writev() on descriptors 1 and 2, from the start.
struct Trap {
  Trap() {
    const char* w = getenv("METER_WRITES");
    if (!w) return;
    if (sscanf(w, "%lld %zu %d", &failCall, &failAfter, &failErrno) != 3)
      abort();  // a test that asked for a fault must not pass without one
    outCalls = errCalls = 0;
    for (int fd : {1, 2}) realFd[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    struct sigaction a {};
    a.sa_sigaction = onWrite;
    a.sa_flags = SA_SIGINFO;
    sigaction(SIGSYS, &a, nullptr);
    sock_filter f[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_writev, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog p{sizeof f / sizeof f[0], f};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &p) != 0)
      abort();
  }
} trap;

}  // namespace

#endif
// ---- end of platform section ----

namespace {

// Written without the heap, which the program may have used up: once when the
// meter is loaded, so that a run that the loader never got through can be told
// from one that ended early, and again at exit with the counts.
void put(const char* text, int k) {
  const char* f = getenv("METER_FILE");
  int fd = f ? open(f, O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
  if (fd < 0) return;
  if (k > 0 && write(fd, text, static_cast<size_t>(k)) < 0) abort();
  close(fd);
}

struct Report {
  Report() { put("started 1\n", 10); }
  ~Report() {
    char b[256];
    int k = snprintf(
        b, sizeof b,
        "started 1\npeak %zu\nlargest %zu\ndraws %llu\nout %lld\nerr %lld\n"
        "errheld %lld\nheap %lld\n",
        peak, largest, draws, outCalls, errCalls, errHeld, heapAtFirstDraw);
    put(b, k);
  }
} report;

}  // namespace
