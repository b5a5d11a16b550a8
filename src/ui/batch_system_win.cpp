#include "ui/batch_system_win.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "ftp/ftp_certificates.h"
#include "ftp/ftp_client_win.h"
#include "ftp/ftp_parallel_walk_win.h"
#include "ftp/ftp_trust_file_win.h"
#include "listing/file_system_win.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/locale_info.h"
#include "win/system_error.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

namespace {

// Writes all the bytes, however many pieces the system takes; false when it stops taking them.
bool WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Messages go to the console as Unicode, or into a redirection in the ANSI code page; a standard
// error that cannot be written has nowhere to say so.
void WriteMessage(DWORD stream, const std::string& text) {
    HANDLE handle = GetStdHandle(stream);
    DWORD mode;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = Utf8ToWide(text);
        DWORD written;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::string bytes;
    WriteAll(handle, Utf8ToAnsi(text, bytes) ? bytes : text);
}

void Error(const std::string& text) { WriteMessage(STD_ERROR_HANDLE, WithNonBreakingSpaces(text) + "\n"); }

// A --sortie file, replaced only once it is whole and the run was not stopped. Its temporary file
// and the file that it replaces are no file of the tree.
class FileResult : public BatchResult {
public:
    FileResult(const std::string& path, const CancelToken& stop, LocalFileSystem& walked) : file_(path), stop_(stop) {
        walked.LeaveOut(ReplacingFileWriter::TemporaryPathOf(path));
    }
    void Write(std::string_view bytes) override { file_.Write(bytes); }
    void Rewrite(std::string_view head, const std::function<std::string(std::string_view)>& convert) override {
        file_.Rewrite(head, convert);
    }
    void Commit() override {
        if (stop_.Requested()) throw BatchInterrupted();
        file_.Commit();
    }

private:
    ReplacingFileWriter file_;
    const CancelToken& stop_;
};

// "La sortie standard", with the file it goes to when it is redirected to one (a full disk is then
// that file's disk).
std::string StandardOutputText(HANDLE out) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(out, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(out, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= path.size() || GetFileType(out) != FILE_TYPE_DISK) return "La sortie standard";
    path.resize(length);
    if (path.starts_with(L"\\\\?\\")) path.erase(0, 4);
    return "La sortie standard (« " + WideToUtf8(path) + " »)";
}

// Standard output gets nothing of a run that fails or is stopped, and a text file's bytes may all
// change at its last line (UTF-8): the result waits in a spool file of the run's own until it is
// whole, then is copied.
class StandardOutputResult : public BatchResult {
public:
    StandardOutputResult(const CancelToken& stop, LocalFileSystem& walked) : spool_("varnolet-cli-sortie"), stop_(stop) {
        walked.LeaveOut(spool_.Path());
    }
    void Write(std::string_view bytes) override { spool_.Write(bytes); }
    void Rewrite(std::string_view head, const std::function<std::string(std::string_view)>& convert) override {
        spool_.Rewrite(head, convert);
    }
    void Commit() override {
        if (stop_.Requested()) throw BatchInterrupted();
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        SetLastError(ERROR_SUCCESS);
        spool_.ReadBack([&](std::string_view piece) {
            if (stop_.Requested())
                throw std::runtime_error("Interrompu : la sortie standard n'a reçu qu'une partie du résultat.");
            if (!WriteAll(out, piece)) {
                const DWORD error = GetLastError();
                throw std::runtime_error(StandardOutputText(out) + " n'a pas pu être écrite en entier" +
                                         (error == ERROR_SUCCESS ? std::string(".") : " : " + SystemErrorText(error) + "."));
            }
        });
    }

private:
    SpoolFile spool_;
    const CancelToken& stop_;
};

// A certificate that the system does not trust goes on only with the fingerprint of --empreinte,
// or the one that the user trusted in the window ("FTP Certificats.txt"); otherwise the run ends,
// naming the fingerprint to pass once the user has checked it.
bool TrustGivenFingerprint(const FtpServerCertificate& certificate, const std::optional<std::string>& given,
                           const StringList& trustFile) {
    const std::string where = certificate.host + " port " + std::to_string(certificate.port);
    if (given && *given == certificate.fingerprint) return true;
    const std::optional<std::string> remembered = RememberedFingerprint(trustFile, certificate.host, certificate.port);
    if (!given && remembered) {
        if (*remembered == certificate.fingerprint) return true;
        throw FtpError(ChangedCertificateText(certificate.host, certificate.port, *remembered, certificate.fingerprint));
    }
    if (given)
        throw FtpError("Le certificat du serveur " + where + " n'a pas l'empreinte donnée par --empreinte : la connexion est "
                       "abandonnée.\nEmpreinte SHA-256 attendue : " + *given + "\nEmpreinte SHA-256 présentée : " + certificate.fingerprint);
    throw FtpError("Le certificat du serveur " + where + " n'est pas reconnu par le système : " + certificate.facts.problem +
                   ".\nSujet : " + certificate.facts.subject + "\nÉmetteur : " + certificate.facts.issuer +
                   "\nValide du " + certificate.facts.validFrom + " au " + certificate.facts.validUntil +
                   "\nEmpreinte SHA-256 : " + certificate.fingerprint +
                   "\nSi c'est bien le certificat de ce serveur, relancez avec --empreinte " + certificate.fingerprint);
}

// The progress of a long FTP listing on standard error, once a second at most, when it is a
// console (never in a redirection): folders listed and files found, on one line rewritten.
class ConsoleProgress {
public:
    ConsoleProgress() {
        DWORD mode;
        shown_ = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
        last_ = GetTickCount64();
    }
    ~ConsoleProgress() {
        if (written_) WriteMessage(STD_ERROR_HANDLE, "\n");
    }
    void Show(std::size_t folders, std::size_t files) {
        if (!shown_ || GetTickCount64() - last_ < 1000) return;
        last_ = GetTickCount64();
        written_ = true;
        WriteMessage(STD_ERROR_HANDLE, "\r" + std::to_string(folders) + " dossier(s) listé(s), " + std::to_string(files) +
                                           " fichier(s) trouvé(s)");
    }

private:
    bool shown_ = false, written_ = false;
    ULONGLONG last_ = 0;
};

CancelToken consoleStop;
// The program's main thread, kept open until the process ends: the handler may wait on it then.
HANDLE mainThread = nullptr;
// How long the handler lets the main thread clean up before the system ends the process (which
// Windows does about 5 s after a close of the console in any case).
constexpr DWORD CleanUpBoundMs = 5000;

// Runs on a thread that the system starts for the event. Ctrl+C and Ctrl+Break leave the process
// running: the main thread stops at its next test of the request. After the other events the
// system ends the process once the handler returns, so the handler waits for the main thread,
// which removes the temporary files and ends the process itself (exit code 2) during the wait.
BOOL WINAPI OnConsoleControl(DWORD event) {
    consoleStop.Request();
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) WaitForSingleObject(mainThread, CleanUpBoundMs);
    return TRUE;
}

}  // namespace

