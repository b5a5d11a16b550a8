#include "ftp/ftp_parallel_walk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "ftp/ftp_reply.h"
#include "ftp/ftp_walk.h"
#include "support/latin1_server_names.h"
#include "support/recording_sink.h"
#include "text/utf8.h"

namespace {

std::string Folder(const std::string& name) { return "drwxr-xr-x   2 ftp  ftp      4096 Mar  7  2006 " + name; }
std::string File(const std::string& name, int day = 12) {
    return "-rw-r--r--   1 ftp  ftp     12345 Apr " + std::to_string(day) + "  2008 " + name;
}

// A server in memory: listings by path of bytes below the login folder ("/" between names).
struct Tree {
    std::map<std::string, StringList> listings;
    std::map<std::string, std::string> refusals;   // folders whose listing the server refuses
};

// The same server as the sequential walk sees it: folders changed by name.
class SequentialServer : public FtpSession {
public:
    explicit SequentialServer(const Tree& tree) : tree_(tree) {}
    void ChangeFolder(const std::string& name) override {
        if (name == "..") {
            current_ = current_.substr(0, current_.rfind('/') == std::string::npos ? 0 : current_.rfind('/'));
            return;
        }
        const std::string target = current_.empty() ? name : current_ + "/" + name;
        if (!tree_.listings.contains(target) && !tree_.refusals.contains(target)) throw FtpError("550 absent");
        current_ = target;
    }
    StringList FetchListing() override {
        if (tree_.refusals.contains(current_)) throw FtpError(tree_.refusals.at(current_));
        return tree_.listings.at(current_);
    }
    std::string DecodeName(std::string_view bytes) const override { return DecodeLatin1ServerName(bytes); }

private:
    const Tree& tree_;
    std::string current_;
};

// One connection to the tree: listings after a random pause, so that they come back in any order.
class TreeLister : public FtpFolderLister {
public:
    TreeLister(const Tree& tree, unsigned seed, std::atomic<int>& listed) : tree_(tree), random_(seed), listed_(listed) {}
    StringList ListFolder(const std::string& path) override {
        if (beforeListing_) beforeListing_();
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % 2000));
        if (interrupted_) throw FtpError("interrompu");
        if (lose_ && lose_(path)) {
            connected_ = false;
            throw FtpError("La connexion a été fermée par le serveur.");
        }
        if (hold_) hold_(path);
        ++listed_;
        if (tree_.refusals.contains(path)) throw FtpError(tree_.refusals.at(path));
        return tree_.listings.at(path);
    }
    bool Connected() const override { return connected_; }
    void Interrupt() override { interrupted_ = true; }

    std::function<bool(const std::string& path)> lose_;
    std::function<void(const std::string& path)> hold_;   // runs before a listing is given
    std::function<void()> beforeListing_;

private:
    const Tree& tree_;
    std::mt19937 random_;
    std::atomic<int>& listed_;
    std::atomic<bool> interrupted_{false}, connected_{true};
};

// A tree of some breadth and depth: names with spaces and accents, one in Windows-1252 bytes.
Tree SampleTree() {
    Tree tree;
    tree.listings[""] = {"total 9", Folder("."), Folder(".."), File("racine.txt"), Folder("a"), Folder("\xC9t\xE9"), File("z.txt"),
                         Folder("b")};
    tree.listings["\xC9t\xE9"] = {File("\xE0 la plage.jpg"), Folder("sous")};
    tree.listings["\xC9t\xE9/sous"] = {File("x.tmp"), File("y.txt")};
    for (const std::string& top : {std::string("a"), std::string("b")}) {
        StringList& lines = tree.listings[top];
        for (int i = 0; i < 12; ++i) {
            const std::string name = "dossier " + std::to_string(i);
            lines.push_back(Folder(name));
            lines.push_back(File("fichier " + std::to_string(i) + ".txt", 1 + i));
            tree.listings[top + "/" + name] = {File("un.txt"), Folder("vide"), File("deux.tmp")};
            tree.listings[top + "/" + name + "/vide"] = {};
        }
    }
    return tree;
}

struct Walked {
    StringList paths, dates, notes;
    std::vector<FileFacts> facts;
    std::string error;
    int connections = 0;
};

