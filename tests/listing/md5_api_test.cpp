#include "listing/md5_api_win.h"

#include <gtest/gtest.h>

#include "listing/local_walk.h"
#include "listing/md5_core.h"
#include "support/temp_folder.h"
#include "win/handles.h"

namespace {

std::string PseudoRandomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return bytes;
}

}  // namespace

TEST(FileDigest, ContentOfFilesOfEverySize) {
    TempFolder folder;
    // Within one piece, at the end of a piece, across pieces and across several breaths.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(64), (std::size_t(1) << 20),
                             (std::size_t(1) << 20) + 1, (std::size_t(40) << 20) + 12345}) {
        const std::string bytes = PseudoRandomBytes(size);
        const std::string file = folder.Write("f" + std::to_string(size), bytes);
        EXPECT_EQ(FileDigestHex(file), MD5Hex(bytes.data(), bytes.size())) << size << " bytes";
    }
    EXPECT_EQ(FileDigestHex(folder.Write("vide", "")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FileDigestHex(folder.Write("Ω 日本.txt", "a")), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(FileDigest, WhatCannotBeReadIsSaidSo) {
    TempFolder folder;
    EXPECT_EQ(FileDigestHex(folder / "absent.txt"), UnreadableDigest);
    EXPECT_EQ(FileDigestHex(folder.MakeFolder("dossier")), UnreadableDigest);

    // Held by a program that lets nobody read it.
    const std::string locked = folder.Write("verrouillé.txt", "abc");
    UniqueHandle holder(CreateFileW(SystemPath(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.Valid());
    EXPECT_EQ(FileDigestHex(locked), UnreadableDigest);
    holder.Reset();   // let go: the file can be read now
    EXPECT_EQ(FileDigestHex(locked), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FileDigest, AFileBeingWrittenByAnotherProgramIsDigested) {
    TempFolder folder;
    const std::string file = folder.Write("journal.log", "abc");
    const UniqueHandle writer(
        CreateFileW(SystemPath(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer.Valid());
    EXPECT_EQ(FileDigestHex(file), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FileDigest, LargeFilesLetTheCallerBreatheAndStop) {
    TempFolder folder;
    const std::string bytes = PseudoRandomBytes((std::size_t(50) << 20) + 7);
    const std::string file = folder.Write("grand.bin", bytes);
    int breaths = 0;
    EXPECT_EQ(FileDigestHex(SystemPath(file), [&] { return ++breaths, true; }), MD5Hex(bytes.data(), bytes.size()));
    EXPECT_GE(breaths, 3);
    breaths = 0;
    EXPECT_EQ(FileDigestHex(SystemPath(file), [&] { return ++breaths < 2; }), std::nullopt);
    EXPECT_EQ(breaths, 2);
}

// A file that another program appends to while it is read: the bytes read may be of no version of
// the file, so it gets no digest, and the reason says why.
TEST(FileDigest, AFileThatChangesWhileItIsReadHasNoDigest) {
    TempFolder folder;
    const std::string file = folder.Write("croissant.log", PseudoRandomBytes(std::size_t(40) << 20));
    UniqueHandle writer(CreateFileW(SystemPath(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer.Valid());
    std::string failure;
    const auto digest = FileDigestHex(SystemPath(file), [&] {
        DWORD written = 0;
        WriteFile(writer.Get(), "suite", 5, &written, nullptr);
        return true;
    }, &failure);
    writer.Reset();
    EXPECT_EQ(digest, UnreadableDigest);
    EXPECT_EQ(failure, "modifié pendant la lecture");

    // Held by a program that lets nobody read it: the system's reason.
    const UniqueHandle holder(CreateFileW(SystemPath(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.Valid());
    failure.clear();
    EXPECT_EQ(FileDigestHex(SystemPath(file), [] { return true; }, &failure), UnreadableDigest);
    EXPECT_FALSE(failure.empty());
}
