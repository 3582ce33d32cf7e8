// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "deviceaddress.h"

using namespace Qt::StringLiterals;

namespace Ranvo {

AddressRefusal DeviceAddressRefusal(const Ipv4Octets &address, const LocalNetworks &local)
{
    const quint8 first = address[0];
    if (first == 0)
        return AddressRefusal::ThisNetwork;
    if (first == 127)
        return AddressRefusal::Loopback;
    if (first >= 224 && first <= 239)
        return AddressRefusal::Multicast;
    if (first >= 240)
        return AddressRefusal::Reserved;
    if (local.isNetworkOrBroadcast(address))
        return AddressRefusal::NetworkOrBroadcast;
    return AddressRefusal::None;
}

QString AddressRefusalReason(AddressRefusal refusal)
{
    switch (refusal) {
    case AddressRefusal::None:
        return {};
    case AddressRefusal::ThisNetwork:
        return u"0.0.0.0/8 means \"this network\" and is no device's address"_s;
    case AddressRefusal::Loopback:
        return u"127.0.0.0/8 is loopback, inside every computer"_s;
    case AddressRefusal::Multicast:
        return u"224.0.0.0/4 is for multicast groups, not for a device"_s;
    case AddressRefusal::Reserved:
        return u"240.0.0.0/4 is reserved, and 255.255.255.255 is the broadcast address"_s;
    case AddressRefusal::NetworkOrBroadcast:
        return u"it is the network or broadcast address of one of this computer's networks"_s;
    }
    return {};
}

} // namespace Ranvo
