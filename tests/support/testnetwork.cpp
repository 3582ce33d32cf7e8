// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "testnetwork.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#if defined(__linux__)
#include <sys/stat.h>
#endif

namespace Ranvo::TestNetwork {

namespace {

#if defined(__linux__)
constexpr unsigned long KernelThreadFlag = 0x00200000; // PF_KTHREAD

bool readable(const std::string &file)
{
    struct stat status
    {
    };
    return ::stat(file.c_str(), &status) == 0;
}

// From /proc/PID/stat: the flags are the sixth field after the name, and the name
// (in parentheses) may itself hold spaces and parentheses, so fields are counted
// from the last ')'.
bool isKernelThread(const std::string &statFile)
{
    std::ifstream stream(statFile);
    const std::string line{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    const std::string::size_type nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return false;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    for (int i = 0; i < 6; ++i)
        fields >> field;
    unsigned long flags = 0;
    return bool(fields >> flags) && (flags & KernelThreadFlag) != 0;
}
#endif

} // namespace

std::string initialNetworkNamespaceFile(const std::string &proc)
{
#if defined(__linux__)
    const std::string first = proc + "/1/ns/net";
    if (readable(first))
        return first;
    const std::string kernelThreads = proc + "/2/ns/net";
    if (isKernelThread(proc + "/2/stat") && readable(kernelThreads))
        return kernelThreads;
#else
    (void)proc;
#endif
    return {};
}

bool isPrivateNetworkNamespace(const std::string &own, const std::string &initial)
{
#if defined(__linux__)
    // A namespace is told by the device and inode of its nsfs file; stat() follows
    // the /proc/PID/ns links to it and reads a bind mount under /var/run/netns too.
    struct stat ownStatus
    {
    };
    struct stat initialStatus
    {
    };
    if (initial.empty() || ::stat(own.c_str(), &ownStatus) != 0 || ::stat(initial.c_str(), &initialStatus) != 0)
        return false;
    return ownStatus.st_dev != initialStatus.st_dev || ownStatus.st_ino != initialStatus.st_ino;
#else
    (void)own;
    (void)initial;
    return false;
#endif
}

bool inTestNetwork()
{
    const char *harness = std::getenv("RANVO_TEST_NETNS");
    return harness && *harness && isPrivateNetworkNamespace();
}

std::string refusalText(const std::string &program, const std::string &runInstead)
{
    return program
           + ": refusing to run: this is not a private test network namespace (RANVO_TEST_NETNS is unset, or this "
             "process shares the machine's own network namespace), so what it sends would reach a real network. "
             "Run it through "
           + runInstead + ".";
}

} // namespace Ranvo::TestNetwork
