#include "shell_windows.h"

#include <vector>

#include "absolute_url.h"
#include "bridge_protocol.h"
#include "media_policy.h"
#include "shell_config.h"
#include "url_opener.h"

namespace orvella {

namespace {

bool is_own_origin(const char* uri) {
    if (!uri) return false;
    const std::string_view text(uri);
    const std::string_view origin = ShellConfig::origin;
    return text.starts_with(origin) && (text.size() == origin.size() || text[origin.size()] == '/');
}

// Holds the page's pending reply; answered on the main thread whichever thread finishes the
// command.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
};

struct ReplyTask {
    std::shared_ptr<PendingReply> pending;
    std::string json;
};

Reply make_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto pending = std::shared_ptr<PendingReply>(new PendingReply{
        webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))});
    return [pending](CommandResult result) {
        auto* task = new ReplyTask{pending, bridge_reply(result)};
        g_main_context_invoke(
            nullptr,
            [](gpointer data) -> gboolean {
                auto* t = static_cast<ReplyTask*>(data);
                JSCValue* value = jsc_value_new_string(t->pending->context, t->json.c_str());
                webkit_script_message_reply_return_value(t->pending->reply, value);
                g_object_unref(value);
                delete t;
                return G_SOURCE_REMOVE;
            },
            task);
    };
}

}  // namespace

WindowManager::WindowManager(WebKitWebContext* context, OAuthState& oauth, GdkPixbuf* icon,
                             bool automation)
    : m_context(context),
      m_icon(GDK_PIXBUF(g_object_ref(icon))),
      m_automation(automation),
      m_token(make_bridge_token()),
      m_dispatcher(oauth, *this) {}

WindowManager::~WindowManager() {
    m_on_empty = nullptr;
    close_all();
    g_object_unref(m_icon);
}

ShellWindow* WindowManager::find(const std::string& label) {
    auto it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : it->second.get();
}

WebKitWebView* WindowManager::main_view() {
    ShellWindow* main = find(std::string(ShellConfig::MainWindow::label));
    return main ? main->view : nullptr;
}

ShellWindow* WindowManager::add_window(ShellWindow::Kind kind, const std::string& label,
                                       const std::string& title, int width, int height,
                                       WebKitUserContentManager* content) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_icon(GTK_WINDOW(window), m_icon);
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "user-content-manager",
                     content, "is-controlled-by-automation", m_automation, nullptr));
    // Pages here are forms and lists: drawn without a GL compositor the web process needs about
    // half the memory, and a blinking caret wakes the machine far less often.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    auto owned =
        std::make_unique<ShellWindow>(ShellWindow{this, kind, label, GTK_WINDOW(window), view, {}});
    ShellWindow* shell_window = owned.get();
    m_windows[label] = std::move(owned);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), shell_window);
    return shell_window;
}

ShellWindow* WindowManager::create_main_window() {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string handler(kBridgeHandlerName);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                           nullptr);
    // The shim goes only into the top frame of the shell's own pages; other frames never learn the
    // token.
    const std::string allow = std::string(ShellConfig::origin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* shim = webkit_user_script_new(
        bridge_shim_source(m_token).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, shim);
    webkit_user_script_unref(shim);

    ShellWindow* main =
        add_window(ShellWindow::Kind::App, std::string(ShellConfig::MainWindow::label),
                   std::string(ShellConfig::MainWindow::title), ShellConfig::MainWindow::width,
                   ShellConfig::MainWindow::height, content);
    g_object_unref(content);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), main);
    g_signal_connect(main->view, "decide-policy", G_CALLBACK(on_app_policy), main);
    g_signal_connect(main->view, "load-failed", G_CALLBACK(on_app_load_failed), main);
    gtk_widget_set_size_request(GTK_WIDGET(main->view), ShellConfig::MainWindow::min_width,
                                ShellConfig::MainWindow::min_height);

    // "/" serves the entry page (index.html) and is the path the UI's router reads as its start
    // route; "/index.html" would be an unknown route to it.
    const std::string entry = std::string(ShellConfig::origin) + "/";
    webkit_web_view_load_uri(main->view, entry.c_str());
    gtk_widget_show_all(GTK_WIDGET(main->window));
    gtk_window_present(main->window);
    return main;
}

