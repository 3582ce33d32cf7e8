// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// rcvbuf_cap: a preload library for the burst benchmark (bench/run.sh). It lowers
// every SO_RCVBUF request of the process it is loaded into to at most
// RANVO_BENCH_RCVBUF_CAP bytes and passes all other socket options through.
//
// It lets the benchmark run the unchanged program with the receive buffer a stock
// Linux system grants (net.core.rmem_max 212,992), next to the reference receiver
// asking for the same: the program asks for 8 MiB and takes no setting for it, and
// rmem_max is the host's, not the benchmark's to lower.
//
// Usage: LD_PRELOAD=/path/to/librcvbuf_cap.so RANVO_BENCH_RCVBUF_CAP=BYTES PROGRAM...

#include <dlfcn.h>
#include <sys/socket.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using SetSockOpt = int (*)(int, int, int, const void *, socklen_t);

SetSockOpt nextSetSockOpt = nullptr;
int cap = 0;

// Read once before main, so that the program's receive thread only reads what is set
// here. A cap that is missing or no number ends the process: a run that silently
// kept the full buffer would pass for a capped one.
__attribute__((constructor)) void loadCap()
{
    if (nextSetSockOpt)
        return;
    nextSetSockOpt = reinterpret_cast<SetSockOpt>(::dlsym(RTLD_NEXT, "setsockopt"));
    const char *text = std::getenv("RANVO_BENCH_RCVBUF_CAP");
    char *end = nullptr;
    const long value = text ? std::strtol(text, &end, 10) : 0;
    if (!nextSetSockOpt || !text || *end != '\0' || value <= 0 || value > INT_MAX) {
        std::fputs("rcvbuf_cap: RANVO_BENCH_RCVBUF_CAP must be a byte count, and setsockopt must be found\n", stderr);
        std::_Exit(2);
    }
    cap = int(value);
}

} // namespace

extern "C" int setsockopt(int descriptor, int level, int name, const void *value, socklen_t length) noexcept
{
    // Another library's constructor may open a socket before ours has run.
    loadCap();
    if (level == SOL_SOCKET && name == SO_RCVBUF && value && length >= sizeof(int)) {
        int requested = 0;
        std::memcpy(&requested, value, sizeof requested);
        if (requested > cap)
            return nextSetSockOpt(descriptor, level, name, &cap, sizeof cap);
    }
    return nextSetSockOpt(descriptor, level, name, value, length);
}
