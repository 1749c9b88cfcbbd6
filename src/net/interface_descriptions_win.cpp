// The adapter list of GetAdaptersAddresses: every adapter Windows has enabled, in the system's
// adapter order, with its kind, its operational state and its addresses with their prefixes.
// The host name's own lookup would miss secondary addresses and list the rest in no useful
// order.
#include "net/interface_descriptions.h"

#include "base/wide_text_win.h"
#include "net/adapter_kind_win.h"

#include <cstring>

namespace {

// The list can grow between the call that sizes it and the one that fills it: try again, but
// not for ever.
constexpr int kReadAttempts = 4;

Ipv4 Ipv4Of(const SOCKADDR* address) {
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, address, sizeof ipv4);
    return ntohl(ipv4.sin_addr.s_addr);
}

} // namespace

bool ReadInterfaceDescriptions(std::vector<InterfaceDescription>& found) {
    found.clear();
    // Every family: an adapter with IPv6 only is listed too, as one without an IPv4 address.
    constexpr ULONG kFlags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    std::vector<unsigned char> buffer(16 * 1024);
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < kReadAttempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        auto size = static_cast<ULONG>(buffer.size());
        result =
            GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (result == ERROR_BUFFER_OVERFLOW) {
            buffer.resize(size);
        }
    }
    if (result == ERROR_NO_DATA) {
        return true; // no adapter at all
    }
    if (result != NO_ERROR) {
        return false;
    }

    std::vector<InterfaceDescription> withoutAddress;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        const std::string name =
            adapter->FriendlyName != nullptr ? Utf8FromWide(adapter->FriendlyName) : "";
        InterfaceDescription link = DescribeAdapter(name.empty() ? adapter->AdapterName : name,
                                                    adapter->IfType, adapter->OperStatus);
        link.index = adapter->IfIndex; // the IPv4 interface index the neighbour table uses
        bool hasIpv4 = false;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr; unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET ||
                unicast->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in))) {
                continue;
            }
            InterfaceDescription entry = link;
            entry.hasAddress = true;
            entry.address = Ipv4Of(address);
            entry.prefixLength =
                unicast->OnLinkPrefixLength <= 32 ? unicast->OnLinkPrefixLength : 32;
            found.push_back(std::move(entry));
            hasIpv4 = true;
        }
        if (!hasIpv4) {
            withoutAddress.push_back(link);
        }
    }
    found.insert(found.end(), withoutAddress.begin(), withoutAddress.end());
    return true;
}