gboolean WindowManager::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    window->manager->handle_message(*window, value, reply);
    return TRUE;
}

void WindowManager::handle_message(ShellWindow& window, JSCValue* value,
                                   WebKitScriptMessageReply* reply) {
    Reply answer = make_reply(reply, jsc_value_get_context(value));
    // The handler is reachable from every frame of the view: answer only the shim of the shell's
    // own top-frame page in a window that holds the page permissions.
    if (window.kind != ShellWindow::Kind::App || !page_permissions_allow(window.label) ||
        !is_own_origin(webkit_web_view_get_uri(window.view))) {
        return answer(
            make_error(ErrorKind::Refused, "bridge call refused: not from a page of the shell"));
    }
    if (!jsc_value_is_string(value))
        return answer(make_error(ErrorKind::InvalidArgs, "malformed bridge message"));
    gchar* text = jsc_value_to_string(value);
    Result<BridgeMessage> message = parse_bridge_message(text, m_token);
    g_free(text);
    if (!message) {
        g_warning("Refused a bridge call: %s", message.error().c_str());
        return answer(message.failure());
    }
    if (message.value().kind == BridgeMessage::Kind::Invoke) {
        m_dispatcher.dispatch(message.value().name, message.value().args, std::move(answer));
    } else {
        answer(window_operation(window, message.value().name, message.value().args));
    }
}

CommandResult WindowManager::window_operation(ShellWindow& window, const std::string& name,
                                              const boost::json::value& args) {
    const boost::json::object* object = args.if_object();
    const boost::json::value* arg = nullptr;
    if (name == "set_theme") {
        arg = object ? object->if_contains("theme") : nullptr;
        if (!arg || !arg->is_string() ||
            (arg->as_string() != "light" && arg->as_string() != "dark"))
            return make_error(
                ErrorKind::InvalidArgs,
                "invalid args `theme` for command `set_theme`: expected \"light\" or \"dark\"");
        // GTK's dark preference is per screen; WebKit maps it to prefers-color-scheme.
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     arg->as_string() == "dark", nullptr);
        return boost::json::value(nullptr);
    }
    if (name == "set_fullscreen") {
        arg = object ? object->if_contains("on") : nullptr;
        if (!arg || !arg->is_bool())
            return make_error(ErrorKind::InvalidArgs,
                              "invalid args `on` for command `set_fullscreen`: expected a boolean");
        if (arg->as_bool()) {
            gtk_window_fullscreen(window.window);
        } else {
            gtk_window_unfullscreen(window.window);
        }
        return boost::json::value(nullptr);
    }
    return make_error(ErrorKind::UnknownCommand, "window operation " + name + " not found");
}

gboolean WindowManager::on_app_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The app never opens windows of its own; a link meant for a new tab goes to the browser.
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && is_external_link(uri)) window->manager->open_external(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // The shell's own page may play a sound without a gesture (a pomodoro phase end); the
        // policy goes with this navigation only, so no other document inherits it.
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && autoplay_allowed(window->label, uri)) {
            WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
                "autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
            webkit_policy_decision_use_with_policies(decision, policies);
            g_object_unref(policies);
            return TRUE;
        }
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Subframe navigations cannot be told apart before they start, so the top frame is held
        // here: no other origin's document replaces the app's page; the browser shows it instead.
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri = webkit_uri_request_get_uri(
            webkit_response_policy_decision_get_request(response_decision));
        // A file the page made and hands over as a download (an export) is saved, not shown.
        if (uri && std::string_view(uri).starts_with("blob:") && is_own_origin(uri + 5)) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision) &&
            !is_own_origin(uri)) {
            if (uri && is_external_link(uri)) window->manager->open_external(uri);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    // Frames from other origins may load (a captcha widget is one); the bridge refuses them.
    return FALSE;
}

