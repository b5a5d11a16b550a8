// The socket module on the loopback: addresses, one connection read to its end, and the waits
// that run work between their slices.
#include "win/socket.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr int LongWaitMs = 60000;

Address NumericAddress(const std::string& host, int port) {
    StartWinsockOnce();
    const std::vector<Address> addresses = Resolve(host, port);
    if (addresses.empty()) throw std::runtime_error("no address for " + host);
    return addresses.front();
}

// A handle of its own, closed at the end.
struct EventObject {
    HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~EventObject() { CloseHandle(handle); }
};

}  // namespace

TEST(Address, NumericHostAndPortAndTheSameHostWhateverThePort) {
    const Address v4 = NumericAddress("127.0.0.1", 2121);
    EXPECT_FALSE(v4.IsIpv6());
    EXPECT_EQ(v4.HostText(), "127.0.0.1");
    EXPECT_EQ(v4.Port(), 2121);
    EXPECT_EQ(v4.Ipv4Bytes(), (std::array<unsigned char, 4>{127, 0, 0, 1}));
    const Address moved = v4.WithPort(21);
    EXPECT_EQ(moved.Port(), 21);
    EXPECT_TRUE(moved.SameHost(v4));
    EXPECT_FALSE(NumericAddress("127.0.0.2", 2121).SameHost(v4));

    const Address v6 = NumericAddress("::1", 2121);
    EXPECT_TRUE(v6.IsIpv6());
    EXPECT_EQ(v6.HostText(), "::1");
    EXPECT_EQ(v6.WithPort(990).Port(), 990);
    EXPECT_TRUE(v6.WithPort(990).SameHost(v6));
    EXPECT_FALSE(v6.SameHost(v4));
    // A link-local address names its interface; the text that goes to a server does not.
    EXPECT_EQ(NumericAddress("fe80::1%1", 21).HostText(), "fe80::1");
}

TEST(Socket, ConnectsThenReadsAtMostWhatIsAskedAndTheEnd) {
    Socket listener = Socket::Open(AF_INET, FD_ACCEPT);
    const Address any = NumericAddress("127.0.0.1", 0);
    ASSERT_EQ(bind(listener.Handle(), any.Get(), any.length), 0);
    ASSERT_EQ(listen(listener.Handle(), 1), 0);
    const Address where = AddressOf(listener.Handle(), End::Local);
    ASSERT_NE(where.Port(), 0);

    int error = 0;
    std::optional<Socket> client = ConnectTo(where, FD_READ | FD_CLOSE, Deadline(LongWaitMs), nullptr, error);
    ASSERT_TRUE(client) << error;
    EXPECT_EQ(AddressOf(client->Handle(), End::Peer).Port(), where.Port());
    ASSERT_TRUE(WaitForEvents({listener.Event()}, Deadline(LongWaitMs), nullptr));
    Socket server(accept(listener.Handle(), nullptr, nullptr), FD_READ | FD_CLOSE);
    ASSERT_TRUE(server.IsOpen());

    std::string bytes;
    EXPECT_EQ(ReceiveOnce(*client, bytes, 100), Received::Nothing);
    ASSERT_EQ(send(server.Handle(), "abcdef", 6, 0), 6);
    ASSERT_TRUE(WaitForEvents({client->Event()}, Deadline(LongWaitMs), nullptr));
    EXPECT_EQ(ReceiveOnce(*client, bytes, 4), Received::Bytes);
    EXPECT_EQ(bytes, "abcd");

    server.Close();
    Received received = Received::Nothing;
    for (int read = 0; read < 60 && (received == Received::Nothing || received == Received::Bytes); ++read) {
        received = ReceiveOnce(*client, bytes, 100);
        if (received == Received::Nothing) WaitForEvents({client->Event()}, Deadline(ProbeIntervalMs), nullptr);
    }
    EXPECT_EQ(received, Received::End);
    EXPECT_EQ(bytes, "abcdef");
}

TEST(WaitForEvents, RunsItsWorkBetweenSlicesUntilAnEventIsSeen) {
    EventObject never, later;
    int runs = 0;
    const auto seen = WaitForEvents({never.handle, later.handle}, Deadline(LongWaitMs), [&] {
        if (++runs == 3) SetEvent(later.handle);
    });
    EXPECT_EQ(seen, std::optional<std::size_t>(1));
    EXPECT_EQ(runs, 3);
}

TEST(WaitForEvents, WhatTheWorkThrowsEndsTheWait) {
    EventObject never;
    int runs = 0;
    EXPECT_THROW(WaitForEvents({never.handle}, Deadline(LongWaitMs), [&] {
                     if (++runs == 2) throw std::logic_error("abandon");
                 }),
                 std::logic_error);
    EXPECT_EQ(runs, 2);
}

TEST(WaitForEvents, NothingAtTheDeadlineAndASocketErrorWhenTheSystemCannotWait) {
    EventObject never;
    EXPECT_FALSE(WaitForEvents({never.handle}, Deadline(1), nullptr));
    try {
        WaitForEvents({nullptr}, Deadline(LongWaitMs), nullptr);
        FAIL() << "no failure";
    } catch (const SocketError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Attente du réseau impossible : ")) << error.what();
    }
}
