/*
 * Runs the helper server that the app talks to on this machine and watches over it from a thread
 * of its own. start() makes the stop pipe and the thread; run() probes the port, forks the server
 * if the port is free, passes its output on and waits for its end. The destructor writes a byte to
 * the stop pipe, which makes run() end the server, and then joins the thread. Problems for the
 * user go through report() to GLib's default main context.
 */
#include "local_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace orvella {

namespace {

const char kPortTaken[] =
    "Another program on this computer is using port 8000, where Orvella runs its service, so "
    "Orvella cannot sign you in. Close that program and open Orvella again.";
const char kOtherUser[] =
    "Another user of this computer has Orvella open, and their Orvella service holds port 8000. "
    "Orvella can run its service for one user of a computer at a time.";

// A file that cannot be read gives an empty string, in which listener_uid() finds no listener.
std::string read_text(const char* path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Connects to the port; answers nullopt-like -1 when nothing listens there.
int connect_loopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The request asks the server to close the connection, so the end of the stream ends the answer
// and no length has to be read. A failed send gives an empty string.
std::string http_get(int fd, const char* path) {
    // A program that accepts and never answers must not hold the app's start for long.
    timeval limit{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string request =
        std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return {};
    std::string response;
    char buffer[4096];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // Stops at the end, on an error or timeout, or once more than 65536 bytes are held, so a
        // program that keeps sending cannot fill the memory.
        if (n <= 0 || response.size() > 65536) break;
        response.append(buffer, std::size_t(n));
    }
    return response;
}

// Tells who holds the port: nobody if the connection fails, another program if the answer is not
// the expected one, else the user who owns the listening socket.
PortState probe_port(int port) {
    int fd = connect_loopback(port);
    if (fd < 0) return PortState::Free;
    std::string answer = http_get(fd, "/api/desktop-version/");
    close(fd);
    if (!is_orvella_answer(answer)) return PortState::OtherProgram;
    long uid = listener_uid(read_text("/proc/net/tcp"), port);
    // A socket that listens on IPv6 and takes IPv4 too is listed only in the second table. If
    // neither table shows a listener, the service counts as this user's own.
    if (uid < 0) uid = listener_uid(read_text("/proc/net/tcp6"), port);
    return uid < 0 || uid == long(getuid()) ? PortState::OwnService : PortState::OtherUser;
}

// Empty when the link cannot be read. run() tests for that, as it would otherwise look for the
// server in the root directory.
std::string executable_dir() {
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    if (!exe) return {};
    gchar* dir = g_path_get_dirname(exe);
    std::string out = dir;
    g_free(dir);
    g_free(exe);
    return out;
}

}  // namespace

bool is_orvella_answer(const std::string& response) {
    if (!(response.starts_with("HTTP/1.1 200") || response.starts_with("HTTP/1.0 200")))
        return false;
    auto body = response.find("\r\n\r\n");
    if (body == std::string::npos) return false;
    // Looks only behind the blank line that ends the headers. A view is enough, as it does not
    // outlive `response`.
    std::string_view json(response.data() + body + 4, response.size() - body - 4);
    return json.find("\"linux\"") != std::string_view::npos &&
           json.find("\"download_url\"") != std::string_view::npos;
}

// Reads the kernel's socket table and gives the uid of the socket listening on `port`, or -1.
// Field 1 is the local address with its port in hex, field 3 the state and field 7 the uid: a
// local address ending in ":1F40" is port 8000.
long listener_uid(const std::string& text, int port) {
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string word; fields >> word && f.size() < 8;) f.push_back(word);
        // Short lines are skipped before any field is read.
        if (f.size() < 8 || f[3] != "0A") continue;  // 0A: listening
        auto colon = f[1].rfind(':');
        if (colon == std::string::npos) continue;
        char* end = nullptr;
        long local_port = std::strtol(f[1].c_str() + colon + 1, &end, 16);
        if (local_port != port || *end != '\0') continue;
        long uid = std::strtol(f[7].c_str(), &end, 10);
        if (*end == '\0') return uid;
    }
    return -1;
}

LocalService::LocalService(std::function<void(std::string)> problem)
    : m_problem(std::move(problem)) {}

LocalService::~LocalService() {
    // The pipe is open only if start() made it. If run() has already returned, the byte is simply
    // left unread.
    if (m_stop_pipe[1] >= 0) {
        if (write(m_stop_pipe[1], "x", 1) < 0) { /* the thread ends on its own then */
        }
    }
    // The pipe may be closed only after the join, because run() polls its read end.
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_stop_pipe)
        if (fd >= 0) close(fd);
}

