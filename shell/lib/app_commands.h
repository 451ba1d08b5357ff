// Commands for the running instance that the page carries out: each is sent to the page with an
// id and waits for the page's answer, or fails after a while when the page never answers.
#pragma once

#include <glib.h>

#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "launch_options.h"

namespace orvella {

class PendingCommands {
public:
    using Done = std::function<void(bool ok, const std::string& message)>;
    using Send = std::function<void(const boost::json::value& payload)>;

    explicit PendingCommands(Send send) : m_send(std::move(send)) {}
    ~PendingCommands();
    PendingCommands(const PendingCommands&) = delete;
    PendingCommands& operator=(const PendingCommands&) = delete;

    void request(const AppCommand& command, Done done);
    // False when no command waits under that id (answered already, or timed out).
    bool answer(const std::string& id, bool ok, const std::string& message);

private:
    struct Pending {
        Done done;
        guint timeout = 0;
    };
    static gboolean on_timeout(gpointer data);

    Send m_send;
    std::map<std::string, Pending> m_pending;
    std::uint64_t m_next = 1;
};

}  // namespace orvella
