// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Any sequence of answers and round ends, through the bookkeeping of
// `discover --watch`, checked against a plain account of the same rounds: a device
// appears once until it is gone, is gone after exactly the set number of silent
// rounds, carries the marks its round gives it (the pair rules, asked of every
// device heard in the round), and every change of its marks is reported.
//
// Input: the first byte sets the silent rounds that make a device gone (1 to 4);
// then each byte is an answer, or, where it is 0xFF, the end of a round. An answer's
// bits choose among few addresses, MACs and names, so that devices meet.

#include "cli/engines/devicewatch.h"

#include "fuzzcheck.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

LocalNetworks ownNetworks()
{
    return LocalNetworks({{PackedAddress({192, 0, 2, 1}), 0xFFFFFF00, false}});
}

// Bits 0-2: the address (this computer's among them); 3-5: the MAC; 6: the name.
DeviceAnnouncement device(quint8 bits)
{
    static constexpr Ipv4Octets Addresses[]{{192, 0, 2, 21}, {192, 0, 2, 22}, {192, 0, 2, 1},   {10, 0, 0, 5},
                                            {192, 0, 2, 0},  {192, 0, 2, 23}, {192, 0, 2, 255}, {192, 0, 2, 24}};
    return {bits & 0x40 ? u"RV-2"_s : u"RV-1"_s, Addresses[bits & 7], 80, {0x02, 0, 0, 0, 0, quint8((bits >> 3) & 7)}};
}

// What the pair rules say of a device among those heard.
AddressMarks judged(const DeviceAnnouncement &one, const QList<DeviceAnnouncement> &heard, const LocalNetworks &local)
{
    AddressMarks marks =
        MarkAddress(one.address,
                    std::any_of(heard.cbegin(), heard.cend(),
                                [&one](const auto &other) { return SharesAddress(one.address, one.mac, other); }),
                    local);
    marks.sharedMac = std::any_of(heard.cbegin(), heard.cend(),
                                  [&one](const auto &other) { return SharesMac(one.address, one.mac, other); });
    return marks;
}

struct Account
{
    AddressMarks reported;
    int missed = 0;
    bool heard = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int goneAfter = 1 + data[0] % 4;
    const LocalNetworks local = ownNetworks();
    DeviceWatch watch(goneAfter);
    QHash<QByteArray, Account> present; // by the announcement's bytes
    QList<DeviceAnnouncement> round;    // heard in this round, each once

    const auto apply = [&](const QList<WatchEvent> &events) {
        for (const WatchEvent &event : events) {
            const QByteArray key = BuildAnnouncement(event.device);
            switch (event.kind) {
            case WatchEvent::Kind::Appeared:
                check(!present.contains(key));
                present.insert(key, {event.marks, 0, true});
                break;
            case WatchEvent::Kind::Changed:
                check(present.contains(key) && present[key].reported != event.marks);
                present[key].reported = event.marks;
                break;
            case WatchEvent::Kind::Gone:
                check(present.contains(key) && present[key].missed >= goneAfter);
                check(event.marks == present[key].reported);
                present.remove(key);
                break;
            }
        }
    };

    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF) {
            for (auto account = present.begin(); account != present.end(); ++account)
                account->missed = account->heard ? 0 : account->missed + 1;
            apply(watch.endRound(local));
            // Every device heard in the round now shows the round's marks, and every
            // device that stayed silent long enough has gone.
            for (auto account = present.begin(); account != present.end(); ++account) {
                check(account->missed < goneAfter);
                if (account->heard) {
                    const std::optional<DeviceAnnouncement> one = ParseAnnouncement(account.key());
                    check(one.has_value() && account->reported == judged(*one, round, local));
                }
                account->heard = false;
            }
            round.clear();
            continue;
        }
        const DeviceAnnouncement one = device(data[i]);
        const QByteArray key = BuildAnnouncement(one);
        const bool firstThisRound = !round.contains(one);
        if (firstThisRound)
            round.append(one);
        const bool known = present.contains(key);
        const QList<WatchEvent> events = watch.hear(one, local);
        apply(events);
        if (!firstThisRound) {
            check(events.isEmpty());
            continue;
        }
        // A new device appears first, with the marks of the round so far.
        check(known
              || (!events.isEmpty() && events.constFirst().kind == WatchEvent::Kind::Appeared
                  && events.constFirst().marks == judged(one, round, local)));
        for (const WatchEvent &event : events)
            check(event.kind != WatchEvent::Kind::Gone);
        present[key].heard = true;
    }
    check(watch.presentCount() == present.size());
    return 0;
}
