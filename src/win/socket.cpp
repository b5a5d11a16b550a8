/*
 * Wraps Winsock's TCP sockets, addresses, host lookups and timed waits. Each Socket owns a handle
 * and an event that Windows signals for the chosen network events; ConnectTo and other callers
 * pass such events to WaitForEvents, which ends on a signal or at a Deadline. Host names are
 * resolved directly or by HostLookup on its own thread, whose event can join the same wait.
 * Winsock has to be started before sockets or lookups are used. Setup failures throw SocketError,
 * while a failed bind or connection attempt is returned as an error code.
 */
#include "win/socket.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <system_error>
#include <utility>

#include "win/system_error.h"
#include "win/text_encoding.h"

void StartWinsockOnce() {
    // The static makes one attempt per run and keeps its outcome, so after a failure every later
    // call throws too. WSAStartup returns its error itself, as WSAGetLastError cannot be relied on
    // before it succeeds.
    static const int failure = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (failure != 0) throw SocketError("Le réseau de Windows (Winsock) n'a pas démarré : " + SystemErrorText(failure));
}

// A zero or negative duration counts as 1 ms.
Deadline::Deadline(int milliseconds) : end_(GetTickCount64() + static_cast<std::uint64_t>(std::max(milliseconds, 1))) {}

DWORD Deadline::Remaining() const {
    const std::uint64_t now = GetTickCount64();
    // Testing first keeps the unsigned subtraction from wrapping, and the cap keeps a long wait
    // from becoming INFINITE, which would never end.
    return now >= end_ ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(end_ - now, INFINITE - 1));
}

Deadline Deadline::Within(int milliseconds) const {
    Deadline sooner(milliseconds);
    // With 500 ms left, Within(2000) still ends in 500 ms and Within(100) in 100: a part never
    // outlasts the whole.
    sooner.end_ = std::min(sooner.end_, end_);
    return sooner;
}

// Takes over the handle, even when it throws. The event resets itself when a wait returns it, and
// WSAEventSelect also makes the socket non-blocking.
Socket::Socket(SOCKET handle, long events) : handle_(handle), event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!event_ || WSAEventSelect(handle_, event_.Get(), events) != 0) {
        // The code is read before Close, whose own calls could replace it. Close must be called
        // here because the destructor does not run for an object whose constructor throws.
        const int error = WSAGetLastError();
        Close();
        throw SocketError("Le réseau de Windows refuse de préparer la connexion : " + SystemErrorText(error));
    }
}

Socket Socket::Open(int family, long events) {
    const SOCKET handle = socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (handle == INVALID_SOCKET)
        throw SocketError("Le réseau de Windows refuse d'ouvrir une connexion : " + SystemErrorText(WSAGetLastError()));
    return Socket(handle, events);
}

std::optional<Socket> Socket::Listen(const Address& address, int& error) {
    Socket listener = Open(address.storage.ss_family, FD_ACCEPT);
    if (bind(listener.handle_, address.Get(), address.length) == 0 && listen(listener.handle_, 1) == 0) return listener;
    // Read before the return destroys the listener, as closing it could change the code. Failing
    // to create the socket throws from Open instead.
    error = WSAGetLastError();
    return std::nullopt;
}

Socket::Socket(Socket&& other) noexcept { *this = std::move(other); }

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, INVALID_SOCKET);
        // Owner's move assignment swaps; Close has already emptied event_, so the other socket is
        // left with none.
        event_ = std::move(other.event_);
    }
    return *this;
}

Socket::~Socket() { Close(); }

