// Outgoing mail. There is no mail server here: mails are logged (recipient and subject only, the
// links are secrets) and, with the development stand-ins on, kept for the outbox listing.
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
    explicit Mailer(bool keep_outbox) : m_keep(keep_outbox) {}
    void send(Mail mail);
    // Newest first.
    std::vector<Mail> outbox() const;

private:
    bool m_keep;
    mutable std::mutex m_mutex;
    std::vector<Mail> m_mails;
};

}  // namespace orvella
