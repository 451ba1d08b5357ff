// Keys that work anywhere through the desktop's org.freedesktop.portal.GlobalShortcuts (KDE on
// Debian 12): a session, the app's shortcuts bound in it once the user agrees, and their
// activations. Where the portal is missing or the user declines, it says so and does nothing.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvella {

class GlobalShortcuts {
public:
    struct Shortcut {
        std::string id;
        std::string description;
    };
    enum class State { Looking, Absent, Waiting, Bound, Refused };
    using OnActivated = std::function<void(const std::string& id)>;
    using OnChanged = std::function<void()>;

    GlobalShortcuts(std::vector<Shortcut> shortcuts, OnActivated on_activated,
                    OnChanged on_changed);
    ~GlobalShortcuts();
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    State state() const { return m_state; }
    static const char* state_name(State state);
    // What the desktop says each bound shortcut's keys are ("Ctrl+Alt+T"), by id.
    const std::map<std::string, std::string>& triggers() const { return m_triggers; }

private:
    using OnResponse = std::function<void(guint32 code, GVariant* results)>;
    struct Pending {
        guint subscription = 0;
        OnResponse done;
    };
    void request(const char* method, GVariant* parameters, const std::string& token,
                 OnResponse done);
    void create_session();
    void bind(const std::string& session);
    void settle(State state);
    static void on_response(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                            const gchar*, GVariant* parameters, gpointer data);
    static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data);

    std::vector<Shortcut> m_shortcuts;
    OnActivated m_on_activated;
    OnChanged m_on_changed;
    State m_state = State::Looking;
    GDBusConnection* m_bus = nullptr;
    std::string m_session;
    guint m_activated = 0;
    unsigned m_next_token = 0;
    std::map<std::string, Pending> m_pending;  // by request object path
    std::map<std::string, std::string> m_triggers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace orvella
