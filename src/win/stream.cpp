#include "win/stream.h"

#include <algorithm>

namespace {

// The most that one write hands to the system.
constexpr std::size_t MaxWriteAtOnce = std::size_t(1) << 20;
constexpr std::size_t MaxReadAtOnce = 64 * 1024;
// Sockets that do not ask for FD_WRITE (data connections) are not told when the system takes
// bytes again: a write that was refused is tried again this often.
constexpr int SendRetryMs = 20;

}  // namespace

Received Stream::ReceiveSome(std::string& into, const Deadline& deadline, const std::function<void()>& betweenSlices) {
    // Bytes are read when the event says that something came: asking before would cost a call to
    // the system in vain, most of the time.
    bool woken = EventTaken();
    for (;;) {
        if (!woken) woken = WaitForEvents({Event()}, deadline.Within(ProbeIntervalMs), betweenSlices).has_value();
        const Received received = ReceiveNow(into);
        if (received != Received::Nothing) return received;
        if (!woken && deadline.Remaining() == 0) return Received::Nothing;
        woken = false;
    }
}

Sent SocketStream::SendAll(std::string_view bytes, const Deadline& deadline, const std::function<void()>& betweenSlices) {
    while (!bytes.empty()) {
        const int sent = send(socket_.Handle(), bytes.data(), static_cast<int>(std::min(bytes.size(), MaxWriteAtOnce)), 0);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK) return Sent::Broken;
        if (deadline.Remaining() == 0) return Sent::TimedOut;
        // The wake may have been for bytes that came meanwhile.
        if (WaitForEvents({socket_.Event()}, deadline.Within(SendRetryMs), betweenSlices)) eventTaken_ = true;
    }
    return Sent::All;
}

Received SocketStream::ReceiveNow(std::string& into) {
    // A read makes the system set the event again for bytes left or coming later.
    eventTaken_ = false;
    char buffer[MaxReadAtOnce];
    const int size = recv(socket_.Handle(), buffer, static_cast<int>(sizeof buffer), 0);
    if (size > 0) {
        into.append(buffer, static_cast<std::size_t>(size));
        return Received::Bytes;
    }
    if (size == 0) return Received::End;
    return WSAGetLastError() == WSAEWOULDBLOCK ? Received::Nothing : Received::Failure;
}
