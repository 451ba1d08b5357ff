/*
 * Logs outgoing mail, pipes it to an external program when one is configured, and keeps recent
 * messages in memory when asked to. Sending formats the message and starts a detached thread that
 * runs the program and waits for it, so a delivery failure reaches the log but not the caller. The
 * kept list is shared between sending and listing under one mutex.
 */
#include "domain/mailer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <thread>

namespace orvella {

namespace {

// Each CR or LF becomes one space, so "a\r\nb" turns into "a", two spaces, "b".
std::string header_value(const std::string& value) {
    std::string out;
    for (char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

// Runs the program with the message on its standard input, without a shell, and logs failures.
void deliver(const std::string& program, const std::string& message, const std::string& to) {
    int in[2];
    if (pipe(in) != 0) {
        std::clog << "mail to " << to << " not delivered: no pipe" << std::endl;
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
        close(in[1]);
        execl(program.c_str(), program.c_str(), "-t", "-i", static_cast<char*>(nullptr));
        // Reached only when execl fails; the parent sees 127 as a nonzero status and logs the
        // failure.
        _exit(127);
    }
    close(in[0]);
    bool written = pid > 0;
    // A write may take only part: if 65536 of 100000 bytes go first, the next pass sends the
    // remaining 34464.
    for (std::size_t off = 0; written && off < message.size();) {
        ssize_t n = write(in[1], message.data() + off, message.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            written = false;
        else
            off += std::size_t(n);
    }
    // Must precede waitpid: the program may read until end of input, which needs this end closed.
    close(in[1]);
    int status = -1;
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::clog << "mail to " << to << " not delivered: " << program << " failed" << std::endl;
}

}  // namespace

std::string mail_message(const Mail& mail) {
    return "To: " + header_value(mail.to) + "\nSubject: " + header_value(mail.subject) +
           "\nContent-Type: text/plain; charset=utf-8\n\n" + mail.text;
}

void Mailer::send(Mail mail) {
    std::clog << "mail to " << mail.to << ": " << mail.subject << std::endl;
    // The thread gets its own copies, so it needs neither this object nor the mail moved away
    // below.
    if (!m_sendmail.empty()) {
        // Off the request's thread: a slow mail program must not hold the store.
        std::thread(deliver, m_sendmail, mail_message(mail), mail.to).detach();
    }
    if (!m_keep) return;
    std::lock_guard lock(m_mutex);
    m_mails.push_back(std::move(mail));
    // An outbox in memory; keep it bounded.
    if (m_mails.size() > 500) m_mails.erase(m_mails.begin());
}

std::vector<Mail> Mailer::outbox() const {
    std::lock_guard lock(m_mutex);
    return std::vector<Mail>(m_mails.rbegin(), m_mails.rend());
}

}  // namespace orvella
