// One connection's bytes both ways, whatever carries them: a TCP socket (SocketStream) or TLS over
// one (TlsChannel). Clients send and receive through a Stream alone, so that every partial write,
// every wait and every end is handled here once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "win/socket.h"

enum class Sent { All, Broken, TimedOut };

enum class Received { Nothing, Bytes, End, Failure };

class Stream {
public:
    virtual ~Stream() = default;

    // Sends every byte, in as many writes as the system takes, waiting as WaitForEvents does while
    // it takes none: All, Broken when the connection broke, TimedOut at the deadline. What
    // betweenSlices throws ends it.
    virtual Sent SendAll(std::string_view bytes, const Deadline& deadline, const std::function<void()>& betweenSlices) = 0;
    // One read that does not wait, appended to `into`: Bytes, Nothing when no bytes are there yet,
    // End at the peer's end (see EndConfirmed), Failure when the connection broke.
    virtual Received ReceiveNow(std::string& into) = 0;
    // Reads as soon as something comes, waiting as WaitForEvents does until the deadline: what
    // ReceiveNow gives, or Nothing at the deadline. The one loop that waits for a peer's bytes.
    Received ReceiveSome(std::string& into, const Deadline& deadline, const std::function<void()>& betweenSlices);
    // After End: whether the peer ended the stream in the way its protocol confirms. A TCP
    // connection's end always is; a TLS connection's only with the peer's close_notify (a TCP close
    // alone may be anyone's cut of the stream).
    virtual bool EndConfirmed() const = 0;

    // The event that the socket underneath sets when bytes or its end come, for a wait on several
    // connections at once.
    virtual HANDLE Event() const = 0;
    // Whether one of the stream's own waits (or the making of it) may have taken the event since
    // the last read, so that bytes already there set it no more: read once before waiting on it.
    virtual bool EventTaken() const = 0;

    virtual bool IsOpen() const = 0;
    // Ends the connection in order (over TLS, close_notify first, as far as the socket takes it at
    // once); never throws. Destroying a stream closes it without close_notify.
    virtual void Close() noexcept = 0;
};

// A TCP connection as it is.
class SocketStream final : public Stream {
public:
    // A connected socket. Its making may have taken its event (see EventTaken).
    explicit SocketStream(Socket socket) : socket_(std::move(socket)) {}

    Sent SendAll(std::string_view bytes, const Deadline& deadline, const std::function<void()>& betweenSlices) override;
    Received ReceiveNow(std::string& into) override;
    bool EndConfirmed() const override { return true; }
    HANDLE Event() const override { return socket_.Event(); }
    bool EventTaken() const override { return eventTaken_; }
    bool IsOpen() const override { return socket_.IsOpen(); }
    void Close() noexcept override { socket_.Close(); }

private:
    Socket socket_;
    bool eventTaken_ = true;
};
