// The TLS channel against a TLS peer of python's ssl on 127.0.0.1 (tests/fixtures/ftp/tls_sink.py):
// a large buffer sent through writes that the system takes in part arrives whole and in order, the
// answer is read, and the peer's close_notify ends the stream as confirmed.
#include "win/tls_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "support/ftp_server.h"
#include "support/tls_test_certificates.h"

namespace {

constexpr int LongWaitMs = 60000;

// Adler-32 (RFC 1950) of the bytes, as zlib.adler32 gives it.
std::uint32_t Adler32(const std::string& bytes) {
    std::uint32_t a = 1, b = 0;
    for (const char c : bytes) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

}  // namespace

TEST(TlsChannel, SendsEveryByteInOrderThroughWritesTakenInPartAndEndsWithTheServersCloseNotify) {
    TestFtpServer sink(WithTls({"tls_sink.py", {}}, "localhost"));
    StartWinsockOnce();
    int error = 0;
    std::optional<Socket> socket = ConnectTo(Resolve("127.0.0.1", sink.port()).front(), FD_READ | FD_CLOSE, Deadline(LongWaitMs), nullptr, error);
    ASSERT_TRUE(socket) << error;
    TlsCredentials credentials;
    TlsChannel channel(credentials, "localhost", std::make_unique<SocketStream>(std::move(*socket)));
    channel.Handshake(Deadline(LongWaitMs), nullptr);

    std::string sent(24 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 65521);
    ASSERT_EQ(channel.SendAll(std::to_string(sent.size()) + "\n", Deadline(LongWaitMs), nullptr), Sent::All);
    int waits = 0;
    EXPECT_EQ(channel.SendAll(sent, Deadline(LongWaitMs), [&] { ++waits; }), Sent::All);
    EXPECT_GT(waits, 0) << "the system took every record at once: no partial write was met";

    std::string answer;
    Received received = Received::Bytes;
    while (received == Received::Bytes) received = channel.ReceiveSome(answer, Deadline(LongWaitMs), nullptr);
    EXPECT_EQ(answer, std::to_string(sent.size()) + " " + std::to_string(Adler32(sent)) + "\n");
    EXPECT_EQ(received, Received::End);
    EXPECT_TRUE(channel.EndConfirmed());
    channel.Close();
}
