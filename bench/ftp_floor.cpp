// The least Winsock work that a listing of an FTP tree asks for, to measure under Wine what its
// socket layer costs on its own: blocking sockets, no events, no time-outs, no parsing beyond the
// name of each "ls -l" line. It walks the tree with the commands and in the order of
// varnolet-cli (CWD name, PASV, LIST, CWD ..), logged in as USER with the password taken from
// VARNOLET_FTP_MOT_DE_PASSE, and prints the path of every file, one a line.
// Usage: ftp_floor PORT USER   (the server on 127.0.0.1)
// Benchmark tool only: any failure ends it with a message and the exit code 2.
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

SOCKET control = INVALID_SOCKET;
std::string pending;   // bytes of the control connection not yet taken as replies
std::string output;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "ftp_floor: %s\n", what.c_str());
    std::exit(2);
}

SOCKET ConnectToLocalPort(int port) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Fail("cannot connect to port " + std::to_string(port));
    return s;
}

// The last line of the next reply ("nnn text"): a reply ends at a line whose fourth byte is a space.
std::string ReadReply() {
    for (;;) {
        std::size_t start = 0, end;
        while ((end = pending.find('\n', start)) != std::string::npos) {
            const std::string line = pending.substr(start, end - start);
            start = end + 1;
            if (line.size() >= 4 && line[3] == ' ') {
                pending.erase(0, start);
                return line;
            }
        }
        char buffer[65536];
        const int size = recv(control, buffer, sizeof buffer, 0);
        if (size <= 0) Fail("control connection closed");
        pending.append(buffer, static_cast<std::size_t>(size));
    }
}

std::string Command(const std::string& line, char expected) {
    const std::string bytes = line + "\r\n";
    if (send(control, bytes.data(), static_cast<int>(bytes.size()), 0) != static_cast<int>(bytes.size())) Fail("cannot send");
    std::string reply = ReadReply();
    while (reply[0] == '1') reply = ReadReply();
    if (reply[0] != expected) Fail(line.substr(0, 4) + ": " + reply);
    return reply;
}

std::string ReceiveListing() {
    const std::string reply = Command("PASV", '2');
    int h1, h2, h3, h4, p1, p2;
    const std::size_t open = reply.find('(');
    if (open == std::string::npos || std::sscanf(reply.c_str() + open + 1, "%d,%d,%d,%d,%d,%d", &h1, &h2, &h3, &h4, &p1, &p2) != 6)
        Fail("reply to PASV: " + reply);
    const SOCKET data = ConnectToLocalPort(p1 * 256 + p2);
    const std::string list = "LIST\r\n";
    send(control, list.data(), static_cast<int>(list.size()), 0);
    std::string listing;
    char buffer[65536];
    int size;
    while ((size = recv(data, buffer, sizeof buffer, 0)) > 0) listing.append(buffer, static_cast<std::size_t>(size));
    closesocket(data);
    std::string final = ReadReply();
    while (final[0] == '1') final = ReadReply();
    if (final[0] != '2') Fail("LIST: " + final);
    return listing;
}

void Walk(const std::string& prefix) {
    const std::string listing = ReceiveListing();
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The name follows the eighth field.
        std::size_t at = 0;
        for (int field = 0; field < 8 && at != std::string::npos; ++field) {
            at = line.find_first_not_of(' ', at);
            if (at != std::string::npos) at = line.find(' ', at);
        }
        if (at == std::string::npos || (at = line.find_first_not_of(' ', at)) == std::string::npos) continue;
        const std::string name = line.substr(at);
        if (line[0] == 'd') {
            if (name != "." && name != "..") folders.push_back(name);
        } else {
            output += prefix + name + "\n";
        }
    }
    for (const std::string& folder : folders) {
        Command("CWD " + folder, '2');
        Walk(prefix + folder + "/");
        Command("CWD ..", '2');
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* password = std::getenv("VARNOLET_FTP_MOT_DE_PASSE");
    if (argc != 3 || !password) Fail("usage: VARNOLET_FTP_MOT_DE_PASSE=… ftp_floor PORT USER");
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) Fail("Winsock does not start");
    control = ConnectToLocalPort(std::atoi(argv[1]));
    if (ReadReply()[0] != '2') Fail("greeting refused");
    Command(std::string("USER ") + argv[2], '3');
    Command(std::string("PASS ") + password, '2');
    Command("SYST", '2');
    Command("TYPE A", '2');
    Walk("");
    Command("QUIT", '2');
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
