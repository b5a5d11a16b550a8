// The control connection of an FTP client: its waits, which keep the window alive, its commands
// and their replies, and QUIT.
#include "ftp/ftp_client_connection_win.h"

#include <string>

#include "text/name_escape.h"
#include "text/utf8.h"
#include "win/text_encoding.h"

namespace {

constexpr int QuitReplyWaitMs = 1000;

const char* const ClosedByServerText = "La connexion a été fermée par le serveur.";

ReplyWait CommandWait(std::string_view verb, int preliminaryLimitMs) {
    const std::string command(verb);
    return {"Le serveur ne répond pas à la commande " + command + " (délai dépassé).",
            "Le serveur fait attendre sa réponse à la commande " + command + " depuis plus de " +
                DurationText(preliminaryLimitMs) + " (réponses d'attente 1xx) : la connexion est abandonnée."};
}

}  // namespace

std::string TextOfServerBytes(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string text = AnsiToUtf8(bytes);
    std::string back;
    if (!Utf8ToAnsi(text, back) || back != bytes) return EscapedNameOfBytes(bytes);
    return text;
}

std::string DurationText(int milliseconds) {
    if (milliseconds % 60000 == 0) return std::to_string(milliseconds / 60000) + (milliseconds == 60000 ? " minute" : " minutes");
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
    return std::to_string(milliseconds / 1000) + "," + std::to_string(milliseconds % 1000 / 100) + " s";
}

// What runs between the slices of a wait: the client's pump, after which an operation that
// Disconnect abandoned ends. Nothing without a pump: the wait then goes in one piece.
std::function<void()> FtpClient::Connection::BetweenWaitSlices() {
    if (!client_.pump) return nullptr;
    return [this] {
        if (client_.pump) client_.pump();
        if (abandoned_) throw FtpError("L'opération a été interrompue : la connexion est fermée.");
    };
}

// Waits for one of the events until the deadline, letting the window live meanwhile: the index
// of the event seen (which the wait has reset), or nothing at the deadline.
std::optional<std::size_t> FtpClient::Connection::Wait(const std::vector<HANDLE>& events, const Deadline& deadline) {
    return WaitForEvents(events, deadline, BetweenWaitSlices());
}

void FtpClient::Connection::Send(const std::string& text) {
    switch (control_->SendAll(text, Deadline(TimeoutMs()), BetweenWaitSlices())) {
        case Sent::All: return;
        case Sent::Broken: LoseConnection(ClosedByServerText);
        case Sent::TimedOut: CloseAndThrow(TimeOutText);
    }
}

// One read of the control connection into the reply reader; false when nothing was there.
bool FtpClient::Connection::ReadControlOnce() {
    std::string bytes;
    const Received received = control_->ReceiveNow(bytes);
    return TakeControlBytes(received, bytes);
}

// The bytes of one read of the control connection into the reply reader; false when none came.
bool FtpClient::Connection::TakeControlBytes(Received received, const std::string& bytes) {
    switch (received) {
        case Received::Nothing: return false;
        case Received::End:
        case Received::Failure: LoseConnection(ClosedByServerText);
        case Received::Bytes: break;
    }
    try {
        if (authReplyAwaited_) {
            // A TLS server speaks only once it has the client's hello: what came with the reply to
            // AUTH TLS is no TLS.
            const std::size_t taken = reader_.FeedUntilFinalReply(bytes);
            bytesAfterAuthReply_ += bytes.substr(taken);
        } else {
            reader_.Feed(bytes);
        }
    } catch (const FtpError&) {
        Close();
        throw;
    }
    return true;
}

void FtpClient::Connection::ReceiveControl(const Deadline& deadline, const std::string& timeOutText) {
    std::string bytes;
    const Received received = control_->ReceiveSome(bytes, deadline, BetweenWaitSlices());
    if (received == Received::Nothing) CloseAndThrow(timeOutText);
    TakeControlBytes(received, bytes);
}

FtpReply FtpClient::Connection::ReadReply(const Deadline& deadline, const std::string& timeOutText) {
    for (;;) {
        if (std::optional<FtpReply> reply = reader_.Next()) {
            if (reply->code == 421) ServerClosing(*reply);
            return std::move(*reply);
        }
        ReceiveControl(deadline, timeOutText);
    }
}

// The final reply within the time-out; each preliminary reply gives the time-out again, never
// beyond the limit of preliminary replies, so that a server cannot keep the client waiting for
// ever with them.
FtpReply FtpClient::Connection::ReadFinalReply(const ReplyWait& wait) {
    const Deadline limit(PreliminaryLimitMs());
    Deadline deadline(TimeoutMs());
    const std::string* timeOutText = &wait.noReply;
    for (;;) {
        FtpReply reply = ReadReply(deadline, *timeOutText);
        if (!reply.IsPreliminary()) return reply;
        if (limit.Remaining() == 0) CloseAndThrow(wait.tooLong);
        if (limit.Remaining() < static_cast<DWORD>(TimeoutMs())) timeOutText = &wait.tooLong;
        deadline = limit.Within(TimeoutMs());
    }
}

FtpReply FtpClient::Connection::Command(std::string_view verb, std::string_view argument) {
    Send(FtpCommandLine(verb, argument));
    return ReadFinalReply(CommandWait(verb, PreliminaryLimitMs()));
}

void FtpClient::Connection::ServerClosing(const FtpReply& reply) { LoseConnection(ServerText(reply)); }

std::string FtpClient::Connection::ServerText(const FtpReply& reply) const {
    std::string text = TextOfServerBytes(reply.Text());
    if (text.find_first_not_of(" \t\n") == std::string::npos)
        text = "Le serveur a répondu " + std::to_string(reply.code) + " sans explication.";
    return text;
}

void FtpClient::Connection::Disconnect() noexcept {
    if (busy_) {
        // The waiting operation ends and closes as it unwinds: a connection under way too, while
        // the host is looked up or the connection made.
        abandoned_ = true;
        return;
    }
    if (!IsOpen()) return;
    try {
        Status("Déconnexion…");
        Run([&] {
            Send(FtpCommandLine("QUIT"));
            ReadReply(Deadline(std::min(TimeoutMs(), QuitReplyWaitMs)), TimeOutText);
        });
    } catch (...) {
        // The server may already be gone: closing is all that is left to do.
    }
    Close();
    try {
        Status("Déconnecté.");
    } catch (...) {
    }
}
