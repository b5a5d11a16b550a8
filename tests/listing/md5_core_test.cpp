/*
 * Holds the MD5 code to known digests, with messages given whole, cut in two or sized around the
 * padding limit. MD5Hex is checked against fixed digests, and its result then serves as the
 * reference for MD5Core, fed through Add and closed with Finish. The last test covers which texts
 * count as a digest.
 */
#include "listing/md5_core.h"

#include "listing/digest_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(MD5Core, TestSuiteOfTheRfc) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : cases) EXPECT_EQ(MD5Hex(message.data(), message.size()), digest) << message;
}

TEST(MD5Core, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::string message;
    // The cast keeps the low byte, and as 7 is odd the values repeat only after 256 bytes. The 300
    // bytes make four 64-byte blocks and 44 bytes more.
    for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 7 + 3);
    const std::string whole = MD5Hex(message.data(), message.size());
    // Both ends are included: at 0 and at 300 one of the two Add calls brings no bytes and must
    // change nothing.
    for (std::size_t split = 0; split <= message.size(); ++split) {
        MD5Core md5;
        md5.Add(message.data(), split);
        md5.Add(message.data() + split, message.size() - split);
        ASSERT_EQ(DigestToHex(md5.Finish()), whole) << "split at " << split;
    }
}

TEST(MD5Core, PaddingBoundaries) {
    // Lengths around the 56-byte limit where the length no longer fits in the last block.
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},
        {64, "014842d480b571495a4a0363793f7367"},
        {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    // Padding adds at least one byte and an 8-byte length: 55 + 1 + 8 fills one 64-byte block
    // exactly, while 56 needs a second.
    for (const auto& [length, digest] : cases) {
        const std::string message(length, 'a');
        EXPECT_EQ(MD5Hex(message.data(), message.size()), digest) << length;
    }
}

TEST(DigestText, ThirtyTwoHexadecimalDigitsInEitherCase) {
    const std::pair<std::string, bool> cases[] = {
        {MD5Hex("a", 1), true},
        {"0CC175B9C0F1B6A831C399E269772661", true},
        {"0cc175b9c0f1b6a831c399e26977266", false},     // 31 digits
        {"0cc175b9c0f1b6a831c399e2697726611", false},   // 33
        {"0cc175b9c0f1b6a831c399e26977266g", false},
        {"", false},
        {UnreadableDigest, false},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(IsDigestText(text), digest) << text;
}
