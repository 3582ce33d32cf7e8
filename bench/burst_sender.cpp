// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// burst_sender: the device side of the burst benchmark (bench/run.sh), in the device
// namespace. A segment of devices that answers faster than any receiver can read,
// so that the benchmark measures how fast each receiver drains its socket, not how
// fast the answers are sent. The announcements are encoded once and leave in
// sendmmsg() batches; each send carries --segments datagrams that the kernel cuts
// apart (UDP_SEGMENT) before they reach the receiver's socket one by one, the way a
// network card hands a batch of frames to the system in one go. --segments 1 sends
// every datagram on its own; --senders K sends from K sockets on threads of their
// own at once.
//
// A burst leaves at --rate datagrams a second (2,500,000 by default, half as fast
// again as the fastest receiver here drains its socket; 0: as fast as the machine
// sends), in steps of a quarter of a millisecond. So each receiver still falls
// behind, the kernel drops what its buffer cannot hold, and the figures are the
// receivers' drain rates. But the sender sleeps between steps rather than sending
// flat out, which takes a whole processor for the burst and on a machine with two
// leaves the reference receiver one and the program's two threads one between them.
// Even paced it takes most of a processor: the kernel cuts each send apart, queues
// each datagram on the receiving socket and frees what the receiver has read, all
// in the sender's time.
//
// It listens on UDP port 9100 as the devices do and
//   - answers every discovery request with --burst N announcements, back to back;
//   - acknowledges every Factory Defaults command ("FACT"), so that the program
//     opens its confirmation box (a box that holds the program's dispatch);
//   - on its control port (--control-port, 9101) takes "flood COUNT RATE" from the
//     benchmark and sends COUNT announcements of new devices to port 9100 of the
//     address that asked, RATE a second (0: as fast as they go), then answers
//     "flooded SENT MICROSECONDS".
// Announcements come from port 9100 of this side, as a device's do.
//
// Standard output: "ready" once listening, then after each answer or flood
//   sent N MICROSECONDS CPU   a burst: how many left, the time the sending took, and
//                             the processor time the sending threads used meanwhile
//                             (microseconds)
//   acked                     a Factory Defaults command was acknowledged
//   flooded N MICROSECONDS    a flood
//
// Usage: burst_sender [--burst N] [--rate R] [--senders K] [--segments S] [--batch B]
//                     [--control-port P]

#include "protocol/devicedatagrams.h"
#include "tests/support/testnetwork.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// Burst devices come from the benchmarking range 198.18.0.0/16 and flood devices
// from 198.19.0.0/16, each with a MAC block of its own, as the simulator numbers
// them: no two devices of one run share a MAC.
constexpr quint32 BurstAddressBase = (198u << 24) | (18u << 16);
constexpr quint32 FloodAddressBase = (198u << 24) | (19u << 16);
constexpr quint8 BurstMacBlock = 0x01;
constexpr quint8 FloodMacBlock = 0x02;
constexpr long MaxDevices = 0xFFFFFF; // a 24-bit number in the MAC

// The kernel takes at most this many messages per sendmmsg(), and cuts at most this
// many datagrams out of one send (UDP_SEGMENT).
constexpr int MaxBatch = 1024;
constexpr long MaxSegments = 64;
// The receive buffer of each sending socket: it only ever holds requests heard
// back, which nobody reads.
constexpr int SenderReceiveBuffer = 4096;
// How far apart a paced burst's steps are, and a paced flood's: a flood's receiver
// holds its buffer for seconds, so its steps are of about a millisecond's worth.
constexpr std::chrono::microseconds BurstStep{250};
constexpr std::chrono::microseconds FloodStep{1000};
constexpr long MaxRate = 100000000;

struct Options
{
    long burst = 100000;
    long rate = 2500000; // datagrams a second for a burst; 0: unpaced
    int senders = 1;
    int batch = 256;
    long segments = 64;
    std::uint16_t controlPort = 9101;
};

bool parse(int argc, char *argv[], Options *options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        char *end = nullptr;
        const long value = std::strtol(argv[i + 1], &end, 10);
        if (*end != '\0' || value < 0)
            return false;
        if (name == "--burst" && value <= MaxDevices)
            options->burst = value;
        else if (name == "--rate" && value <= MaxRate)
            options->rate = value;
        else if (name == "--senders" && value >= 1 && value <= 16)
            options->senders = int(value);
        else if (name == "--batch" && value >= 1 && value <= MaxBatch)
            options->batch = int(value);
        else if (name == "--segments" && value >= 1 && value <= MaxSegments)
            options->segments = value;
        else if (name == "--control-port" && value >= 1 && value <= 65535 && value != Ranvo::DevicePort)
            options->controlPort = std::uint16_t(value);
        else
            return false;
    }
    return argc % 2 == 1;
}