gboolean WindowManager::on_app_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                           GError* error, gpointer data) {
    if (is_own_origin(uri)) return FALSE;
    // A top-frame load of another origin that never got a response (no server, mailto:) goes to the
    // system opener too; either way no error page replaces the app.
    if (!g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
        uri && is_external_link(uri)) {
        static_cast<ShellWindow*>(data)->manager->open_external(uri);
    }
    return TRUE;
}

void WindowManager::open_external(const std::string& uri) {
    m_pool.run([uri] {
        Result<Unit> opened = open_url_with_system(uri);
        if (!opened) g_warning("Failed to open %s: %s", uri.c_str(), opened.error().c_str());
    });
}

void WindowManager::answer_app_command(std::string id, bool ok, std::string message, Reply reply) {
    if (m_on_answer && m_on_answer(id, ok, message)) return reply(boost::json::value(nullptr));
    reply(make_error(ErrorKind::NotRunning, "no command waits under the id \"" + id + "\""));
}

void WindowManager::open_url(std::string url, Reply reply) {
    // The opener may wait for a browser to start; the window must not freeze meanwhile. The reply
    // goes back to the main loop by itself.
    m_pool.run([url = std::move(url), reply = std::move(reply)] {
        Result<Unit> opened = open_url_with_system(url);
        reply(opened ? CommandResult(boost::json::value(nullptr))
                     : CommandResult(opened.failure()));
    });
}

void WindowManager::open_oauth_webview(OAuthWebviewRequest request, Reply reply) {
    Result<std::string> url = parse_absolute_url(request.url);
    if (!url) return reply(url.failure());
    if (find(request.label))
        return reply(make_error(ErrorKind::Conflict,
                                "a window with label `" + request.label + "` already exists"));

    // The identity provider's page gets a content manager without any handler: no bridge at all.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    ShellWindow* window =
        add_window(ShellWindow::Kind::SignIn, request.label, request.title,
                   ShellConfig::SignInWindow::width, ShellConfig::SignInWindow::height, content);
    g_object_unref(content);
    window->redirect_prefix = request.redirect_prefix;
    g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_sign_in_policy), window);
    webkit_web_view_load_uri(window->view, url.value().c_str());
    gtk_widget_show_all(GTK_WIDGET(window->window));
    gtk_window_present(window->window);
    reply(boost::json::value(nullptr));
}

gboolean WindowManager::on_sign_in_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* window = static_cast<ShellWindow*>(data);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !std::string_view(uri).starts_with(window->redirect_prefix)) return FALSE;

    window->manager->emit_to_all("oauth-webview-callback", boost::json::value(uri));
    // Closing from inside the view's own signal is unsafe; close on the next turn of the loop.
    struct CloseTask {
        WindowManager* manager;
        std::string label;
    };
    g_idle_add(
        [](gpointer p) -> gboolean {
            auto* task = static_cast<CloseTask*>(p);
            if (ShellWindow* w = task->manager->find(task->label))
                gtk_widget_destroy(GTK_WIDGET(w->window));
            delete task;
            return G_SOURCE_REMOVE;
        },
        new CloseTask{window->manager, window->label});
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WindowManager::emit_to_all(const std::string& event, const boost::json::value& payload) {
    const std::string script = bridge_emit_script(m_token, event, payload);
    for (auto& [label, window] : m_windows) {
        if (window->kind != ShellWindow::Kind::App) continue;
        webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

void WindowManager::on_destroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    WindowManager* manager = window->manager;
    manager->m_windows.erase(window->label);
    if (manager->m_windows.empty() && manager->m_on_empty) manager->m_on_empty();
}

void WindowManager::close_all() {
    std::vector<GtkWidget*> widgets;
    for (auto& [label, window] : m_windows) widgets.push_back(GTK_WIDGET(window->window));
    for (GtkWidget* widget : widgets) gtk_widget_destroy(widget);
}

}  // namespace orvella
