#include "ftp/ftp_parallel_walk_win.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "ftp/ftp_parallel_walk.h"
#include "win/locale_info.h"

namespace {

// The bounds of the waits (tests shorten them), the same on every connection.
struct WaitBounds {
    int timeoutMs, preliminaryLimitMs, slowDataWindowMs;
    std::size_t slowDataMinBytes;

    explicit WaitBounds(const FtpClient& from)
        : timeoutMs(from.timeoutMs), preliminaryLimitMs(from.preliminaryLimitMs),
          slowDataWindowMs(from.slowDataWindowMs), slowDataMinBytes(from.slowDataMinBytes) {}
    void ApplyTo(FtpClient& to) const {
        to.timeoutMs = timeoutMs;
        to.preliminaryLimitMs = preliminaryLimitMs;
        to.slowDataWindowMs = slowDataWindowMs;
        to.slowDataMinBytes = slowDataMinBytes;
    }
};

// One client as a connection of the walk. Its waits end soon after Interrupt or after the walk's
// stop; the pump of the thread that made it runs during its waits on that thread only.
class ClientLister : public FtpFolderLister {
public:
    ClientLister(std::unique_ptr<FtpClient> client, std::function<void()> ownerPump, const std::atomic<bool>* stopping)
        : client_(std::move(client)), ownerPump_(std::move(ownerPump)), stopping_(stopping), owner_(std::this_thread::get_id()) {
        client_->pump = [this] {
            if (interrupted_ || (stopping_ && *stopping_)) throw FtpError("Listage interrompu.");
            if (ownerPump_ && std::this_thread::get_id() == owner_) ownerPump_();
        };
    }

    FtpClient& Client() { return *client_; }
    StringList ListFolder(const std::string& pathBytes) override { return client_->FetchListingAt(pathBytes); }
    bool Connected() const override { return client_->IsConnected(); }
    void Interrupt() override { interrupted_ = true; }

private:
    std::unique_ptr<FtpClient> client_;
    std::function<void()> ownerPump_;
    const std::atomic<bool>* stopping_;
    std::thread::id owner_;
    std::atomic<bool> interrupted_{false};
};

}  // namespace

void WalkFtpFolderInParallel(const FtpClient& model, ListedFileSink& sink, const WalkOptions& options, const CancelToken& cancel,
                             const std::string& folder, const LocalDateTime& today, std::function<void()> pump,
                             FtpParallelRun& run) {
    // The certificate that the first connection accepted (a fingerprint the user or --empreinte
    // trusted): the others take that one and no other.
    const auto accepted = std::make_shared<std::string>();
    auto firstClient = std::make_unique<FtpClient>();
    firstClient->settings = model.settings;
    const WaitBounds bounds(model);
    bounds.ApplyTo(*firstClient);
    firstClient->onStatus = model.onStatus;
    firstClient->onPlainFtp = model.onPlainFtp;
    firstClient->onTlsEstablished = model.onTlsEstablished;
    firstClient->tlsCredentials = model.tlsCredentials;
    firstClient->trustCertificate = [trust = model.trustCertificate, accepted](const FtpServerCertificate& certificate) {
        if (!trust || !trust(certificate)) return false;
        *accepted = certificate.fingerprint;
        return true;
    };
    auto first = std::make_unique<ClientLister>(std::move(firstClient), pump, nullptr);
    FtpClient& client = first->Client();
    client.Connect();
    // The first connection goes to a thread of its own: the caller's callbacks stay on the caller's.
    client.onStatus = nullptr;
    client.onPlainFtp = nullptr;
    client.onTlsEstablished = nullptr;
    client.trustCertificate = nullptr;
    if (run.onConnected) run.onConnected();

    FtpSettings others = client.settings;
    others.tls = client.Encryption().empty() ? FtpTls::Off : FtpTls::Require;
    others.mlsd = client.OffersMlsd();
    FtpWalkConnections connections;
    connections.wanted = run.connections;
    // The others go to the address the first one reached: no lookup of the name again.
    connections.open = [others, address = client.ConnectedAddress(), bounds, credentials = client.tlsCredentials,
                        accepted](const std::atomic<bool>& stopping) -> std::unique_ptr<FtpFolderLister> {
        auto another = std::make_unique<FtpClient>();
        another->settings = others;
        another->address = address;
        bounds.ApplyTo(*another);
        another->tlsCredentials = credentials;
        another->trustCertificate = [accepted](const FtpServerCertificate& certificate) {
            return !accepted->empty() && certificate.fingerprint == *accepted;
        };
        auto lister = std::make_unique<ClientLister>(std::move(another), nullptr, &stopping);
        lister->Client().Connect();
        return lister;
    };

    FtpListParser parser(SystemSuggestsDosLayout(client.SystemDescription()));
    // Names are read from their bytes alone, as every client reads them; the first client goes to
    // a connection's thread, which may replace it.
    const FtpClient names;
    FtpParallelWalk walk(sink, options, cancel, parser, today, UserMonthNames(),
                         [&names](std::string_view bytes) { return names.DecodeName(bytes); }, std::move(pump));
    walk.SetFilter(run.filter);
    if (client.OffersMlsd()) walk.ListWithMlsd(CurrentUtcToLocalTicks());
    walk.onNote = run.onNote;
    walk.onProgress = run.onProgress;
    walk.onUnreadable = run.onUnreadable;
    walk.onEscapedName = run.onEscapedName;
    connections.first = std::move(first);
    walk.Walk(folder, std::move(connections));
    run.unreachableFolders = walk.UnreachableFolders();
}