struct FtpParallelWalkTest : ::testing::Test {
    FtpListParser parser{false};
    PathFilter filter;
    std::atomic<int> listed{0};
    WalkOptions options;
    CancelToken cancel;
    std::function<void(const RecordingSink&)> pump = [](const RecordingSink&) {};

    static void Keep(const RecordingSink& files, Walked& walked) {
        walked.paths = files.Paths();
        walked.dates = files.DateTexts();
        walked.facts = files.Facts();
        for (const ListedFile& file : files.files) EXPECT_EQ(file.digest, "") << file.path;
    }
    // Set: no connection lists anything before the walk has told its first note (the connections
    // refused at the start are told once every connection asked for was answered).
    bool listAfterFirstNote = false;

    Walked Sequential(const Tree& tree, const std::string& folder = "") {
        RecordingSink files;
        SequentialServer server(tree);
        FtpListParser sequentialParser{false};
        const CancelToken never;
        FtpWalk walk(files, options, never, server, sequentialParser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {});
        walk.SetFilter(&filter);
        Walked walked;
        try {
            walk.ListFromLoginFolder(folder);
        } catch (const std::exception& e) {
            walked.error = e.what();
        }
        Keep(files, walked);
        return walked;
    }

    // opened: how many more connections the server accepts; lose: which listings cut a connection.
    Walked Parallel(const Tree& tree, int connections, const std::string& folder = "", int opened = 100,
                    std::function<bool(const std::string&)> lose = {}, std::function<void(const std::string&)> hold = {}) {
        RecordingSink files;
        FtpParallelWalk walk(files, options, cancel, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), DecodeLatin1ServerName,
                             [&] { pump(files); });
        walk.SetFilter(&filter);
        Walked walked;
        std::promise<void> noteTold;
        std::shared_future<void> firstNote = noteTold.get_future().share();
        walk.onNote = [&](const std::string& note) {
            walked.notes.push_back(note);
            if (walked.notes.size() == 1) noteTold.set_value();
        };
        auto accepted = std::make_shared<std::atomic<int>>(opened);
        auto seed = std::make_shared<std::atomic<unsigned>>(1);
        FtpWalkConnections with;
        auto first = std::make_unique<TreeLister>(tree, 0, listed);
        first->lose_ = lose;
        first->hold_ = hold;
        const auto awaitFirstNote = [this, firstNote](TreeLister& lister) {
            if (listAfterFirstNote) lister.beforeListing_ = [firstNote] { firstNote.wait_for(std::chrono::seconds(30)); };
        };
        awaitFirstNote(*first);
        with.first = std::move(first);
        with.wanted = connections;
        with.open = [&, accepted, seed, lose, hold](const std::atomic<bool>&) -> std::unique_ptr<FtpFolderLister> {
            if (--*accepted < 0) throw FtpError("421 Too many connections from the same IP address.");
            auto lister = std::make_unique<TreeLister>(tree, ++*seed, listed);
            lister->lose_ = lose;
            lister->hold_ = hold;
            awaitFirstNote(*lister);
            return lister;
        };
        try {
            walk.Walk(folder, std::move(with));
        } catch (const std::exception& e) {
            walked.error = e.what();
        }
        Keep(files, walked);
        walked.connections = walk.ConnectionsUsed();
        return walked;
    }
};

TEST_F(FtpParallelWalkTest, AnyNumberOfConnectionsGivesTheSequentialWalksListing) {
    const Tree tree = SampleTree();
    filter.Exclude("*.tmp");
    const Walked sequential = Sequential(tree);
    ASSERT_EQ(sequential.error, "");
    ASSERT_EQ(sequential.paths.size(), 2u + 2 * 12 * 2 + 2u);
    EXPECT_EQ(sequential.paths[1], "a\\dossier 0\\un.txt");
    for (const std::string folder : {"", "\xC3\x89t\xC3\xA9", "b\\dossier 3"}) {
        const Walked expected = Sequential(tree, folder);
        for (const int connections : {1, 3, 8}) {
            for (int trial = 0; trial < 3; ++trial) {
                const Walked parallel = Parallel(tree, connections, folder);
                EXPECT_EQ(parallel.error, "") << connections;
                EXPECT_EQ(parallel.paths, expected.paths) << folder << " " << connections;
                EXPECT_EQ(parallel.dates, expected.dates) << folder << " " << connections;
                EXPECT_EQ(parallel.facts, expected.facts) << folder << " " << connections;
                EXPECT_TRUE(parallel.notes.empty());
            }
        }
    }
}