void printLine(const std::string &line)
{
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

void printError(const char *what)
{
    std::fprintf(stderr, "burst_sender: %s: %s\n", what, std::strerror(errno));
}

// COUNT announcements of numbered devices, back to back in one buffer.
std::vector<char> announcements(long count, quint32 addressBase, quint8 macBlock, const QString &prefix)
{
    std::vector<char> bytes;
    bytes.reserve(std::size_t(count) * Ranvo::AnnouncementSize);
    for (long number = 1; number <= count; ++number) {
        const quint32 address = addressBase + (quint32(number) & 0xFFFF);
        Ranvo::DeviceAnnouncement device;
        device.name = prefix + QString::number(number).rightJustified(7, u'0');
        device.address = {quint8(address >> 24), quint8(address >> 16), quint8(address >> 8), quint8(address)};
        device.port = 80;
        device.mac = {0x02, 0x52, macBlock, quint8(number >> 16), quint8(number >> 8), quint8(number)};
        const QByteArray datagram = Ranvo::BuildAnnouncement(device);
        bytes.insert(bytes.end(), datagram.begin(), datagram.end());
    }
    return bytes;
}

// A socket on port 9100 that shares the port with the listening one (every socket
// of this process on 9100 takes SO_REUSEPORT), connected to the receiver so that
// the kernel looks the route up once, not once per datagram.
int connectedSender(const sockaddr_in &to, long segments)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    const int on = 1;
    const int segmentSize = int(Ranvo::AnnouncementSize);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(Ranvo::DevicePort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &SenderReceiveBuffer, sizeof SenderReceiveBuffer) != 0
        || ::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::connect(socket, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0
        || (segments > 1 && ::setsockopt(socket, SOL_UDP, UDP_SEGMENT, &segmentSize, sizeof segmentSize) != 0)) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Processor time the calling thread has used, in microseconds.
long long threadCpuMicroseconds()
{
    timespec now{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// What left, how long it took, and the processor time the sending threads used.
struct SendResult
{
    long sent = 0;
    Clock::duration took{};
    long long cpuMicroseconds = 0;
};

// Sends datagrams first..last-1 of `bytes` on `socket` in batches of `batch` sends,
// `segments` datagrams to a send, at `rate` a second (0: unpaced) in steps of `step`.
// Returns how many left; stops at a hard error.
long sendRange(int socket, const std::vector<char> &bytes, long first, long last, const Options &options, double rate,
               std::chrono::microseconds step, Clock::time_point start)
{
    const long segments = options.segments;
    // A paced send goes out a step's worth at a time, not in clumps that a receive
    // buffer could not hold.
    const double perStep = rate * std::chrono::duration<double>(step).count();
    const int batch = rate > 0 ? int(std::clamp<double>(perStep / double(segments), 1, options.batch)) : options.batch;
    std::vector<iovec> parts(std::size_t(batch), iovec{});
    std::vector<mmsghdr> messages(std::size_t(batch), mmsghdr{});
    long sent = 0;
    for (long next = first; next < last;) {
        int count = 0;
        for (long from = next; from < last && count < batch; from += segments, ++count) {
            const long datagrams = std::min(segments, last - from);
            parts[std::size_t(count)] = {const_cast<char *>(bytes.data()) + from * Ranvo::AnnouncementSize,
                                         std::size_t(datagrams * Ranvo::AnnouncementSize)};
            messages[std::size_t(count)] = mmsghdr{};
            messages[std::size_t(count)].msg_hdr.msg_iov = &parts[std::size_t(count)];
            messages[std::size_t(count)].msg_hdr.msg_iovlen = 1;
        }
        const int done = ::sendmmsg(socket, messages.data(), unsigned(count), 0);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == ENOBUFS) {
                // The device queue is full for a moment: wait for room, as a NIC would.
                pollfd writable{socket, POLLOUT, 0};
                ::poll(&writable, 1, 10);
                continue;
            }
            printError("sendmmsg");
            break;
        }
        for (int i = 0; i < done; ++i) {
            const long datagrams = long(parts[std::size_t(i)].iov_len) / Ranvo::AnnouncementSize;
            next += datagrams;
            sent += datagrams;
        }
        if (rate > 0) {
            // Each sender keeps its own share of the rate, against the common start:
            // a step that came late is made up by the next ones going out at once.
            const auto due =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(sent) / rate));
            std::this_thread::sleep_until(due);
        }
    }
    return sent;
}

