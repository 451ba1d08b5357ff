/*
 * Keeps a table of commands awaiting the page's answer, each holding a callback and a GLib timer.
 * The answer and the timer compete for the entry: the first to find it removes it and calls the
 * callback, so a late answer finds nothing and returns false. Destruction fails whatever still
 * waits.
 */
#include "app_commands.h"

#include <memory>

namespace orvella {

namespace {

// Long enough for a start that the service answers slowly; a page that is not loaded never answers.
constexpr guint kAnswerTimeoutSeconds = 15;

struct TimeoutTask {
    PendingCommands* owner;
    std::string id;
};

}  // namespace

PendingCommands::~PendingCommands() {
    for (auto& [id, pending] : m_pending) {
        g_source_remove(pending.timeout);
        pending.done(false, "Orvella ended before it carried out the command");
    }
}

void PendingCommands::request(const AppCommand& command, Done done) {
    const std::string id = std::to_string(m_next++);
    auto* task = new TimeoutTask{this, id};
    // GLib runs the destroy callback however the timer ends, so the task is freed after firing and
    // after g_source_remove alike.
    const guint timeout = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kAnswerTimeoutSeconds, &PendingCommands::on_timeout, task,
        [](gpointer p) { delete static_cast<TimeoutTask*>(p); });
    // Stored before sending, so an answer that arrives during m_send already finds its entry.
    m_pending.emplace(id, Pending{std::move(done), timeout});
    m_send(boost::json::object{{"id", id},
                               {"command", std::string(command_name(command.kind))},
                               {"activity", command.activity}});
}

bool PendingCommands::answer(const std::string& id, bool ok, const std::string& message) {
    auto found = m_pending.find(id);
    if (found == m_pending.end()) return false;
    // Moved out and erased before the callback runs, so a callback that makes another request
    // meets a consistent map.
    Pending pending = std::move(found->second);
    m_pending.erase(found);
    g_source_remove(pending.timeout);
    pending.done(ok, message);
    return true;
}

gboolean PendingCommands::on_timeout(gpointer data) {
    auto* task = static_cast<TimeoutTask*>(data);
    auto found = task->owner->m_pending.find(task->id);
    if (found != task->owner->m_pending.end()) {
        Pending pending = std::move(found->second);
        task->owner->m_pending.erase(found);
        pending.done(false, "Orvella did not answer: is its window loaded and signed in?");
    }
    return G_SOURCE_REMOVE;
}

}  // namespace orvella
