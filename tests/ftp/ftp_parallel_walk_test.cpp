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

// Connections of a server that holds only so many at once, data connections included (as
// pyftpdlib's max_cons counts them).
struct Capacity {
    int most = 1000;
    std::atomic<int> inUse{0};
    bool Take() {
        if (++inUse <= most) return true;
        --inUse;
        return false;
    }
};

// One connection to the tree: listings after a random pause, so that they come back in any order.
class TreeLister : public FtpFolderLister {
public:
    TreeLister(const Tree& tree, unsigned seed, std::atomic<int>& listed, int number = 1, std::shared_ptr<Capacity> capacity = {})
        : tree_(tree), random_(seed), listed_(listed), number_(number), capacity_(std::move(capacity)) {}
    ~TreeLister() override {
        if (capacity_) --capacity_->inUse;
    }
    StringList ListFolder(const std::string& path) override {
        if (beforeListing_) beforeListing_();
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % 2000));
        if (interrupted_) throw FtpError("interrompu");
        if (!connected_) throw FtpConnectionLost("La connexion est fermée.");
        if (lose_ && lose_(path)) Lose();
        if (fault_) fault_(number_, path, *this);
        if (hold_) hold_(path);
        ++listed_;
        if (tree_.refusals.contains(path)) throw FtpError(tree_.refusals.at(path));
        if (capacity_ && !capacity_->Take()) throw FtpDataConnectionRefused("425 Too many connections. Can't open data channel.");
        struct Release {
            Capacity* capacity;
            ~Release() {
                if (capacity) --capacity->inUse;
            }
        } release{capacity_.get()};
        if (listings_) return listings_(path);
        return tree_.listings.at(path);
    }
    bool Connected() const override { return connected_; }
    void Interrupt() override { interrupted_ = true; }

    // The server closes the control connection.
    [[noreturn]] void Lose() {
        connected_ = false;
        throw FtpConnectionLost("La connexion a été fermée par le serveur.");
    }
    // The listing's data never comes: the client gives up and closes the connection.
    [[noreturn]] void TimeOut() {
        connected_ = false;
        throw FtpError("Le serveur n'envoie plus rien sur la connexion de données (délai dépassé).");
    }

    std::function<bool(const std::string& path)> lose_;
    std::function<void(const std::string& path)> hold_;   // runs before a listing is given
    std::function<void()> beforeListing_;
    // Runs before each listing with the connection's number (1 for the first one, then in the order
    // the connections were opened): it may fail the listing as it likes.
    std::function<void(int number, const std::string& path, TreeLister& self)> fault_;
    std::function<StringList(const std::string& path)> listings_;   // instead of the tree's

