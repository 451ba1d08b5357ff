/*
 * Binds the app's shortcuts through the desktop portal over D-Bus, one asynchronous step after
 * another. The constructor subscribes to activations and asks for the interface's version; an
 * answer leads to create_session, its response to bind, and that response to Bound or Refused.
 * Both steps go through request, which keeps the callback in m_pending under the request's path
 * until on_response or a failed call takes it out. Replies and signals need a running GLib main
 * loop. Activations are passed on only in the Bound state.
 */
#include "global_shortcuts.h"

#include <algorithm>

namespace orvella {

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
constexpr char kSession[] = "org.freedesktop.portal.Session";
// The user may take a while to confirm the keys in the desktop's dialog.
constexpr int kCallTimeoutMs = 30000;

// Travels with an asynchronous call whose reply may come after the object is gone. The self
// pointer may be used only while alive has not expired.
struct Call {
    std::weak_ptr<bool> alive;
    GlobalShortcuts* self;
};

// Strings of type s or o alike.
std::string string_of(GVariant* results, const char* key) {
    // The lookup accepts a value of any type and returns a reference of our own. A missing key and
    // a value of another type both give an empty string.
    GVariant* value = g_variant_lookup_value(results, key, nullptr);
    if (!value) return {};
    std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                               g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                           ? g_variant_get_string(value, nullptr)
                           : "";
    // The text has been copied by now, so the variant that held it can go.
    g_variant_unref(value);
    return text;
}

}  // namespace

GlobalShortcuts::GlobalShortcuts(std::vector<Shortcut> shortcuts, OnActivated on_activated,
                                 OnChanged on_changed)
    : m_shortcuts(std::move(shortcuts)),
      m_on_activated(std::move(on_activated)),
      m_on_changed(std::move(on_changed)) {
    m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!m_bus) {
        // The state is set without settle, so on_changed does not run from inside the constructor.
        // The owner learns of a missing bus by reading state() afterwards.
        m_state = State::Absent;
        return;
    }
    // Only the portal itself may activate a shortcut.
    m_activated = g_dbus_connection_signal_subscribe(m_bus, kPortal, kInterface, "Activated",
                                                     kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &GlobalShortcuts::on_activated, this, nullptr);
    // A portal without a back end for shortcuts does not offer the interface at all.
    g_dbus_connection_call(
        m_bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            // Owning the data from the first line frees it on every way out.
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
            // Only the arrival of an answer counts, the version itself is not read. The reply is
            // released before the check for a dead object, so it does not leak on that path.
            if (reply) g_variant_unref(reply);
            if (call->alive.expired()) return;
            if (!reply) return call->self->settle(State::Absent);
            call->self->create_session();
        },
        new Call{m_alive, this});
}

// Signal handlers hold a plain pointer to this object, so they are unsubscribed here. Calls still
// under way are covered by m_alive, whose weak pointers expire once the members are destroyed.
GlobalShortcuts::~GlobalShortcuts() {
    if (!m_bus) return;
    for (auto& [path, pending] : m_pending)
        g_dbus_connection_signal_unsubscribe(m_bus, pending.subscription);
    if (m_activated) g_dbus_connection_signal_unsubscribe(m_bus, m_activated);
    // The session belongs to the portal and is closed explicitly. No callback is given, as nobody
    // is left to hear the answer.
    if (!m_session.empty())
        g_dbus_connection_call(m_bus, kPortal, m_session.c_str(), kSession, "Close", nullptr,
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    // Close has only been queued so far; the flush sends it before our reference to the bus is
    // dropped, even if the program ends right after.
    g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);
    g_object_unref(m_bus);
}

const char* GlobalShortcuts::state_name(State state) {
    switch (state) {
        case State::Looking:
            return "looking";
        case State::Absent:
            return "absent";
        case State::Waiting:
            return "waiting";
        case State::Bound:
            return "bound";
        case State::Refused:
            return "refused";
    }
    return "absent";
}

void GlobalShortcuts::settle(State state) {
    // The new state is stored first, so the callback already sees it through state(). The callback
    // must not destroy this object: create_session goes on using it after settling on Waiting.
    m_state = state;
    if (m_on_changed) m_on_changed();
}