void LocalService::start() {
    // The pipe must exist before the thread, which puts its read end in the poll set.
    if (pipe2(m_stop_pipe, O_CLOEXEC) != 0) {
        report("Orvella could not start its local service: no pipe could be made.");
        return;
    }
    m_thread = std::thread([this] { run(); });
}

void LocalService::report(std::string message) {
    // Copies of the callback and the message go along, so the call needs nothing from this object,
    // which may be gone when it runs.
    auto* task =
        new std::pair<std::function<void(std::string)>, std::string>(m_problem, std::move(message));
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            auto* t = static_cast<std::pair<std::function<void(std::string)>, std::string>*>(data);
            t->first(t->second);
            delete t;
            return G_SOURCE_REMOVE;
        },
        task);
}

void LocalService::run() {
    switch (probe_port(kPort)) {
        case PortState::OwnService:
            std::fprintf(stderr, "orvella: using the Orvella service already on port %d\n", kPort);
            return;
        case PortState::OtherUser:
            return report(kOtherUser);
        case PortState::OtherProgram:
            return report(kPortTaken);
        case PortState::Free:
            break;
    }
    const std::string dir = executable_dir();
    const std::string server = dir + "/orvella-server";
    if (dir.empty() || access(server.c_str(), X_OK) != 0)
        return report("Orvella could not start its local service: " + server + " is missing.");
    const std::string port = std::to_string(kPort);
    std::vector<std::string> args = {server, "--host", "127.0.0.1", "--port", port, "--local-mail"};
    // The web build beside the programs (share/orvella/web) opens the links the service mails.
    const std::string web = dir + "/../share/orvella/web";
    if (access((web + "/index.html").c_str(), R_OK) == 0) {
        args.push_back("--web-root");
        args.push_back(web);
    }
    // A mail transport on this machine (exim4, postfix, msmtp-mta, …) delivers the mails too.
    if (!g_getenv("ORVELLA_SENDMAIL") && access("/usr/sbin/sendmail", X_OK) == 0) {
        args.push_back("--sendmail");
        args.push_back("/usr/sbin/sendmail");
    }
    // The pointers lead into the strings of `args`, which must not change from here to the exec.
    // All this is built before the fork because the child may not allocate memory.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return report("Orvella could not start its local service.");
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return report("Orvella could not start its local service.");
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec. The service ends with this thread's process
        // even when the app is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The copies made by dup2 stay open across the exec, while the pipe ends themselves close
        // there.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only if the exec failed. The child's pipe ends close with it, so the parent sees
        // the end of both streams and reports that the service stopped.
        _exit(127);
    }
    // The parent must drop its write ends, or the reads below would never see the end of the
    // output.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return report("Orvella could not start its local service.");
    }
    m_pid = pid;

    // Passes the service's output on to the app's standard error (a journal when started from the
    // menu), and keeps its last line to explain an early end.
    std::string pending_out, pending_err, last_error;
    bool stopping = false;
    bool listening = false;
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {m_stop_pipe[0], POLLIN, 0}};
    bool killed = false;
    // Runs until both output streams have closed; poll skips entries whose descriptor is -1.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // A service that does not end within a few seconds of being asked is ended outright, so
        // that quitting the app never hangs on it.
        int ready = poll(fds, 3, stopping ? 5000 : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {
            // A second silent wait after the kill means something still holds the pipes open, so
            // the loop gives up on them.
            if (killed) break;
            kill(pid, SIGKILL);
            killed = true;
            continue;
        }
        if (fds[2].revents && !stopping) {
            stopping = true;
            kill(pid, SIGTERM);
            // The byte in the pipe is not read, so without this each poll would return at once and
            // the time limit would never be reached.
            fds[2].fd = -1;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                continue;
            }
            // A read may end in the middle of a line. Each stream keeps its own rest until the
            // newline comes, so the two do not mix.
            std::string& pending = i == 0 ? pending_out : pending_err;
            pending.append(buffer, std::size_t(n));
            for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                std::fprintf(stderr, "orvella-server: %s\n", line.c_str());
                if (i == 0 && line.starts_with("listening on ")) listening = true;
                if (i == 1) last_error = line;
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0) close(fds[i].fd);
    int status = 0;
    // Collects the ended child so that no zombie stays, and tries again when a signal interrupts
    // the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // An end that was asked for is no problem to report.
    if (stopping) return;
    // Another program can take the port between the probe and the server's own try. The server
    // then ends before it listens, and the user gets the same message as for a port found taken.
    if (!listening && last_error.find("in use") != std::string::npos) return report(kPortTaken);
    report("Orvella's local service stopped" +
           (last_error.empty() ? std::string(".") : ": " + last_error) +
           " Open Orvella again to restart it.");
}

}  // namespace orvella