private:
    const Tree& tree_;
    std::mt19937 random_;
    std::atomic<int>& listed_;
    int number_;
    std::shared_ptr<Capacity> capacity_;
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
    // Called as each further connection is asked for (1 for the first of them), before the server answers.
    std::function<void(int attempt)> beforeOpen;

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

    // What every connection of the next walks does (see TreeLister).
    std::function<void(int number, const std::string& path, TreeLister& self)> fault;
    std::function<StringList(const std::string& path)> listings;
    std::shared_ptr<Capacity> capacity;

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
        auto number = std::make_shared<std::atomic<int>>(1);
        if (capacity) capacity->inUse = 1;
        FtpWalkConnections with;
        const auto prepare = [&, lose, hold](TreeLister& lister) {
            lister.lose_ = lose;
            lister.hold_ = hold;
            lister.fault_ = fault;
            lister.listings_ = listings;
            if (listAfterFirstNote) lister.beforeListing_ = [firstNote] { firstNote.wait_for(std::chrono::seconds(30)); };
        };
        auto first = std::make_unique<TreeLister>(tree, 0, listed, 1, capacity);
        prepare(*first);
        with.first = std::move(first);
        with.wanted = connections;
        auto attempts = std::make_shared<std::atomic<int>>(0);
        with.open = [&, accepted, number, prepare, attempts](const std::atomic<bool>&) -> std::unique_ptr<FtpFolderLister> {
            if (beforeOpen) beforeOpen(++*attempts);
            if (--*accepted < 0 || (capacity && !capacity->Take())) throw FtpError("421 Too many connections from the same IP address.");
            const int n = ++*number;
            auto lister = std::make_unique<TreeLister>(tree, static_cast<unsigned>(n), listed, n, capacity);
            prepare(*lister);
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
        EXPECT_EQ(parallel.error, "Le dossier « b\\dossier 1 » n'a pas pu être listé : 550 b/dossier 1: Permission denied.");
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

TEST_F(FtpParallelWalkTest, AConnectionLostMidWalkIsOpenedAgainAndItsFolderListedAgain) {
    const Tree tree = SampleTree();
    auto lost = std::make_shared<std::atomic<int>>(0);
    const auto loseOnce = [lost](const std::string& path) { return path == "b/dossier 7" && (*lost)++ == 0; };
    for (const int connections : {1, 4}) {
        *lost = 0;
        const Walked parallel = Parallel(tree, connections, "", 100, loseOnce);
        EXPECT_EQ(parallel.error, "");
        EXPECT_EQ(parallel.paths, Sequential(tree).paths);
        EXPECT_EQ(parallel.notes, (StringList{"Le dossier « b\\dossier 7 » n'a pas pu être listé (La connexion a été fermée par le "
                                              "serveur.) : il est demandé une seconde fois.",
                                              "Une connexion a été perdue (La connexion a été fermée par le serveur.) : elle a été "
                                              "rouverte."}));
    }
    // A folder that cuts every connection fails the walk at its second try, whatever the number.
    const auto loseAlways = [](const std::string& path) { return path == "b/dossier 7"; };
    for (const int connections : {1, 2, 8}) {
        listed = 0;
        const Walked failed = Parallel(tree, connections, "", 100, loseAlways);
        EXPECT_EQ(failed.error, "Le dossier « b\\dossier 7 » n'a pas pu être listé : La connexion a été fermée par le serveur.")
            << connections;
    }
}

// Failures belong to folders, not to connections: each fault a server may make gives the same
// listing, or the same failure, with 1 connection as with 3 or 16.
TEST_F(FtpParallelWalkTest, EachFaultGivesTheSameAnswerWhateverTheNumberOfConnections) {
    const Tree tree = SampleTree();
    const std::string timedOut = "Le dossier « b\\dossier 2 » n'a pas pu être listé : Le serveur n'envoie plus rien sur la "
                                 "connexion de données (délai dépassé).";
    struct Case {
        const char* what;
        std::function<void(int number, const std::string& path, TreeLister& self, int timesListed)> fault;
        std::string error;   // empty: the whole listing
    };
    const std::vector<Case> cases = {
        {"the second connection refuses every folder",
         [](int number, const std::string&, TreeLister&, int) {
             if (number == 2) throw FtpError("450 Fichier indisponible.");
         },
         ""},
        {"the control connection dropped twice, on two folders",
         [](int, const std::string& path, TreeLister& self, int times) {
             if ((path == "a/dossier 3" || path == "b") && times == 1) self.Lose();
         },
         ""},
        {"a folder whose data times out once",
         [](int, const std::string& path, TreeLister& self, int times) {
             if (path == "b/dossier 2" && times == 1) self.TimeOut();
         },
         ""},
        {"a folder whose data always times out",
         [](int, const std::string& path, TreeLister& self, int) {
             if (path == "b/dossier 2") self.TimeOut();
         },
         timedOut},
        {"a folder refused twice",
         [](int, const std::string& path, TreeLister&, int) {
             if (path == "a/dossier 4") throw FtpError("550 Permission denied.");
         },
         "Le dossier « a\\dossier 4 » n'a pas pu être listé : 550 Permission denied."},
    };
    const StringList all = Sequential(tree).paths;
    for (const Case& c : cases) {
        for (const int connections : {1, 3, 16}) {
            auto times = std::make_shared<std::map<std::string, int>>();
            auto guard = std::make_shared<std::mutex>();
            fault = [&c, times, guard](int number, const std::string& path, TreeLister& self) {
                int count;
                {
                    std::lock_guard lock(*guard);
                    count = ++(*times)[path];
                }
                c.fault(number, path, self, count);
            };
            const Walked parallel = Parallel(tree, connections);
            EXPECT_EQ(parallel.error, c.error) << c.what << ", " << connections;
            if (c.error.empty()) {
                EXPECT_EQ(parallel.paths, all) << c.what << ", " << connections;
            }
        }
    }
}

// A server that counts data connections among its connections refuses some of them: each refusal
// takes one connection away (as a refused login does), never a folder, and the listing is whole.
TEST_F(FtpParallelWalkTest, RefusedDataConnectionsLowerTheNumberOfConnectionsAndNeverFailAFolder) {
    const Tree tree = SampleTree();
    const StringList all = Sequential(tree).paths;
    // Also with a server slow to answer the further connections: a refusal met meanwhile waits for
    // their answers before it gives a connection up (they may be refused yet).
    for (const bool slowAnswers : {false, true}) {
        beforeOpen = [slowAnswers](int attempt) {
            if (slowAnswers && attempt > 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        for (const int most : {2, 4}) {
            for (const int connections : {1, 2, 8, 16}) {
                SCOPED_TRACE(std::to_string(most) + ", " + std::to_string(connections) + (slowAnswers ? ", slow" : ""));
                capacity = std::make_shared<Capacity>();
                capacity->most = most;
                const Walked parallel = Parallel(tree, connections);
                EXPECT_EQ(parallel.error, "");
                EXPECT_EQ(parallel.paths, all);
                for (const std::string& note : parallel.notes) EXPECT_EQ(note.find("continue avec 0"), std::string::npos) << note;
            }
        }
    }
}

// The loss itself, or the failure of the folder it struck twice.
void ExpectTheLoss(const std::string& error) {
    const std::size_t loss = error.starts_with("Le dossier « ") ? error.find(" n'a pas pu être listé : ") + 27 : 0;
    EXPECT_EQ(error.find("La connexion a été fermée par le serveur."), loss) << error;
}

// A server that goes away: every connection is lost and none can be opened again. The notes
// never count a connection that is gone, and the walk fails with the loss, not the refusal.
TEST_F(FtpParallelWalkTest, WhenEveryConnectionIsGoneTheWalkFailsWithTheLoss) {
    const Tree tree = SampleTree();
    auto gone = std::make_shared<std::atomic<bool>>(false);
    fault = [gone](int, const std::string& path, TreeLister& self) {
        if (path == "b") *gone = true;
        if (*gone) self.Lose();
    };
    for (const int connections : {1, 3, 16}) {
        *gone = false;
        const Walked parallel = Parallel(tree, connections, "", 100);
        // The connections opened again are refused: `opened` is spent by the start. Or one folder
        // failed twice first.
        ExpectTheLoss(parallel.error);
        for (const std::string& note : parallel.notes) EXPECT_EQ(note.find("continue avec 0"), std::string::npos) << note;
        // Notes on losses are told once a listing succeeds after them: with one connection, nothing
        // did, and the failure alone is told.
        if (connections == 1) EXPECT_EQ(parallel.notes, StringList{});
    }
    // No connection may be opened again: the last one's loss is the walk's failure.
    for (const int connections : {1, 3, 16}) {
        *gone = false;
        const Walked parallel = Parallel(tree, connections, "", connections - 1);
        // Either the last connection could not be opened again, or one folder failed twice first.
        ExpectTheLoss(parallel.error);
        // Each note tells the connections left then, fewer and fewer, down to 1 (a reopening may take
        // the place of a connection still opening at the start, whose refusal is then told instead).
        int told = connections;
        for (const std::string& note : parallel.notes) {
            const std::size_t at = note.find("continue avec ");
            if (at == std::string::npos) continue;
            const int left = std::stoi(note.substr(at + 14));
            EXPECT_LE(left, told) << note;
            EXPECT_GE(left, 1) << note;
            told = left;
        }
    }
}

// Anything a connection throws that is no failure of the server's (a fault of the program) reaches
// the caller as it was thrown, and every connection is closed by then.
TEST_F(FtpParallelWalkTest, WhatAConnectionThrowsBesidesFailuresReachesTheCaller) {
    const Tree tree = SampleTree();
    for (const int connections : {1, 4}) {
        fault = [](int, const std::string& path, TreeLister&) {
            if (path == "a/dossier 2") throw std::logic_error("défaut interne");
        };
        EXPECT_EQ(Parallel(tree, connections).error, "défaut interne");
        fault = [](int, const std::string& path, TreeLister&) {
            if (path == "b") throw 42;
        };
        EXPECT_THROW(Parallel(tree, connections), int);
    }
}

// A tree of many folders: the connections list at most 4 folders each ahead of the walk, and the
// folder the walk waits for always comes.
TEST_F(FtpParallelWalkTest, TheConnectionsListNoFurtherAheadThanTheirWindow) {
    Tree tree;
    std::function<void(const std::string&, int)> grow = [&](const std::string& path, int depth) {
        StringList& lines = tree.listings[path];
        lines.push_back(File("f.txt"));
        if (depth == 3) return;
        for (int i = 0; i < 9; ++i) {
            const std::string name = "d" + std::to_string(i);
            lines.push_back(Folder(name));
            grow(path.empty() ? name : path + "/" + name, depth + 1);
        }
    };
    grow("", 0);
    const StringList all = Sequential(tree).paths;
    ASSERT_EQ(all.size(), 1u + 9 + 81 + 729);
    for (const int connections : {1, 4, 16}) {
        std::atomic<int> sunk{0}, mostAhead{0};
        pump = [&](const RecordingSink& files) { sunk = static_cast<int>(files.files.size()); };
        fault = [&](int, const std::string&, TreeLister&) {
            // Each folder's first line is its file: the folders the walk has reached, give or take
            // the one it is in.
            const int ahead = listed - sunk;
            int most = mostAhead;
            while (ahead > most && !mostAhead.compare_exchange_weak(most, ahead)) {}
        };
        listed = 0;
        const Walked parallel = Parallel(tree, connections);
        EXPECT_EQ(parallel.error, "");
        EXPECT_EQ(parallel.paths, all);
        EXPECT_LE(mostAhead, 4 * connections + connections + 1) << connections;
    }
}

// A server whose every folder holds the same two folders: the walk stops at the same depth and
// with the same message as the sequential walk, having listed about as much.
TEST_F(FtpParallelWalkTest, AServerWhoseFoldersLoopStopsAtTheSameBound) {
    Tree tree;
    tree.listings[""] = {Folder("a"), Folder("b")};
    listings = [](const std::string&) { return StringList{Folder("a"), File("f.txt"), Folder("b")}; };
    struct LoopingServer : FtpSession {
        std::size_t depth = 0;
        int listed = 0;
        void ChangeFolder(const std::string& name) override { depth += name == ".." ? -1 : 1; }
        StringList FetchListing() override {
            ++listed;
            return {Folder("a"), File("f.txt"), Folder("b")};
        }
        std::string DecodeName(std::string_view bytes) const override { return std::string(bytes); }
    } server;
    RecordingSink files;
    FtpListParser sequentialParser{false};
    const CancelToken never;
    FtpWalk sequential(files, options, never, server, sequentialParser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {});
    std::string expected;
    try {
        sequential.ListFromLoginFolder("");
    } catch (const std::exception& e) {
        expected = e.what();
    }
    ASSERT_NE(expected.find("1 000 niveaux"), std::string::npos) << expected;
    for (const int connections : {16}) {
        listed = 0;
        const Walked parallel = Parallel(tree, connections);
        EXPECT_EQ(parallel.error, expected) << connections;
        EXPECT_EQ(parallel.paths.size(), files.files.size()) << connections;
        EXPECT_LE(listed, 2 * server.listed + 4 * connections + connections) << connections;
    }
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

// The same names in two encodings, and a folder given by its escaped text: the same paths, the
// same escaped names told in the same order, and the right folders listed, on any number of
// connections as on one.
TEST_F(FtpParallelWalkTest, TwinNamesOfTwoEncodingsGetTheSequentialWalksPaths) {
    Tree tree;
    tree.listings[""] = {File("r\xE9sum\xE9.doc"), Folder("\xC9t\xE9"), File("r\xC3\xA9sum\xC3\xA9.doc"), Folder("\xC3\x89t\xC3\xA9")};
    tree.listings["\xC9t\xE9"] = {File("ancien.txt"), Folder("sous")};
    tree.listings["\xC9t\xE9/sous"] = {File("x.txt")};
    tree.listings["\xC3\x89t\xC3\xA9"] = {File("nouveau.txt")};
    const StringList all = {"r<E9>sum<E9>.doc", "<C9>t<E9>\\ancien.txt", "<C9>t<E9>\\sous\\x.txt", "résumé.doc",
                            "Été\\nouveau.txt"};
    const StringList escaped = {"r<E9>sum<E9>.doc", "<C9>t<E9>"};
    const struct {
        std::string folder;
        StringList paths, escaped;
    } cases[] = {
        {"", all, escaped},
        {"<C9>t<E9>", {all[1], all[2]}, {}},
        {"<C9>t<E9>\\sous", {all[2]}, {}},
        {"Été", {all[4]}, {}},
    };
    for (const auto& c : cases) {
        const auto walkOn = [&](int connections) {
            RecordingSink files;
            FtpParallelWalk walk(files, options, cancel, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(),
                                 DecodeLatin1ServerName, [] {});
            StringList told;
            walk.onEscapedName = [&told](const std::string& path) { told.push_back(path); };
            FtpWalkConnections with;
            with.first = std::make_unique<TreeLister>(tree, 0, listed);
            with.open = [&](const std::atomic<bool>&) { return std::make_unique<TreeLister>(tree, 1, listed); };
            with.wanted = connections;
            walk.Walk(c.folder, std::move(with));
            EXPECT_EQ(files.Paths(), c.paths) << c.folder << " " << connections;
            EXPECT_EQ(told, c.escaped) << c.folder << " " << connections;
        };
        walkOn(1);
        walkOn(4);
        RecordingSink files;
        SequentialServer server(tree);
        FtpWalk sequential(files, options, cancel, server, parser, LocalDateTime{2026, 12, 16}, FrenchMonthNames(), [] {});
        StringList told;
        sequential.SetEscapedNameHandler([&told](const std::string& path) { told.push_back(path); });
        sequential.ListFromLoginFolder(c.folder);
        EXPECT_EQ(files.Paths(), c.paths) << c.folder;
        EXPECT_EQ(told, c.escaped) << c.folder;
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