const CancelToken& StopOnConsoleControl() {
    static const bool installed = [] {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, SYNCHRONIZE, FALSE, 0);
        return SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
    }();
    (void)installed;
    return consoleStop;
}

std::unique_ptr<BatchResult> ConsoleOutput::OpenResult(const std::optional<std::string>& file) {
    if (file) return std::make_unique<FileResult>(*file, stop_, walked_);
    return std::make_unique<StandardOutputResult>(stop_, walked_);
}

void ConsoleOutput::Message(const std::string& text) { Error(text); }

void ConsoleOutput::Help(const std::string& text) { WriteMessage(STD_OUTPUT_HANDLE, text); }

bool SystemFiles::ToAnsiInPlace(std::string& text) const { return Utf8ToAnsiInPlace(text); }

std::string SystemFiles::AnsiToUtf8(std::string_view bytes) const { return ::AnsiToUtf8(bytes); }

std::string SystemFiles::AbsolutePath(const std::string& path) const { return AbsoluteFolderPath(path); }

bool SystemFiles::IsFolder(const std::string& path) const {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SystemFiles::Exists(const std::string& path) const {
    return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> SystemFiles::ReadStart(const std::string& path, std::size_t maxBytes) const {
    return ReadFileStart(path, maxBytes);
}

bool SystemFiles::ReadInPieces(const std::string& path, const std::function<void(std::string_view piece)>& onPiece) const {
    return ReadFileInPieces(path, [&](std::string_view piece) {
        if (stop_.Requested()) throw BatchInterrupted();
        onPiece(piece);
    });
}

bool SystemFiles::SameFile(const std::string& a, const std::string& b) const {
    Win32FileSystem files;
    const auto identityA = files.Identity(AbsoluteFolderPath(a));
    return identityA && files.Identity(AbsoluteFolderPath(b)) == identityA;
}

bool SystemFiles::SameFolderPath(const std::string& a, const std::string& b) const {
    auto trimmed = [](const std::string& folder) {
        std::wstring path = Utf8ToWide(folder);
        while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
        return path;
    };
    const std::wstring pathA = trimmed(a), pathB = trimmed(b);
    return CompareStringOrdinal(pathA.data(), static_cast<int>(pathA.size()), pathB.data(), static_cast<int>(pathB.size()),
                                TRUE) == CSTR_EQUAL;
}

LocalDateTime SystemClock::LocalNow() const { return ::LocalNow(); }

std::int64_t SystemClock::UtcNowSeconds() const { return ::UtcNowSeconds(); }

std::int64_t SystemClock::UtcToLocalTicks() const { return CurrentUtcToLocalTicks(); }
std::int64_t SystemClock::UtcToLocalTicksAt(const LocalDateTime& localMoment) const {
    return ::UtcToLocalTicksAt(localMoment);
}

MonthNames SystemClock::Months() const { return UserMonthNames(); }

std::string SystemClock::NameKey(const std::string& name) const { return LocaleNameKey(name); }

std::string EnvironmentOrConsolePassword::FtpPassword() {
    if (const wchar_t* fromEnvironment = _wgetenv(L"VARNOLET_FTP_MOT_DE_PASSE")) return WideToUtf8(fromEnvironment);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!input || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode))
        throw std::runtime_error("Mot de passe FTP absent : définissez la variable VARNOLET_FTP_MOT_DE_PASSE.");
    WriteMessage(STD_ERROR_HANDLE, "Mot de passe FTP : ");
    SetConsoleMode(input, (mode | ENABLE_LINE_INPUT) & ~ENABLE_ECHO_INPUT);
    wchar_t buffer[1024];
    DWORD got = 0;
    const BOOL read = ReadConsoleW(input, buffer, 1023, &got, nullptr);
    SetConsoleMode(input, mode);
    WriteMessage(STD_ERROR_HANDLE, "\n");
    std::wstring typed(buffer, read ? got : 0);
    while (!typed.empty() && (typed.back() == L'\n' || typed.back() == L'\r')) typed.pop_back();
    return WideToUtf8(typed);
}