TEST_F(FtpParallelWalkTest, TheFirstFailureInTheWalksOrderIsTheOneTold) {
    // A line that does not parse in a/dossier 5, and a folder refused further on (b/dossier 1),
    // which is likely to be listed first: the walk fails where the sequential walk fails.
    Tree tree = SampleTree();
    tree.listings["a/dossier 5"].insert(tree.listings["a/dossier 5"].begin() + 1, "-rw-r--r--   1 ftp  ftp  12 Foo 12  2008 mauvais");
    tree.listings.erase("b/dossier 1");
    tree.refusals["b/dossier 1"] = "550 b/dossier 1: Permission denied.";
    const Walked expected = Sequential(tree);
    ASSERT_NE(expected.error.find("n'est pas une valeur date et heure correcte"), std::string::npos) << expected.error;
    for (const int connections : {1, 3, 8}) {
        const Walked parallel = Parallel(tree, connections);
        EXPECT_EQ(parallel.error, expected.error) << connections;
        EXPECT_EQ(parallel.paths, expected.paths) << connections;
    }
    // Without the bad line, the refusal is the first failure.
    tree = SampleTree();
    tree.listings.erase("b/dossier 1");
    tree.refusals["b/dossier 1"] = "550 b/dossier 1: Permission denied.";
    for (const int connections : {1, 8}) {
        const Walked parallel = Parallel(tree, connections);
        EXPECT_EQ(parallel.error, "550 b/dossier 1: Permission denied.");
        EXPECT_EQ(parallel.paths, Sequential(tree).paths);
    }
}

TEST_F(FtpParallelWalkTest, AServerThatRefusesConnectionsLowersTheirNumberAndTheListingIsWhole) {
    const Tree tree = SampleTree();
    listAfterFirstNote = true;   // however late the refusals come, the walk has not ended by then
    const Walked parallel = Parallel(tree, 8, "", 2);
    EXPECT_EQ(parallel.error, "");
    EXPECT_EQ(parallel.paths, Sequential(tree).paths);
    EXPECT_LE(parallel.connections, 3);
    ASSERT_EQ(parallel.notes.size(), 1u);
    EXPECT_EQ(parallel.notes[0],
              "Le serveur a refusé 5 des 8 connexions demandées (421 Too many connections from the same IP address.) : "
              "le listage continue avec 3 connexions.");
}

TEST_F(FtpParallelWalkTest, AConnectionLostMidWalkIsReplacedOnceAndItsFolderListedAgain) {
    const Tree tree = SampleTree();
    auto lost = std::make_shared<std::atomic<int>>(0);
    const auto loseOnce = [lost](const std::string& path) { return path == "b/dossier 7" && (*lost)++ == 0; };
    for (const int connections : {1, 4}) {
        *lost = 0;
        const Walked parallel = Parallel(tree, connections, "", 100, loseOnce);
        EXPECT_EQ(parallel.error, "");
        EXPECT_EQ(parallel.paths, Sequential(tree).paths);
        ASSERT_EQ(parallel.notes.size(), 1u);
        EXPECT_EQ(parallel.notes[0], "Une connexion a été perdue (La connexion a été fermée par le serveur.) : elle est "
                                     "remplacée, et son dossier listé de nouveau.");
    }
    // A folder that cuts every connection: each is replaced once, then the walk fails with it.
    const auto loseAlways = [](const std::string& path) { return path == "b/dossier 7"; };
    const Walked failed = Parallel(tree, 2, "", 100, loseAlways);
    EXPECT_EQ(failed.error, "La connexion a été fermée par le serveur.");
}

TEST_F(FtpParallelWalkTest, CancelStopsTheConnectionsAndKeepsWhatWasListed) {
    const Tree tree = SampleTree();
    pump = [this](const RecordingSink& files) {
        if (files.files.size() >= 5) cancel.Request();
    };
    const Walked parallel = Parallel(tree, 8);
    EXPECT_EQ(parallel.error, "");
    ASSERT_EQ(parallel.paths.size(), 5u);
    const StringList all = Sequential(tree).paths;
    EXPECT_EQ(parallel.paths, StringList(all.begin(), all.begin() + 5));
}