// Sends every datagram of `bytes` to `to` from `senders` sockets at once, each a
// contiguous share, `rate` a second in all (0: unpaced).
SendResult sendAll(const std::vector<char> &bytes, const sockaddr_in &to, const Options &options, double rate,
                   std::chrono::microseconds step)
{
    const long total = long(bytes.size() / std::size_t(Ranvo::AnnouncementSize));
    std::vector<int> sockets;
    for (int i = 0; i < options.senders; ++i) {
        const int socket = connectedSender(to, options.segments);
        if (socket < 0) {
            printError("open a sending socket on port 9100");
            break;
        }
        sockets.push_back(socket);
    }
    std::atomic<long> sent{0};
    std::atomic<long long> cpu{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    const long share = sockets.empty() ? 0 : (total + long(sockets.size()) - 1) / long(sockets.size());
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const long first = std::min(total, long(i) * share);
        const long last = std::min(total, first + share);
        threads.emplace_back([&, socket = sockets[i], first, last] {
            const long long cpuBefore = threadCpuMicroseconds();
            sent += sendRange(socket, bytes, first, last, options, rate / double(sockets.size()), step, start);
            cpu += threadCpuMicroseconds() - cpuBefore;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const Clock::duration took = Clock::now() - start;
    for (int socket : sockets)
        ::close(socket);
    return {sent, took, cpu};
}

long long microseconds(Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

int boundSocket(std::uint16_t port, bool sharePort)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if ((sharePort && ::setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        || ::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!Ranvo::TestNetwork::inTestNetwork()) {
        std::fprintf(stderr, "%s\n", Ranvo::TestNetwork::refusalText("burst_sender", "bench/run.sh").c_str());
        return 2;
    }
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s [--burst N (0 to %ld)] [--rate R (0 to %ld, 0: unpaced)] [--senders K (1 to 16)] "
                     "[--batch B (1 to %d)] [--segments S (1 to %ld)] [--control-port P]\n",
                     argv[0], MaxDevices, MaxRate, MaxBatch, MaxSegments);
        return 2;
    }

    // Encoded once: a burst is timed by how fast it leaves, not by how fast it is made.
    const std::vector<char> burst = announcements(options.burst, BurstAddressBase, BurstMacBlock, u"Burst-"_s);
    const QByteArray request(Ranvo::DiscoveryRequest.data(), qsizetype(Ranvo::DiscoveryRequest.size()));
    const QByteArray factoryDefaults = Ranvo::BuildFactoryDefaultsCommand({});
    const QByteArrayView factoryDefaultsHeader = QByteArrayView(factoryDefaults).chopped(6); // ESC "FACT" ESC

    const int devices = boundSocket(Ranvo::DevicePort, true);
    if (devices < 0) {
        printError("bind to UDP port 9100");
        return 1;
    }
    const int control = boundSocket(options.controlPort, false);
    if (control < 0) {
        printError("bind the control port");
        return 1;
    }
    printLine("ready");

    std::vector<char> flood;
    char buffer[65536];
    for (;;) {
        pollfd sockets[2] = {{devices, POLLIN, 0}, {control, POLLIN, 0}};
        if (::poll(sockets, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            printError("poll");
            return 1;
        }
        for (const pollfd &ready : sockets) {
            if (!(ready.revents & POLLIN))
                continue;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t size =
                ::recvfrom(ready.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
            if (size < 0) {
                printError("recvfrom");
                continue;
            }
            const QByteArrayView datagram(buffer, size);
            if (ready.fd == devices && datagram == request) {
                const SendResult result = sendAll(burst, from, options, double(options.rate), BurstStep);
                printLine("sent " + std::to_string(result.sent) + ' ' + std::to_string(microseconds(result.took)) + ' '
                          + std::to_string(result.cpuMicroseconds));
            } else if (ready.fd == devices && datagram.size() == factoryDefaults.size()
                       && datagram.startsWith(factoryDefaultsHeader)) {
                const QByteArrayView ack = Ranvo::FactoryDefaultsTag;
                if (::sendto(devices, ack.data(), std::size_t(ack.size()), 0, reinterpret_cast<const sockaddr *>(&from),
                             fromLength)
                    != ssize_t(ack.size()))
                    printError("send the acknowledgement");
                else
                    printLine("acked");
            } else if (ready.fd == control) {
                long count = 0;
                double rate = 0;
                const std::string text(buffer, std::size_t(size));
                if (std::sscanf(text.c_str(), "flood %ld %lf", &count, &rate) != 2 || count < 0 || count > MaxDevices
                    || rate < 0) {
                    std::fprintf(stderr, "burst_sender: not a flood request: %s\n", text.c_str());
                    continue;
                }
                if (long(flood.size() / std::size_t(Ranvo::AnnouncementSize)) != count)
                    flood = announcements(count, FloodAddressBase, FloodMacBlock, u"Flood-"_s);
                sockaddr_in program = from;
                program.sin_port = htons(Ranvo::DevicePort);
                const SendResult result = sendAll(flood, program, options, rate, FloodStep);
                const std::string done =
                    "flooded " + std::to_string(result.sent) + ' ' + std::to_string(microseconds(result.took));
                if (::sendto(control, done.data(), done.size(), 0, reinterpret_cast<const sockaddr *>(&from),
                             fromLength)
                    != ssize_t(done.size()))
                    printError("answer the flood request");
                printLine(done);
            }
        }
    }
}
