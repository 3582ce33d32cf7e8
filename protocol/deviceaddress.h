// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"
#include "localnetworks.h"

#include <QString>

// Which addresses a device can be given. A device set to an address it cannot use
// answers nothing and is lost until its factory defaults are set, so these are
// refused before any command is sent.
namespace Ranvo {

enum class AddressRefusal {
    None,               // usable
    ThisNetwork,        // 0.0.0.0/8
    Loopback,           // 127.0.0.0/8
    Multicast,          // 224.0.0.0/4
    Reserved,           // 240.0.0.0/4, the limited broadcast among them
    NetworkOrBroadcast, // the network or broadcast address of one of this computer's networks
};

AddressRefusal DeviceAddressRefusal(const Ipv4Octets &address, const LocalNetworks &local);

// Why, in a few words for a message, e.g. "224.0.0.0/4 is for multicast"; empty
// for None.
QString AddressRefusalReason(AddressRefusal refusal);

} // namespace Ranvo
