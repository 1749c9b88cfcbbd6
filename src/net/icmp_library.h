#pragma once

#include "net/echo_error.h"

#include <cstddef>
#include <cstdint>

// IP options of one echo request.
struct IcmpOptions {
    std::uint8_t ttl = 0;
    std::uint8_t tos = 0;
    std::uint8_t flags = 0; // kIcmpFlagDontFragment or 0
};
inline constexpr std::uint8_t kIcmpFlagDontFragment = 2;

// One reply record at the start of the reply buffer; the echoed bytes follow it in the buffer.
struct IcmpEchoRecord {
    std::uint32_t address = 0;          // who replied, network byte order
    EchoError status = EchoError::None; // None for a reply, else the ICMP error that came back
    std::uint32_t roundTripTime = 0;    // milliseconds
    std::uint16_t dataSize = 0;         // echoed bytes at `data`
    const std::uint8_t* data = nullptr;
};
// A reply buffer needs this much room for its record, plus room for the echoed data.
inline constexpr std::size_t kIcmpEchoRecordSize = sizeof(IcmpEchoRecord);

using IcmpHandle = void*;

// The three entries of an echo service.
struct IcmpEntries {
    // Opens a handle for echo requests; null on failure, with the last echo error set.
    IcmpHandle (*create)() = nullptr;
    // Sends one echo request to `destination` (network byte order) and waits at most
    // `timeoutMs` for its reply. Returns the number of reply records written to `replyBuffer`,
    // 0 when none came (the last echo error then says why).
    std::uint32_t (*sendEcho)(IcmpHandle handle, std::uint32_t destination, const void* requestData,
                              std::uint16_t requestSize, const IcmpOptions& options,
                              void* replyBuffer, std::uint32_t replySize,
                              std::uint32_t timeoutMs) = nullptr;
    // Releases a handle from `create`.
    void (*close)(IcmpHandle handle) = nullptr;
};

// The echo service of this platform.
IcmpEntries PlatformIcmpEntries();

// The process's one binding of the echo service. It is bound once before main and released
// at exit; echoes fail while it is not bound.
class IcmpLibrary final {
public:
    static IcmpLibrary& Instance();

    // Takes the three entries; when any of them is missing the library stays unbound.
    void Bind(const IcmpEntries& entries);
    void Release();

    bool IsBound() const { return m_bound; }
    // Valid only while bound.
    const IcmpEntries& Entries() const { return m_entries; }

private:
    IcmpEntries m_entries;
    bool m_bound = false;
};
