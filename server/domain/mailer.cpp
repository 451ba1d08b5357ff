/*
 * Logs each mail's recipient and subject and, when keeping is on, appends it to a mutex-guarded
 * list trimmed to 500, which is read back newest first.
 */
#include "domain/mailer.h"

#include <iostream>

namespace orvella {

void Mailer::send(Mail mail) {
    std::clog << "mail to " << mail.to << ": " << mail.subject << std::endl;
    if (!m_keep) return;
    std::lock_guard lock(m_mutex);
    m_mails.push_back(std::move(mail));
    // A development outbox; keep it bounded.
    if (m_mails.size() > 500) m_mails.erase(m_mails.begin());
}

std::vector<Mail> Mailer::outbox() const {
    std::lock_guard lock(m_mutex);
    return std::vector<Mail>(m_mails.rbegin(), m_mails.rend());
}

}  // namespace orvella