// The portal answers a call with a request object whose Response signal carries the outcome; its
// path is known in advance from our unique name and the token, so the subscription comes first.
void GlobalShortcuts::request(const char* method, GVariant* parameters, const std::string& token,
                              OnResponse done) {
    // A unique name such as ":1.42" loses its colon and becomes "1_42", since an object path
    // allows no dots. With the first token the path ends in "/request/1_42/orvella1".
    std::string sender = g_dbus_connection_get_unique_name(m_bus) + 1;
    std::replace(sender.begin(), sender.end(), '.', '_');
    const std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;
    const guint subscription = g_dbus_connection_signal_subscribe(
        m_bus, kPortal, kRequest, "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &GlobalShortcuts::on_response, this, nullptr);
    // The entry is in place before the call goes out. Tokens come from a counter, so no two
    // requests of this object share a path.
    m_pending[path] = Pending{subscription, std::move(done)};
    // Carries the path rather than a pointer to the entry, which a Response may already have
    // removed by the time the reply is handled.
    struct Sent {
        std::weak_ptr<bool> alive;
        GlobalShortcuts* self;
        std::string path;
    };
    g_dbus_connection_call(
        m_bus, kPortal, kPortalPath, kInterface, method, parameters, G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Sent> sent(static_cast<Sent*>(data));
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
            // A good reply only says that the request was accepted. The entry stays until Response
            // brings the outcome.
            if (reply) return g_variant_unref(reply);
            if (sent->alive.expired()) return;
            // The call itself failed: no Response will come.
            GlobalShortcuts* self = sent->self;
            auto found = self->m_pending.find(sent->path);
            if (found == self->m_pending.end()) return;
            // The entry is moved out and erased before its callback runs, because the callback may
            // start the next request and so change m_pending.
            Pending pending = std::move(found->second);
            self->m_pending.erase(found);
            g_dbus_connection_signal_unsubscribe(self->m_bus, pending.subscription);
            // A nonzero code without results stands for failure. Callbacks passed to request must
            // therefore not read results unless the code is 0.
            pending.done(2, nullptr);
        },
        new Sent{m_alive, this, path});
}

void GlobalShortcuts::on_response(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                  const gchar*, GVariant* parameters, gpointer data) {
    auto* self = static_cast<GlobalShortcuts*>(data);
    auto found = self->m_pending.find(path);
    if (found == self->m_pending.end()) return;
    // g_variant_get below needs parameters of exactly this type, so anything else is dropped
    // first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    Pending pending = std::move(found->second);
    self->m_pending.erase(found);
    // A request has a single Response, so its subscription ends here.
    g_dbus_connection_signal_unsubscribe(self->m_bus, pending.subscription);
    guint32 code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    // The results are released right after the callback, which has to copy what it wants to keep.
    pending.done(code, results);
    g_variant_unref(results);
}

void GlobalShortcuts::create_session() {
    const std::string token = "orvella" + std::to_string(++m_next_token);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // This must be the same token that is given to request, or the Response would come on a path
    // nobody listens to.
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string("orvella"));
    settle(State::Waiting);
    request("CreateSession", g_variant_new("(a{sv})", &options), token,
            [this](guint32 code, GVariant* results) {
                // Capturing this is fine here: the callback lives in m_pending and is destroyed
                // along with the object.
                const std::string session = code == 0 ? string_of(results, "session_handle") : "";
                // bind packs the handle as an object path, which GLib accepts only if it is well
                // formed. A bad handle therefore counts as a refusal.
                if (session.empty() || !g_variant_is_object_path(session.c_str()))
                    return settle(State::Refused);
                // Kept for two later uses: matching activations to our session and closing it in
                // the destructor.
                m_session = session;
                bind(session);
            });
}

void GlobalShortcuts::bind(const std::string& session) {
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    for (const Shortcut& shortcut : m_shortcuts) {
        // Adding the details below uses this builder up, so each shortcut needs a new one.
        GVariantBuilder details;
        g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&details, "{sv}", "description",
                              g_variant_new_string(shortcut.description.c_str()));
        g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut.id.c_str(), &details);
    }
    const std::string token = "orvella" + std::to_string(++m_next_token);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    request("BindShortcuts",
            g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &options), token,
            [this](guint32 code, GVariant* results) {
                if (code != 0) return settle(State::Refused);
                // Triggers from an earlier answer must not survive beside the new ones.
                m_triggers.clear();
                GVariant* bound =
                    g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
                // The list may be missing from the answer. The state still becomes Bound then,
                // with no trigger texts to show.
                if (bound) {
                    GVariantIter iter;
                    g_variant_iter_init(&iter, bound);
                    const gchar* id = nullptr;
                    GVariant* details = nullptr;
                    // The loop releases details on each turn and the id is only borrowed, so both
                    // are copied into the map. Leaving the loop early would require an unref of
                    // details.
                    while (g_variant_iter_loop(&iter, "(&s@a{sv})", &id, &details))
                        m_triggers[id] = string_of(details, "trigger_description");
                    g_variant_unref(bound);
                }
                // Settling comes last, so on_changed finds the triggers filled in.
                settle(State::Bound);
            });
}

void GlobalShortcuts::on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* parameters, gpointer data) {
    auto* self = static_cast<GlobalShortcuts*>(data);
    if (self->m_state != State::Bound ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})")))
        return;
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    // Session and id point into parameters and are not freed; the timestamp and the options are
    // skipped.
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
    // The subscription is not limited to one session, so the handle is compared here.
    if (self->m_session != session) return;
    const std::string shortcut(id);
    // An id that was not among the shortcuts given to the constructor is ignored.
    if (std::none_of(self->m_shortcuts.begin(), self->m_shortcuts.end(),
                     [&](const Shortcut& s) { return s.id == shortcut; }))
        return;
    if (self->m_on_activated) self->m_on_activated(shortcut);
}

}  // namespace orvella
