// The FTP folder chooser over TLS: the check box and the settings file's fifth line, the warning
// in red when a server refuses encryption, and the dialog of a certificate that the system does
// not trust, with what "FTP Certificats.txt" remembers of the user's answer.
#include "ftp/ftp_chooser_win.h"

#include <gtest/gtest.h>

#include "ftp/certificate_dialog_win.h"
#include "ftp/ftp_certificates.h"
#include "support/ftp_server.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "support/tls_test_certificates.h"
#include "win/files.h"

namespace {

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct FtpChooserTls : ::testing::Test {
    TempFolder config, served;
    ScriptedPrompts prompts;
    TForm7 chooser{prompts, config / "FTP Params.txt"};

    void SetUp() override {
        served.Write("chiffré\\a.txt", "a");
        chooser.IdFTP1.timeoutMs = 10000;
        chooser.FormShow();
    }
    void Connect(const TestFtpServer& server, bool requireTls) {
        chooser.Edit1.SetText(TestFtpUser);
        chooser.Edit2.SetText(TestFtpPassword);
        chooser.Edit3.SetText(server.host());
        chooser.Edit4.SetText(std::to_string(server.port()));
        chooser.CheckBox2.SetChecked(requireTls);
        chooser.Button1Click();
    }
    std::string Log() const { return chooser.Memo1.Text(); }
    std::string Params() const { return ReadFileBytes(config / "FTP Params.txt").value_or(""); }
    std::string Remembered() const { return ReadFileBytes(config / "FTP Certificats.txt").value_or("<absent>"); }
};

TEST_F(FtpChooserTls, TheFifthLineOfTheSettingsFileIsTheCheckBox) {
    const std::pair<const char*, bool> cases[] = {
        {"marie\r\nPASSIVE\r\nh\r\n21\r\nTLS\r\n", true},
        {"marie\r\nPASSIVE\r\nh\r\n21\r\n TLS \r\n", true},
        {"marie\r\nPASSIVE\r\nh\r\n21\r\nNO TLS\r\n", false},
        {"marie\r\nPASSIVE\r\nh\r\n21\r\n", false},   // written before the box existed
        {"marie\r\nPASSIVE\r\nh\r\n21\r\nautre chose\r\n", false},
    };
    for (const auto& [file, ticked] : cases) {
        chooser.CheckBox2.SetChecked(!ticked);
        config.Write("FTP Params.txt", file);
        chooser.FormShow();
        EXPECT_EQ(chooser.CheckBox2.Checked(), ticked) << file;
    }
}

TEST_F(FtpChooserTls, AServerRefusingEncryptionIsWarnedAboutInRedOrRefused) {
    TestFtpServer server(PyftpdlibServer(served.path()));
    Connect(server, false);
    EXPECT_TRUE(Holds(Log(), PlainFtpWarning)) << Log();
    EXPECT_EQ(chooser.Label8.Text(), PlainFtpWarning);
    EXPECT_EQ(chooser.ListView1.Count(), 1);
    EXPECT_TRUE(Params().ends_with("\r\nNO TLS\r\n1\r\n")) << Params();

    const std::size_t before = server.Commands().size();
    Connect(server, true);
    EXPECT_EQ(chooser.Label8.Text(), "");
    EXPECT_TRUE(Holds(Log(), "refuse le chiffrement")) << Log();
    EXPECT_FALSE(chooser.IdFTP1.IsConnected());
    std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end()),
              (std::vector<std::string>{"QUIT", "AUTH TLS"}));   // the first connection's end, then nothing in clear
    EXPECT_TRUE(Params().ends_with("\r\nTLS\r\n1\r\n")) << Params();
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(FtpChooserTls, AnUnknownCertificateIsShownTrustedOnceAndAChangedOneRefused) {
    TestFtpServer server(WithTls(PyftpdlibServer(served.path()), "self-signed"));
    const std::string fingerprint = ReadFileBytes(TestCertificatesFolder() / "self-signed.sha256").value_or("?");
    const std::string line = "localhost " + std::to_string(server.port()) + " " + fingerprint;

    // "Annuler": nothing more is sent, nothing remembered.
    std::string shown;
    prompts.dialogAnswers.push_back([&](Window& dialog) {
        auto& certificate = dynamic_cast<CertificateDialog&>(dialog);
        shown = certificate.Label2.Text() + "\n" + certificate.Memo1.Text();
        certificate.Button2.Click();
    });
    Connect(server, true);
    EXPECT_TRUE(Holds(shown, "signé par lui-même")) << shown;
    EXPECT_TRUE(Holds(shown, "Hôte\u00A0: localhost port " + std::to_string(server.port()))) << shown;
    EXPECT_TRUE(Holds(shown, "Sujet\u00A0: CN=localhost")) << shown;
    EXPECT_TRUE(Holds(shown, fingerprint.substr(0, 47))) << shown;
    EXPECT_TRUE(Holds(shown, fingerprint.substr(48))) << shown;
    EXPECT_TRUE(Holds(Log(), "n'a pas été accepté")) << Log();
    EXPECT_EQ(server.Commands(), std::vector<std::string>{"AUTH TLS"});
    EXPECT_EQ(Remembered(), "<absent>");

    // "Faire confiance": the listing comes, the fingerprint is remembered for this host and port.
    prompts.dialogAnswers.push_back([](Window& dialog) { dynamic_cast<CertificateDialog&>(dialog).Button1.Click(); });
    Connect(server, true);
    EXPECT_EQ(chooser.ListView1.Count(), 1);
    EXPECT_EQ(chooser.IdFTP1.Encryption().substr(0, 4), "TLS ");
    EXPECT_EQ(Remembered(), line + "\r\n");

    // Next time it is known: no dialog.
    Connect(server, true);
    EXPECT_EQ(chooser.ListView1.Count(), 1);
    EXPECT_EQ(prompts.shownDialogs.size(), 2u);

    // Another certificate for the same server is refused with both fingerprints named.
    const std::string other = FingerprintText(std::string(32, '\x42'));
    config.Write("FTP Certificats.txt", "localhost " + std::to_string(server.port()) + " " + other + "\r\n");
    Connect(server, true);
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Both fingerprints named, each on lines of its own that the box does not cut.
    for (const std::string& named : {other, fingerprint})
        for (const std::string& line : FingerprintLines(named, 8))
            EXPECT_TRUE(Holds(prompts.messages[0], "\r\n  " + line + "\r\n")) << prompts.messages[0];
    EXPECT_TRUE(Holds(Log(), "a changé")) << Log();
    EXPECT_FALSE(chooser.IdFTP1.IsConnected());
    EXPECT_EQ(prompts.shownDialogs.size(), 2u);
    EXPECT_FALSE(Holds(Log(), TestFtpPassword));
}

