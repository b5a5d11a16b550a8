// TCP over Winsock 2 for the program's network clients: non-blocking sockets that set an event
// object of their own, addresses, name lookup, waits that keep the window alive, connecting with a
// time-out, listening and accepting. Bytes go through a Stream (win/stream.h); what the connections
// carry is the clients' business.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "win/handles.h"
#include "win/stream_errors.h"   // SocketError

// Starts Winsock 2.2 at the first call. Throws SocketError when it did not start (at that call and
// every later one).
void StartWinsockOnce();

// A moment `milliseconds` from its making (at least 1 ms), read on the tick count.
class Deadline {
public:
    explicit Deadline(int milliseconds);
    // The milliseconds left, 0 once passed; never INFINITE.
    DWORD Remaining() const;
    // This deadline, or the one `milliseconds` from now when that comes first.
    Deadline Within(int milliseconds) const;

private:
    std::uint64_t end_;
};

struct Address;

// A non-blocking socket whose network events set its own event object. The event resets itself
// when a wait sees it, so that a wake costs no further call; whoever waited then reads the socket
// (a read re-arms the read event: bytes left or coming later set the event again). The end of the
// connection is reported only once: when it came with the last bytes read, no event tells of it
// again (see ProbeIntervalMs).
class Socket {
public:
    Socket() = default;
    // Takes the handle (closed on failure too) and asks for `events` (FD_READ, FD_CLOSE, ...) on
    // the socket's event. Throws SocketError when the system refuses.
    Socket(SOCKET handle, long events);
    // A new TCP socket of the address family (AF_INET or AF_INET6). Throws SocketError.
    static Socket Open(int family, long events);
    // A socket listening on the address (port 0: a free port of the system's choosing) for one
    // connection at a time, its event set by FD_ACCEPT: the socket, or nothing with the system's
    // error in `error`. Throws SocketError when no socket can be made.
    static std::optional<Socket> Listen(const Address& address, int& error);
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    ~Socket();

    bool IsOpen() const { return handle_ != INVALID_SOCKET; }
    SOCKET Handle() const { return handle_; }
    HANDLE Event() const { return event_.Get(); }
    // The outcome of a connection that has ended its attempt: 0 or the error.
    int ConnectOutcome() const;
    // On a listening socket: the connection that waits to be accepted, asking for `events`, with
    // the address it comes from; nothing when none waits. Throws SocketError as the constructor.
    std::optional<Socket> Accept(long events, Address& from) const;
    void Close() noexcept;

private:
    SOCKET handle_ = INVALID_SOCKET;
    UniqueHandle event_;
};

// A wait for the peer never lasts longer than this without reading its connections once more:
// an end that came along with the last bytes read sets no event again.
constexpr int ProbeIntervalMs = 1000;

// An IPv4 or IPv6 socket address.
struct Address {
    sockaddr_storage storage{};
    int length = sizeof storage;

    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&storage); }
    bool IsIpv6() const { return storage.ss_family == AF_INET6; }

    // The numeric address, without an IPv6 zone.
    std::string HostText() const;
    // The numeric address with its IPv6 zone where it has one ("fe80::1%3"): NumericHostAddress
    // reads it back as this very address.
    std::string ExactHostText() const;
    int Port() const;
    Address WithPort(int port) const;
    // The same family and host address, whatever the ports.
    bool SameHost(const Address& other) const;
    // The four bytes of an IPv4 address, in network order.
    std::array<unsigned char, 4> Ipv4Bytes() const;
};

enum class End { Peer, Local };

// The address of the connection's peer or of its own end.
Address AddressOf(SOCKET socket, End end);

// The TCP addresses of a host (a name or a numeric address) with the port, in the system's order.
// Blocks for as long as the name servers take. Throws SocketError "Hôte introuvable : HOST".
std::vector<Address> Resolve(const std::string& host, int port);

// The address of a numeric host (IPv4 "192.0.2.7", IPv6 "2001:db8::7" or "fe80::1%3") with the
// port, read at once without asking any name server; nothing when the host is a name.
std::optional<Address> NumericHostAddress(const std::string& host, int port);

// A host name's lookup (Resolve) on a thread of its own, for a caller that waits for it while the
// window lives. A lookup cannot be cancelled: one that the caller gave up on runs to its end, and
// its thread is joined by the next Start or by the destructor, which may therefore wait until the
// system's resolver gives up (its own time-outs, some seconds). No thread outlives the object.
class HostLookup {
public:
    HostLookup() = default;
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;
    ~HostLookup() { Join(); }

    // Whether a lookup was started and its thread not joined yet (it may have ended).
    bool Started() const { return thread_.joinable(); }
    // Set (and left set) once the lookup started last has ended.
    HANDLE Done() const { return done_.Get(); }
    // Looks the host up, after waiting for the lookup before (without pumping: wait for Done
    // first). Throws SocketError when no lookup can be started.
    void Start(const std::string& host, int port);
    // Once Done is set: the addresses, or the SocketError of Resolve.
    std::vector<Address> Result();

private:
    void Join() noexcept;

    std::thread thread_;
    UniqueHandle done_;
    std::vector<Address> addresses_;   // written by the thread, read once it is joined
    std::string error_;
};

// While waiting with betweenSlices, it runs this often: the window answers without a delay that
// one would see.
constexpr DWORD PumpSliceMs = 15;

// Waits for one of the events until the deadline: the index of the event seen (which the wait has
// reset), or nothing at the deadline. When betweenSlices is given, the wait goes in slices of
// PumpSliceMs and runs it between them, so that the window lives meanwhile; what it throws ends
// the wait. The pump runs between short slices of the wait rather than on the window's messages,
// so that the batch front end, which has no window, never loads the window libraries (a twentieth
// of a second at each start). Throws SocketError when the system cannot wait.
std::optional<std::size_t> WaitForEvents(const std::vector<HANDLE>& events, const Deadline& deadline,
                                         const std::function<void()>& betweenSlices);

// Connects a new socket to the address, asking for FD_CONNECT and `events`, waiting as
// WaitForEvents does: the connected socket, or nothing with the reason in `error` (WSAETIMEDOUT at
// the deadline). Throws SocketError when no socket can be made or waited on, and what
// betweenSlices throws.
std::optional<Socket> ConnectTo(const Address& address, long events, const Deadline& deadline,
                                const std::function<void()>& betweenSlices, int& error);
