// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// reference_receiver: the yardstick of the burst benchmark (bench/run.sh). A plain
// blocking socket on UDP port 9100 that sends one discovery request and reads the
// answers with one recvmsg() each, doing nothing else with them. What it cannot
// read in time, no program could. When the sender outpaces it, received / first to
// last is the rate at which a plain socket can be drained: the yardstick for the
// program's.
//
// With --sink it sends the request and reads nothing: the burst fills the buffer and
// the kernel drops the rest, so the sender's own time for the burst is its speed with
// no reader competing for the processors.
//
// Usage: reference_receiver [--rcvbuf BYTES] [--quiet-ms MS] [--timeout-ms MS] [--sink]
// Prints one line:
//   received=N first_to_last_ms=F request_to_last_ms=T drops=D rcvbuf=R other=K
//   cpu_ms=C wait_ms=W
// where cpu_ms and wait_ms say how long, from the request to the end, this thread
// ran and how long it waited, runnable, for a processor (Linux schedstat). With
// --sink: received=0 drops=D queued=Q rcvbuf=R (Q datagrams left unread).

#include "tests/support/testnetwork.h"
#include "udpsocketstats.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t DevicePort = 9100;
constexpr std::size_t AnnouncementSize = 34;
// ESC "HELLO" ESC, the discovery request.
constexpr std::array<char, 7> DiscoveryRequest{'\x1B', 'H', 'E', 'L', 'L', 'O', '\x1B'};
// The program's own request, so that both compete for the same buffer.
constexpr int DefaultReceiveBuffer = 8 * 1024 * 1024;

struct Options
{
    int receiveBuffer = DefaultReceiveBuffer;
    std::chrono::milliseconds quiet{2000};
    std::chrono::milliseconds timeout{120000};
    bool sink = false;
};

bool parse(int argc, char *argv[], Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--sink") {
            options->sink = true;
            continue;
        }
        if (++i >= argc)
            return false;
        char *end = nullptr;
        const long value = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || value <= 0)
            return false;
        if (name == "--rcvbuf")
            options->receiveBuffer = int(value);
        else if (name == "--quiet-ms")
            options->quiet = std::chrono::milliseconds(value);
        else if (name == "--timeout-ms")
            options->timeout = std::chrono::milliseconds(value);
        else
            return false;
    }
    return true;
}

// Reads nothing: waits until the kernel's count of queued and dropped datagrams has
// stood still for the quiet time. The answers follow the request within
// milliseconds, so the first still spell after the request is the burst's end.
int sink(int socket, const Options &options, Clock::time_point requested)
{
    std::optional<UdpSocketStats> last = udpSocketStats(socket);
    Clock::time_point changed = requested;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::optional<UdpSocketStats> now = udpSocketStats(socket);
        if (!now || !last) {
            std::fprintf(stderr, "reference_receiver: the kernel gives no figures for the socket\n");
            return 1;
        }
        const Clock::time_point time = Clock::now();
        if (now->drops != last->drops || now->queuedBytes != last->queuedBytes) {
            changed = time;
            last = now;
        }
        if (time - changed >= options.quiet || time - requested >= options.timeout)
            break;
    }
    // What the buffer held, counted by reading it now that the burst is over (our
    // own request, heard back, among it).
    long queued = 0;
    static char buffer[65536];
    while (::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
        ++queued;
    std::printf("received=0 drops=%lld queued=%ld rcvbuf=%lld\n", static_cast<long long>(last->drops), queued,
                static_cast<long long>(last->receiveBuffer));
    ::close(socket);
    return 0;
}

// How long this (only) thread has run, and waited for a processor to run on, in ns.
std::pair<long long, long long> schedulerTimes()
{
    long long run = -1;
    long long wait = -1;
    if (std::FILE *file = std::fopen("/proc/self/schedstat", "r")) {
        if (std::fscanf(file, "%lld %lld", &run, &wait) != 2)
            run = wait = -1;
        std::fclose(file);
    }
    return {run, wait};
}

int fail(const char *what)
{
    std::fprintf(stderr, "reference_receiver: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!Ranvo::TestNetwork::inTestNetwork()) {
        std::fprintf(stderr, "%s\n", Ranvo::TestNetwork::refusalText("reference_receiver", "bench/run.sh").c_str());
        return 2;
    }
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s [--rcvbuf BYTES] [--quiet-ms MS] [--timeout-ms MS] [--sink]\n", argv[0]);
        return 2;
    }

    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return fail("socket");
    const int on = 1;
    // Short receive time-outs, so that the quiet period after the burst is noticed.
    const timeval wakeUp{0, 50000};
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer) != 0
        || ::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0
        || ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wakeUp, sizeof wakeUp) != 0)
        return fail("setsockopt");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(DevicePort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        return fail("bind to UDP port 9100");

    sockaddr_in broadcast{};
    broadcast.sin_family = AF_INET;
    broadcast.sin_port = htons(DevicePort);
    broadcast.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    if (::sendto(socket, DiscoveryRequest.data(), DiscoveryRequest.size(), 0,
                 reinterpret_cast<const sockaddr *>(&broadcast), sizeof broadcast)
        != ssize_t(DiscoveryRequest.size()))
        return fail("send the discovery request");
    const Clock::time_point requested = Clock::now();
    const auto timesBefore = schedulerTimes();
    if (options.sink)
        return sink(socket, options, requested);

    long received = 0;
    long other = 0; // our own request heard back, and anything else that is no answer
    Clock::time_point first;
    Clock::time_point last;
    static char buffer[65536];
    for (;;) {
        sockaddr_in sender{};
        iovec data{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        const ssize_t size = ::recvmsg(socket, &message, 0);
        const Clock::time_point now = Clock::now();
        if (size < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return fail("recvmsg");
            if (received > 0 ? now - last >= options.quiet : now - requested >= options.timeout)
                break;
            continue;
        }
        if (std::size_t(size) != AnnouncementSize) {
            ++other;
            continue;
        }
        if (received++ == 0)
            first = now;
        last = now;
    }

    const std::optional<UdpSocketStats> stats = udpSocketStats(socket);
    const double firstToLastMs = received > 0 ? std::chrono::duration<double, std::milli>(last - first).count() : 0.0;
    const double requestToLastMs =
        received > 0 ? std::chrono::duration<double, std::milli>(last - requested).count() : 0.0;
    const auto timesAfter = schedulerTimes();
    std::printf("received=%ld first_to_last_ms=%.3f request_to_last_ms=%.3f drops=%lld rcvbuf=%lld other=%ld "
                "cpu_ms=%.1f wait_ms=%.1f\n",
                received, firstToLastMs, requestToLastMs, static_cast<long long>(stats ? stats->drops : -1),
                static_cast<long long>(stats ? stats->receiveBuffer : -1), other,
                double(timesAfter.first - timesBefore.first) / 1e6,
                double(timesAfter.second - timesBefore.second) / 1e6);
    ::close(socket);
    return 0;
}
