// The shell's labelled windows: the app window with the bridge and the sign-in windows.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "commands.h"
#include "task_pool.h"

namespace orvella {

// Declared ahead because ShellWindow keeps a pointer back to its manager.
class WindowManager;

// One record for each window. The manager owns the records through m_windows, so the pointers that
// create_main_window and find hand out are borrowed and must not be deleted or kept after the
// window has gone.
struct ShellWindow {
    enum class Kind { App, SignIn };
    WindowManager* manager;
    Kind kind;
    std::string label;
    GtkWindow* window;
    WebKitWebView* view;
    std::string redirect_prefix;  // sign-in windows only
};

class WindowManager : public CommandHost {
public:
    WindowManager(WebKitWebContext* context, OAuthState& oauth, GdkPixbuf* icon, bool automation);
    ~WindowManager() override;

    ShellWindow* create_main_window();
    ShellWindow* find(const std::string& label);
    void emit_to_all(const std::string& event, const boost::json::value& payload);
    WebKitWebView* main_view();

    // Runs when the last window has gone.
    void on_last_window_closed(std::function<void()> callback) { m_on_empty = std::move(callback); }
    void close_all();

    // The overrides take Reply by value, so an implementation can keep it and answer after the
    // method has returned.
    void open_oauth_webview(OAuthWebviewRequest request, Reply reply) override;
    void open_url(std::string url, Reply reply) override;
    void answer_app_command(std::string id, bool ok, std::string message, Reply reply) override;
    // With no handler set, the base class answers the command. Once a handler is set, the reply is
    // moved into it, and answering becomes the handler's duty.
    void configure_away(std::int64_t threshold_ms, bool active, Reply reply) override {
        if (!m_on_configure_away) return CommandHost::configure_away(threshold_ms, active, reply);
        m_on_configure_away(threshold_ms, active, std::move(reply));
    }
    // The handler gets no Reply, so the page is answered with null right after it returns, and
    // also when no handler is set. A null answer therefore does not tell the page that a tray
    // showed the state.
    void set_tray(TrayState state, Reply reply) override {
        if (m_on_set_tray) m_on_set_tray(std::move(state));
        reply(boost::json::value(nullptr));
    }
    // Follows the same rule as configure_away: either the base class or the handler receives the
    // reply, not both.
    void configure_keys(std::string toggle, std::string show, Reply reply) override {
        if (!m_on_configure_keys) return CommandHost::configure_keys(toggle, show, reply);
        m_on_configure_keys(std::move(toggle), std::move(show), std::move(reply));
    }
    // A later call replaces the earlier handler, and passing an empty function brings back the
    // base class's answer.
    void on_configure_keys(std::function<void(std::string, std::string, Reply)> f) {
        m_on_configure_keys = std::move(f);
    }
    void on_set_tray(std::function<void(TrayState)> f) { m_on_set_tray = std::move(f); }
    void on_configure_away(std::function<void(std::int64_t, bool, Reply)> f) {
        m_on_configure_away = std::move(f);
    }
    // Where the page's answers to commands of the running instance go.
    void on_app_command_answer(
        std::function<bool(const std::string&, bool, const std::string&)> f) {
        m_on_answer = std::move(f);
    }

private:
    ShellWindow* add_window(ShellWindow::Kind kind, const std::string& label,
                            const std::string& title, int width, int height,
                            WebKitUserContentManager* content);
    void handle_message(ShellWindow& window, JSCValue* value, WebKitScriptMessageReply* reply);
    CommandResult window_operation(ShellWindow& window, const std::string& name,
                                   const boost::json::value& args);
    void open_external(const std::string& uri);

    // GLib signals call plain C functions, so the handlers are static and can reach an object only
    // through the gpointer given when they were connected.
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue*,
                                      WebKitScriptMessageReply*, gpointer);
    static gboolean on_app_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                  gpointer);
    static gboolean on_app_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static gboolean on_sign_in_policy(WebKitWebView*, WebKitPolicyDecision*,
                                      WebKitPolicyDecisionType, gpointer);
    static void on_destroy(GtkWidget*, gpointer);

    WebKitWebContext* m_context;
    GdkPixbuf* m_icon;
    bool m_automation;
    std::string m_token;
    CommandDispatcher m_dispatcher;
    // Each window sits on the heap behind its own unique_ptr, so its address stays the same while
    // other entries come and go, until its own entry is erased.
    std::map<std::string, std::unique_ptr<ShellWindow>> m_windows;
    // The callbacks stay empty until their setters run. Calling an empty std::function throws, so
    // test them first, as the inline overrides above do.
    std::function<void()> m_on_empty;
    std::function<bool(const std::string&, bool, const std::string&)> m_on_answer;
    std::function<void(std::int64_t, bool, Reply)> m_on_configure_away;
    std::function<void(TrayState)> m_on_set_tray;
    std::function<void(std::string, std::string, Reply)> m_on_configure_keys;
    // Last, so it goes first: no job starts once the windows are being torn down.
    TaskPool m_pool;
};

}  // namespace orvella
