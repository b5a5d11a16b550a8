// The socket module on the loopback: addresses, listening and connecting, a plain stream read to
// its end and written through a full buffer, and the waits that run work between their slices.
#include "win/socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "win/handles.h"
#include "win/stream.h"

namespace {

constexpr int LongWaitMs = 60000;

Address NumericAddress(const std::string& host, int port) {
    StartWinsockOnce();
    const std::vector<Address> addresses = Resolve(host, port);
    if (addresses.empty()) throw std::runtime_error("no address for " + host);
    return addresses.front();
}

// An event of its own (automatic reset, not set), closed at the end.
UniqueHandle NewEvent() { return UniqueHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)); }

// Both ends of one loopback connection, and the socket that listened for it.
struct ConnectedPair {
    Socket listener;
    std::unique_ptr<SocketStream> client, server;

    static ConnectedPair Make() {
        ConnectedPair pair;
        int error = 0;
        std::optional<Socket> listener = Socket::Listen(NumericAddress("127.0.0.1", 0), error);
        if (!listener) throw std::runtime_error("no listening socket: " + std::to_string(error));
        pair.listener = std::move(*listener);
        const Address where = AddressOf(pair.listener.Handle(), End::Local);
        std::optional<Socket> client = ConnectTo(where, FD_READ | FD_WRITE | FD_CLOSE, Deadline(LongWaitMs), nullptr, error);
        if (!client || AddressOf(client->Handle(), End::Peer).Port() != where.Port()) throw std::runtime_error("no connection: " + std::to_string(error));
        if (!WaitForEvents({pair.listener.Event()}, Deadline(LongWaitMs), nullptr)) throw std::runtime_error("nothing to accept");
        Address from;
        std::optional<Socket> server = pair.listener.Accept(FD_READ | FD_CLOSE, from);
        if (!server || !from.SameHost(where)) throw std::runtime_error("not accepted");
        pair.client = std::make_unique<SocketStream>(std::move(*client));
        pair.server = std::make_unique<SocketStream>(std::move(*server));
        return pair;
    }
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

// A numeric host is read without asking a name server, and its text reads back as the same
// address, an IPv6 zone included (which Wine names by the interface's name); a name is not read.
TEST(Address, NumericHostsAreReadAtOnceAndNamesAreNot) {
    StartWinsockOnce();
    for (const std::string host : {"127.0.0.1", "192.0.2.7", "::1", "2001:db8::7", "fe80::1%1"}) {
        const std::optional<Address> address = NumericHostAddress(host, 2121);
        ASSERT_TRUE(address) << host;
        EXPECT_EQ(address->Port(), 2121);
        const std::string text = address->ExactHostText();
        if (host.find('%') == std::string::npos) EXPECT_EQ(text, host);
        const std::optional<Address> again = NumericHostAddress(text, 2121);
        ASSERT_TRUE(again) << text;
        ASSERT_EQ(again->length, address->length);
        EXPECT_EQ(std::memcmp(&again->storage, &address->storage, static_cast<std::size_t>(address->length)), 0) << text;
    }
    for (const char* name : {"localhost", "hote-inexistant.invalid", "192.0.2.7.example", ""})
        EXPECT_FALSE(NumericHostAddress(name, 21)) << name;
}

// A lookup's outcome once Done is set; a lookup not waited for is joined by the next Start and by
// the destructor.
TEST(HostLookup, TellsTheAddressesOrTheFailureAndLeavesNoThreadBehind) {
    StartWinsockOnce();
    HostLookup lookup;
    EXPECT_FALSE(lookup.Started());
    lookup.Start("localhost", 21);
    ASSERT_TRUE(WaitForEvents({lookup.Done()}, Deadline(LongWaitMs), nullptr));
    const std::vector<Address> addresses = lookup.Result();
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.front().Port(), 21);
    EXPECT_FALSE(lookup.Started());

    lookup.Start("hote-inexistant.invalid", 21);
    ASSERT_TRUE(WaitForEvents({lookup.Done()}, Deadline(LongWaitMs), nullptr));
    try {
        lookup.Result();
        ADD_FAILURE() << "an address was found";
    } catch (const SocketError& e) {
        EXPECT_STREQ(e.what(), "Hôte introuvable : hote-inexistant.invalid");
    }

    HostLookup left;
    left.Start("hote-inexistant.invalid", 21);
    left.Start("localhost", 21);
    EXPECT_TRUE(left.Started());
}