// Without date texts (an inventory's walk) both walks give the same files and facts, and no date text.
TEST_F(FtpParallelWalkTest, WithoutDateTextsTheSameFilesAndFacts) {
    const Tree tree = SampleTree();
    const Walked dated = Sequential(tree);
    options.dateTexts = false;
    const Walked sequential = Sequential(tree);
    const Walked parallel = Parallel(tree, 4);
    EXPECT_EQ(sequential.paths, dated.paths);
    EXPECT_EQ(sequential.facts, dated.facts);
    EXPECT_EQ(sequential.dates, StringList(dated.paths.size(), ""));
    EXPECT_EQ(parallel.paths, sequential.paths);
    EXPECT_EQ(parallel.facts, sequential.facts);
    EXPECT_EQ(parallel.dates, sequential.dates);
}

// A file before a folder not listed yet reaches the sink while the walk waits for that folder (the
// folder's listing is held until the pump sees it there); the files after it wait.
TEST_F(FtpParallelWalkTest, FilesGoToTheSinkAsSoonAsTheWalksOrderAllows) {
    Tree tree;
    tree.listings[""] = {File("avant.txt"), Folder("lent"), File("apres.txt")};
    tree.listings["lent"] = {File("dedans.txt")};
    std::atomic<bool> holding{false}, released{false};
    const auto hold = [&](const std::string& path) {
        if (path != "lent") return;
        holding = true;
        for (int i = 0; i < 5000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    StringList whileHeld;
    bool seen = false;
    pump = [&](const RecordingSink& files) {
        if (!holding || released || files.files.empty()) return;
        whileHeld = files.Paths();
        seen = true;
        released = true;
    };
    for (const int connections : {1, 3}) {
        holding = released = seen = false;
        const Walked parallel = Parallel(tree, connections, "", 100, {}, hold);
        EXPECT_EQ(parallel.error, "");
        EXPECT_EQ(parallel.paths, (StringList{"avant.txt", "lent\\dedans.txt", "apres.txt"}));
        EXPECT_TRUE(seen) << connections;
        EXPECT_EQ(whileHeld, StringList{"avant.txt"}) << connections;
    }
}

// A name that cannot be a name ("/" in it): with a handler, the entry is left out and handed to it
// in the walk's order, and the rest is listed; without one, the walk stops at it, naming it.
TEST_F(FtpParallelWalkTest, AnEntryThatCannotBeANameIsLeftOutAndTold) {
    Tree tree;
    tree.listings[""] = {Folder("a/b"), File("f.txt"), Folder("ok")};
    tree.listings["ok"] = {File("g.txt"), File("x\\y.txt")};
    auto walkWith = [&](auto handler, RecordingSink& files) {
        FtpParallelWalk walk(files, options, cancel, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), DecodeLatin1ServerName, [] {});
        walk.onUnreadable = handler;
        FtpWalkConnections with;
        with.first = std::make_unique<TreeLister>(tree, 0, listed);
        with.open = [&](const std::atomic<bool>&) { return std::make_unique<TreeLister>(tree, 1, listed); };
        with.wanted = 2;
        walk.Walk("", std::move(with));
    };
    RecordingSink files;
    StringList told;
    walkWith([&](const std::string& folder, const std::string& line, const std::string&) {
        told.push_back(folder + " | " + line.substr(line.rfind(' ') + 1));
    }, files);
    EXPECT_EQ(files.Paths(), (StringList{"f.txt", "ok\\g.txt"}));
    EXPECT_EQ(told, (StringList{" | a/b", "ok | x\\y.txt"}));

    RecordingSink stopped;
    try {
        walkWith(nullptr, stopped);
        ADD_FAILURE() << "the walk went on";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("a/b"), std::string::npos) << e.what();
    }
}

TEST(FtpConnections, OneToSixteen) {
    EXPECT_EQ(FtpConnectionsOf("1"), 1);
    EXPECT_EQ(FtpConnectionsOf("16"), 16);
    EXPECT_EQ(FtpConnectionsOf("0"), std::nullopt);
    EXPECT_EQ(FtpConnectionsOf("17"), std::nullopt);
    EXPECT_EQ(FtpConnectionsOf(""), std::nullopt);
    EXPECT_EQ(FtpConnectionsOf(" 4"), std::nullopt);
}

}  // namespace