int Socket::ConnectOutcome() const {
    int error = 0;
    int length = sizeof error;
    // SO_ERROR holds the result of the finished attempt, 0 when connected, and reading it clears
    // it.
    if (getsockopt(handle_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return WSAGetLastError();
    return error;
}

std::optional<Socket> Socket::Accept(long events, Address& from) const {
    from = Address();
    const SOCKET accepted = accept(handle_, from.Get(), &from.length);
    // Covers both no connection waiting and a failed accept.
    if (accepted == INVALID_SOCKET) return std::nullopt;
    // An accepted socket starts with the listener's event and mask; the constructor gives it its
    // own.
    return Socket(accepted, events);
}

// Can be called again: both members are left at "none".
void Socket::Close() noexcept {
    if (handle_ != INVALID_SOCKET) closesocket(handle_);
    handle_ = INVALID_SOCKET;
    event_.Reset();
}

std::string Address::HostText() const {
    const std::string text = ExactHostText();
    // Drops the IPv6 zone: "fe80::1%12" gives "fe80::1". Without a '%', find gives npos and the
    // whole text is kept.
    return text.substr(0, text.find('%'));
}

std::string Address::ExactHostText() const {
    wchar_t host[NI_MAXHOST] = L"";
    GetNameInfoW(Get(), length, host, NI_MAXHOST, nullptr, 0, NI_NUMERICHOST);
    return WideToUtf8(host);
}

int Address::Port() const {
    return ntohs(IsIpv6() ? reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port
                          : reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

Address Address::WithPort(int port) const {
    Address copy = *this;
    const u_short networkPort = htons(static_cast<u_short>(port));
    if (IsIpv6())
        reinterpret_cast<sockaddr_in6*>(&copy.storage)->sin6_port = networkPort;
    else
        reinterpret_cast<sockaddr_in*>(&copy.storage)->sin_port = networkPort;
    return copy;
}

// Ports and IPv6 zones are not compared. An IPv4 address and its IPv6-mapped form differ by family
// and so do not match.
bool Address::SameHost(const Address& other) const {
    if (storage.ss_family != other.storage.ss_family) return false;
    if (IsIpv6())
        return std::equal(std::begin(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr.s6_addr),
                          std::end(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr.s6_addr),
                          reinterpret_cast<const sockaddr_in6*>(&other.storage)->sin6_addr.s6_addr);
    return reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(&other.storage)->sin_addr.s_addr;
}

std::array<unsigned char, 4> Address::Ipv4Bytes() const {
    std::array<unsigned char, 4> bytes;
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, 4);
    return bytes;
}

Address AddressOf(SOCKET socket, End end) {
    Address address;
    if (end == End::Peer)
        getpeername(socket, address.Get(), &address.length);
    else
        getsockname(socket, address.Get(), &address.length);
    return address;
}

namespace {

// The TCP addresses that getaddrinfo gives for the host and port with these flags; nothing when it
// finds none.
std::vector<Address> AddressesOf(const std::string& host, int port, int flags) {
    ADDRINFOW hints{};
    hints.ai_flags = flags;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    if (GetAddrInfoW(Utf8ToWide(host).c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0 || !found) return {};
    std::vector<Address> addresses;
    for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = static_cast<int>(entry->ai_addrlen);
        addresses.push_back(address);
    }
    // The addresses were copied by value, so nothing returned points into the freed list.
    FreeAddrInfoW(found);
    return addresses;
}

}  // namespace

std::vector<Address> Resolve(const std::string& host, int port) {
    std::vector<Address> addresses = AddressesOf(host, port, 0);
    if (addresses.empty()) throw SocketError("Hôte introuvable : " + host);
    return addresses;
}

std::optional<Address> NumericHostAddress(const std::string& host, int port) {
    // Windows takes an empty host name as the local computer, so it is turned away first.
    if (host.empty()) return std::nullopt;
    // AI_NUMERICHOST accepts only a written address, so no name server is asked.
    const std::vector<Address> addresses = AddressesOf(host, port, AI_NUMERICHOST);
    if (addresses.empty()) return std::nullopt;
    return addresses.front();
}

void HostLookup::Start(const std::string& host, int port) {
    // An earlier thread may still be writing the results, so it has to end before they are
    // cleared.
    Join();
    // A manual-reset event: once the lookup is done it stays signalled until the next Start.
    if (!done_) done_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done_ || !ResetEvent(done_.Get()))
        throw SocketError("Le réseau de Windows refuse de préparer la recherche de l'hôte : " + SystemErrorText(GetLastError()));
    addresses_.clear();
    error_.clear();
    try {
        // Host and port are copied, as the thread may outlive the caller's text. An exception
        // leaving the thread would end the program, so each becomes an error text, and the event
        // is set only after the results are written.
        thread_ = std::thread([this, host, port] {
            try {
                addresses_ = Resolve(host, port);
            } catch (const SocketError& e) {
                error_ = e.what();
            } catch (...) {
                error_ = "Hôte introuvable : " + host;
            }
            SetEvent(done_.Get());
        });
    } catch (const std::system_error& e) {
        throw SocketError("Impossible de lancer la recherche de l'hôte : " + std::string(e.what()));
    }
}

std::vector<Address> HostLookup::Result() {
    // Blocks until the lookup ends if it has not yet, and makes the thread's writes visible here.
    Join();
    if (!error_.empty()) throw SocketError(error_);
    return addresses_;
}

void HostLookup::Join() noexcept {
    if (thread_.joinable()) thread_.join();
}

// Returns the index of the signalled event, the lowest if there are several, or nothing at the
// deadline. The list must hold 1 to 64 handles, Windows' limit for one wait.
std::optional<std::size_t> WaitForEvents(const std::vector<HANDLE>& events, const Deadline& deadline,
                                         const std::function<void()>& betweenSlices) {
    const DWORD count = static_cast<DWORD>(events.size());
    for (;;) {
        const DWORD remaining = deadline.Remaining();
        // With a callback the wait is cut into slices of at most PumpSliceMs so that it runs in
        // between. Once the deadline has passed, the time is 0 and the events are still polled
        // once.
        const DWORD result = WaitForMultipleObjects(count, events.data(), FALSE, betweenSlices ? std::min(remaining, PumpSliceMs) : remaining);
        if (result < WAIT_OBJECT_0 + count) return result - WAIT_OBJECT_0;
        if (result == WAIT_FAILED) throw SocketError("Attente du réseau impossible : " + SystemErrorText(GetLastError()));
        if (betweenSlices) betweenSlices();
        if (deadline.Remaining() == 0) return std::nullopt;
    }
}

std::optional<Socket> ConnectTo(const Address& address, long events, const Deadline& deadline,
                                const std::function<void()>& betweenSlices, int& error) {
    // FD_CONNECT and the caller's events are asked for together, because a second WSAEventSelect
    // would replace the first mask.
    Socket socket = Socket::Open(address.storage.ss_family, FD_CONNECT | events);
    if (connect(socket.Handle(), address.Get(), address.length) == 0) return socket;
    error = WSAGetLastError();
    // On a non-blocking socket WSAEWOULDBLOCK means that the attempt is under way; any other code
    // is a real failure.
    if (error != WSAEWOULDBLOCK) return std::nullopt;
    // Before the attempt ends, the socket has nothing else to tell.
    if (!WaitForEvents({socket.Event()}, deadline, betweenSlices)) {
        error = WSAETIMEDOUT;
        return std::nullopt;
    }
    // The signal tells that the attempt ended, not how. On failure the local socket closes itself
    // on return.
    error = socket.ConnectOutcome();
    if (error != 0) return std::nullopt;
    return socket;
}
