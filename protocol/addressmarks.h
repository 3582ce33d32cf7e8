// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"
#include "localnetworks.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the window and ranvo-setup mark about a listed device's address, and the
// words for it. A rack of new appliances all answer with the same factory address,
// and a device outside this computer's networks cannot be reached at its web page:
// both are what an integrator must see, and must be true.
namespace Ranvo {

struct AddressMarks
{
    // Another device, one with another MAC, heard at the same address. The same
    // device heard twice (it answers twice, or through two cards) is no conflict.
    bool sharedAddress = false;
    bool ownAddress = false; // one of this computer's addresses, loopback ones included
    // Inside one of this computer's networks (loopback ones do not count), and not
    // that network's own address or its broadcast address, which no device has.
    bool reachable = false;
    bool networkOrBroadcast = false; // of one of this computer's networks
    // The same MAC heard from another address: two devices answer to it, and every
    // command, which names a device by its MAC, reaches both.
    bool sharedMac = false;

    // Another device or this computer has the address.
    bool conflict() const { return sharedAddress || ownAddress; }

    friend bool operator==(const AddressMarks &, const AddressMarks &) = default;
};

// A MAC as one number, its first byte in the top bits of the 48 used: the key by
// which devices are counted and looked up.
constexpr quint64 PackedMac(const MacAddress &mac)
{
    quint64 packed = 0;
    for (const quint8 byte : mac)
        packed = (packed << 8) | byte;
    return packed;
}

// The rules behind sharedAddress and sharedMac, for one pair of devices: `other`
// shares `address` with the device of `mac` when it announces that address with
// another MAC, and shares `mac` when it announces that MAC from another address.
bool SharesAddress(const Ipv4Octets &address, const MacAddress &mac, const DeviceAnnouncement &other);
bool SharesMac(const Ipv4Octets &address, const MacAddress &mac, const DeviceAnnouncement &other);

// The first of `devices` that shares `address` with the device of `mac`.
std::optional<DeviceAnnouncement> AddressSharer(const Ipv4Octets &address, const MacAddress &mac,
                                                const QList<DeviceAnnouncement> &devices);

// The marks of one address; whether another device shares it is the caller's count.
AddressMarks MarkAddress(const Ipv4Octets &address, bool anotherDeviceThere, const LocalNetworks &local);

// Who has been heard where: the same two rules as SharesAddress and SharesMac,
// counted over every device heard, so that each device's marks are known at once
// however many were heard. The window's list, a watch's round and a listing each
// count with one.
//
// A burst brings a hundred thousand answers a second, and every one is counted, so
// the counts sit in two flat tables (open addressing, linear probing) rather than in
// a table of MACs for each address: a device takes one slot in each, and
// neighbouring addresses or MACs (a rack numbered in a row) take neighbouring slots.
// Where a stretch of slots lies is hashed with the process's random seed, so that
// answers chosen to collide cannot make counting slow.
class DeviceSightings
{
public:
    DeviceSightings();

    // What a sighting changed: whether its address or its MAC became shared just now,
    // and the tag of the one sighting that had it before, where there was exactly one
    // (-1 where there were several).
    struct Change
    {
        bool addressShared = false;
        int addressTag = -1;
        bool macShared = false;
        int macTag = -1;
    };

    // Counts the device of `mac` as heard at `address`; `tag` names the sighting for
    // the caller (a row, say), and comes back in a later Change.
    Change add(const Ipv4Octets &address, const MacAddress &mac, int tag = -1);
    // Forgets every sighting, and the room they took.
    void clear();

    // Two devices (two MACs) or more were heard at the address.
    bool sharedAddress(const Ipv4Octets &address) const;
    // The MAC was heard from two addresses or more.
    bool sharedMac(const MacAddress &mac) const;

    // The marks of a device heard, judged among all sightings.
    AddressMarks marks(const Ipv4Octets &address, const MacAddress &mac, const LocalNetworks &local) const;

private:
    // A key and the first partner it was heard with (an address and a MAC, or the
    // other way round): both byte arrays, so that a slot takes 16 bytes either way.
    template<typename Key, typename Partner> class Table
    {
    public:
        enum State : quint8 { Free, Once, OnePartner, Shared };
        struct Result
        {
            bool becameShared = false;
            int tagBefore = -1;
        };
        Result add(const Key &key, const Partner &partner, int tag, size_t seed);
        State state(const Key &key, size_t seed) const;
        void clear() { m_slots = {}, m_size = 0; }

    private:
        struct Slot
        {
            State state = Free;
            Key key{};
            Partner partner{};
            int tag = -1; // of the only sighting, while there is one
        };
        static_assert(sizeof(Slot) == 16, "a slot is meant to fill a quarter of a cache line");
        qsizetype find(const Key &key, size_t seed) const;
        void grow(size_t seed);

        QList<Slot> m_slots; // a power of two of them, at most half in use
        qsizetype m_size = 0;
    };

    Table<Ipv4Octets, MacAddress> m_byAddress;
    Table<MacAddress, Ipv4Octets> m_byMac;
    size_t m_seed;
};

// The marks of each device of a list, judged among the devices of that list.
QList<AddressMarks> MarkDevices(const QList<DeviceAnnouncement> &devices, const LocalNetworks &local);

// The words, one note each, in the order MarkNotes gives them.
QString OwnAddressNote();                      // "Address also used by this computer"
QString SharedAddressNote();                   // "Address also used by another device"
QString SharedAddressNote(const QString &who); // "Address also used by NAME (MAC)"
QString SharedAddressNote(int others);         // "Address also used by 5 other listed devices"
QString SharedMacNote();                       // two devices answer with this MAC
QString NetworkOrBroadcastNote();
QString UnreachableNote();

// The marks in words, empty when there is nothing to say.
QStringList MarkNotes(const AddressMarks &marks);

} // namespace Ranvo