TEST(Socket, ListensAcceptsConnectsThenReadsWhatCameAndTheEnd) {
    const ConnectedPair pair = ConnectedPair::Make();

    std::string bytes;
    EXPECT_EQ(pair.client->ReceiveNow(bytes), Received::Nothing);
    ASSERT_EQ(pair.server->SendAll("abcdef", Deadline(LongWaitMs), nullptr), Sent::All);
    EXPECT_EQ(pair.client->ReceiveSome(bytes, Deadline(LongWaitMs), nullptr), Received::Bytes);
    pair.server->Close();
    Received received = Received::Bytes;
    while (received == Received::Bytes) received = pair.client->ReceiveSome(bytes, Deadline(LongWaitMs), nullptr);
    EXPECT_EQ(received, Received::End);
    EXPECT_TRUE(pair.client->EndConfirmed());
    EXPECT_EQ(bytes, "abcdef");

    // Nothing waits on the listener any more; a wait on a silent stream ends at its deadline.
    Address from;
    EXPECT_FALSE(pair.listener.Accept(FD_READ, from));
    const ConnectedPair silent = ConnectedPair::Make();
    EXPECT_EQ(silent.client->ReceiveSome(bytes, Deadline(50), nullptr), Received::Nothing);
}

// A peer that reads nothing for a while: the system takes a large buffer in part, then refuses
// more, and SendAll waits (running its work between slices) until the peer reads again.
TEST(SocketStream, SendsEveryByteInOrderThroughWritesTakenInPart) {
    const ConnectedPair pair = ConnectedPair::Make();
    std::string sent(24 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 65521);
    std::string received;
    std::thread reader([&] {
        Sleep(300);
        while (received.size() < sent.size())
            if (pair.server->ReceiveSome(received, Deadline(LongWaitMs), nullptr) != Received::Bytes) break;
    });
    int waits = 0;
    const Sent outcome = pair.client->SendAll(sent, Deadline(LongWaitMs), [&] { ++waits; });
    reader.join();
    EXPECT_EQ(outcome, Sent::All);
    EXPECT_GT(waits, 0) << "the system took the whole buffer at once: no partial write was met";
    EXPECT_TRUE(received == sent) << received.size() << " bytes of " << sent.size();
}

TEST(SocketStream, SendAllEndsAtTheDeadlineOrWhenThePeerIsGone) {
    const std::string block(1 << 20, 'x');
    const ConnectedPair silent = ConnectedPair::Make();
    Sent outcome = Sent::All;
    for (int i = 0; i < 64 && outcome == Sent::All; ++i) outcome = silent.client->SendAll(block, Deadline(300), nullptr);
    EXPECT_EQ(outcome, Sent::TimedOut);

    const ConnectedPair gone = ConnectedPair::Make();
    gone.server->Close();
    outcome = Sent::All;
    for (int i = 0; i < 64 && outcome == Sent::All; ++i) {
        outcome = gone.client->SendAll(block, Deadline(LongWaitMs), nullptr);
        Sleep(10);
    }
    EXPECT_EQ(outcome, Sent::Broken);
}

TEST(WaitForEvents, RunsItsWorkBetweenSlicesUntilAnEventIsSeen) {
    const UniqueHandle never = NewEvent(), later = NewEvent();
    int runs = 0;
    const auto seen = WaitForEvents({never.Get(), later.Get()}, Deadline(LongWaitMs), [&] {
        if (++runs == 3) SetEvent(later.Get());
    });
    EXPECT_EQ(seen, std::optional<std::size_t>(1));
    EXPECT_EQ(runs, 3);
}

TEST(WaitForEvents, WhatTheWorkThrowsEndsTheWait) {
    const UniqueHandle never = NewEvent();
    int runs = 0;
    EXPECT_THROW(WaitForEvents({never.Get()}, Deadline(LongWaitMs), [&] {
                     if (++runs == 2) throw std::logic_error("abandon");
                 }),
                 std::logic_error);
    EXPECT_EQ(runs, 2);
}

TEST(WaitForEvents, NothingAtTheDeadlineAndASocketErrorWhenTheSystemCannotWait) {
    const UniqueHandle never = NewEvent();
    EXPECT_FALSE(WaitForEvents({never.Get()}, Deadline(1), nullptr));
    try {
        WaitForEvents({nullptr}, Deadline(LongWaitMs), nullptr);
        FAIL() << "no failure";
    } catch (const SocketError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Attente du réseau impossible : ")) << error.what();
    }
}