// Lists an FTP folder as the chooser's pick of it would: same paths and dates, in the same order;
// with MLSD where the server offers it when --mlsd asked for it, and always for an inventory (its
// dates are then UTC to the second). The folders are reached by their paths, --connexions at a
// time. Entries that cannot be listed are left out and told on standard error; their folders make
// the listing incomplete, as folders that cannot be read do. A server that spoke TLS before (in
// "FTP Certificats.txt", which the run keeps up to date) and refuses it now ends the run.
void ServerFolderWalk::Walk(const BatchCommand& command, const WalkRequest& request, PasswordSource& password,
                            BatchOutput& output, ListedFileSink& sink, WalkReport& report) {
    const FtpFolderUrl& target = *command.ftp;
    const std::string trustFilePath = FtpCertificatesFilePath();
    const StringList trustFile = ReadFtpCertificatesFile(trustFilePath);
    FtpClient client;
    client.settings = {target.host, target.port, target.user, password.FtpPassword(), !command.activeMode, command.tls};
    client.settings.mlsd = command.mlsd || request.inventory;
    client.settings.tlsSpokenBefore = command.tls != FtpTls::Off && RememberedTls(trustFile, target.host, target.port);
    client.onPlainFtp = [&output](const std::string& warning) { output.Message(warning); };
    client.trustCertificate = [&command, &trustFile](const FtpServerCertificate& certificate) {
        return TrustGivenFingerprint(certificate, command.trustedFingerprint, trustFile);
    };
    client.onTlsEstablished = [&] {
        if (RememberedTls(trustFile, target.host, target.port)) return;
        try {
            WriteFileReplacing(trustFilePath, TextFileBytes(RememberTls(trustFile, target.host, target.port)));
        } catch (const std::exception& e) {
            output.Message(std::string("Avertissement : ce serveur chiffre, mais le programme ne pourra pas s'en souvenir. ") +
                           e.what());
        }
    };
    auto& unreadableFolders = report.unreadableFolders;
    const auto leftOut = [&](const std::string& folder, const std::string& line, const std::string& why) {
        const std::string shown = folder.empty() ? "(dossier de connexion)" : folder;
        output.Message("Entrée laissée de côté dans le dossier « " + shown + " » : " + why + (why.ends_with('.') ? "" : ".") +
                       " Ligne : « " + line + " »");
        const std::string reason = why.ends_with('.') ? why.substr(0, why.size() - 1) : why;
        if (unreadableFolders.empty() || unreadableFolders.back().path != folder)
            unreadableFolders.push_back({folder, "lu en partie : une entrée laissée de côté (" + reason + ")"});
    };
    ConsoleProgress progress;
    FtpParallelRun run;
    run.connections = command.connections;
    run.filter = request.filter;
    run.onNote = [&output](const std::string& note) { output.Message(note); };
    run.onProgress = [&progress](std::size_t folders, std::size_t files) { progress.Show(folders, files); };
    run.onUnreadable = leftOut;
    run.onEscapedName = [&report](const std::string& path) { report.escapedNames.push_back(path); };
    try {
        WalkFtpFolderInParallel(client, sink, request.options, stop_, target.folder, ::LocalNow(), [] {}, run);
    } catch (const FtpDowngradeError& e) {
        throw FtpDowngradeError(std::string(e.what()) + "\r\nPour lister ce serveur sans chiffrement malgré tout : --sans-tls.");
    }
    for (auto& folder : run.unreachableFolders)
        unreadableFolders.push_back({std::move(folder), "aucun chemin ne peut nommer ce dossier"});
}
