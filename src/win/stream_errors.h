// The failures of a connection's layers, each with a French message that a user can read: the
// network's (SocketError) and TLS's (TlsError). A client turns them into its own errors in the same
// words, in one place.
#pragma once

#include <stdexcept>

// A failure of the system's network layer.
class SocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure of the TLS layer; a SocketError, so that clients pass it on like the network's other
// failures.
class TlsError : public SocketError {
public:
    using SocketError::SocketError;
};

// The peer answered the handshake with bytes that are no TLS record (an HTTP reply, a text, garbage).
class NotTlsError : public TlsError {
public:
    using TlsError::TlsError;
};