// The window remembers a server that completed TLS; when it refuses AUTH TLS later, the log says
// why and what to do, nothing goes in clear, even with the box not ticked. Unknown lines of
// "FTP Params.txt" stay through its writing.
TEST_F(FtpChooserTls, AServerThatSpokeTlsIsNotDowngradedInTheWindow) {
    TestFtpServer server(WithTls(ScriptedFtpServer("tls-once"), "self-signed"));
    config.Write("FTP Params.txt", std::string("marie\r\nPASSIVE\r\nh\r\n21\r\nNO TLS\r\n1\r\n\xE0 garder \0 ici\r\n", 50));
    chooser.FormShow();
    prompts.dialogAnswers.push_back([](Window& dialog) { dynamic_cast<CertificateDialog&>(dialog).Button1.Click(); });
    Connect(server, false);
    EXPECT_EQ(chooser.IdFTP1.Encryption().substr(0, 4), "TLS ");
    EXPECT_TRUE(Params().ends_with(std::string("NO TLS\r\n1\r\n\xE0 garder \0 ici\r\n", 27))) << Params();

    const std::size_t before = server.Commands().size();
    Connect(server, false);
    EXPECT_FALSE(chooser.IdFTP1.IsConnected());
    EXPECT_TRUE(Holds(Log(), "a déjà accepté le chiffrement et le refuse maintenant")) << Log();
    EXPECT_TRUE(Holds(Log(), "retirez sa ligne du fichier «\u00A0FTP Certificats.txt\u00A0»")) << Log();
    EXPECT_EQ(chooser.Label8.Text(), "");
    std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end()),
              (std::vector<std::string>{"QUIT", "AUTH TLS"}));
}

}  // namespace
