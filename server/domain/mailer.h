// Outgoing mail. Every mail is logged (recipient and subject only: the links are secrets); it is
// kept for the outbox listing and the same-machine mailbox page when those are on, and handed to
// a sendmail-compatible program when one is set.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace orvella {

struct Mail {
    std::string to;
    std::string subject;
    std::string text;
};

class Mailer {
public:
    explicit Mailer(bool keep_outbox, std::string sendmail = {})
        : m_keep(keep_outbox), m_sendmail(std::move(sendmail)) {}
    void send(Mail mail);
    // Newest first.
    std::vector<Mail> outbox() const;

private:
    bool m_keep;
    std::string m_sendmail;
    mutable std::mutex m_mutex;
    std::vector<Mail> m_mails;
};

// The message as sendmail -t reads it; header values lose line breaks so that no header can be
// added through an address or a subject.
std::string mail_message(const Mail& mail);

}  // namespace orvella
