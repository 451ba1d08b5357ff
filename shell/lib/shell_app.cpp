#include "shell_app.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app_commands.h"
#include "app_icon.h"
#include "asset_scheme.h"
#include "asset_table.h"
#include "global_shortcuts.h"
#include "idle_monitor.h"
#include "key_grabber.h"
#include "launch_options.h"
#include "local_service.h"
#include "oauth_listener.h"
#include "save_dialog.h"
#include "shell_config.h"
#include "shell_windows.h"
#include "tray_menu.h"

namespace orvella {

namespace {

// Shared by the start-up failures below: helper thread, context, display and tray. A bad argument
// gives 2 instead.
constexpr int kContextFailureExit = 101;

// Everything the windows need that does not depend on the window system.
struct ShellContext {
    // Both pointers are borrowed, so copying a ShellContext copies addresses, not the assets or
    // pixels.
    const AssetTable* assets = nullptr;
    const IconPixels* icon = nullptr;
    std::string data_dir;
    std::string cache_dir;
};

// Runs on the helper thread before gtk_init_check, so it must stay free of GTK and WebKit calls.
// An invalid identifier is an error, but a missing entry page only logs a warning and start-up
// goes on.
Result<ShellContext> build_context() {
    ShellContext context;
    context.assets = &embedded_assets();
    context.icon = &default_icon_rgba();
    const std::string app_id(ShellConfig::app_id);
    if (!g_application_id_is_valid(app_id.c_str()))
        return make_error("the application identifier \"" + app_id +
                          "\" is not a valid identifier");
    if (!context.assets->find("/index.html"))
        g_warning("The embedded UI has no /index.html; pages will not load");
    // The identifier becomes the last path element, by default ~/.local/share/com.orvella.app on
    // Linux. The paths are only composed here, not created.
    gchar* data = g_build_filename(g_get_user_data_dir(), app_id.c_str(), nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), app_id.c_str(), nullptr);
    context.data_dir = data;
    context.cache_dir = cache;
    g_free(data);
    g_free(cache);
    return context;
}

// The context is built on a thread with a large stack, joined before the event loop starts.
Result<ShellContext> build_context_on_big_stack() {
    // Result has no default constructor, so the slot is a pointer that stays null until the thread
    // fills it.
    struct Job {
        std::unique_ptr<Result<ShellContext>> result;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 8u << 20 is 8,388,608 bytes, the 8 MiB named in the failure message.
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            static_cast<Job*>(p)->result = std::make_unique<Result<ShellContext>>(build_context());
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::exit(kContextFailureExit);
    }
    // The thread writes into `job` on this stack frame, so the join must come before the result is
    // read and before the function returns.
    pthread_join(thread, nullptr);
    return std::move(*job.result);
}

// The caller owns the returned pixbuf. The pixel data is wrapped without copying, so `pixels` must
// outlive it. Rows are tightly packed RGBA, four bytes a pixel: a width of 32 would mean a stride
// of 128.
GdkPixbuf* make_icon_pixbuf(const IconPixels& pixels) {
    GBytes* bytes = g_bytes_new_static(pixels.data(), pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize,
                                                  kIconSize, kIconSize * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

WebKitWebContext* make_web_context(const ShellContext& shell, bool automation) {
    // One context for every window, so all pages share one local storage and IndexedDB.
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", shell.data_dir.c_str(),
                                        "base-cache-directory", shell.cache_dir.c_str(), nullptr);
    // A single-page app holds little worth caching: release caches well before the page grows.
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, 160);
    // Strict first: each threshold must stay on its side of the other, and the default strict
    // one (0.5) would refuse a conservative one of 0.5.
    webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.75);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.5);
    webkit_memory_pressure_settings_set_poll_interval(pressure, 10);
    auto* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                        "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    g_object_unref(data);
    // Web content runs in bubblewrap; set before the first view spawns a web process. Storage is
    // written by the network process, so the web process gets no writable folder of ours.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_asset_scheme(context, *shell.assets);
    ask_where_downloads_go(context);
    // The app's own pages may post desktop notifications from the start: a page cannot ask
    // without a gesture, and nobody would answer the request. WebKit posts them itself, under
    // the program name, which is the desktop entry's id.
    g_signal_connect(
        context, "initialize-notification-permissions",
        G_CALLBACK(+[](WebKitWebContext* ctx, gpointer) {
            WebKitSecurityOrigin* own =
                webkit_security_origin_new_for_uri(std::string(ShellConfig::origin).c_str());
            GList* allowed = g_list_append(nullptr, own);
            webkit_web_context_initialize_notification_permissions(ctx, allowed, nullptr);
            g_list_free_full(allowed,
                             reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
        }),
        nullptr);
    if (automation) webkit_web_context_set_automation_allowed(context, TRUE);
    return context;
}

// `data` is the WindowManager that run_shell connected; it is passed on to the inner handler,
// which looks up the main view at the time the driver asks for it.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(ShellConfig::product_name).c_str());
    // Repeats ShellConfig::version as separate numbers, so the two must be changed together.
    webkit_application_info_set_version(info, 2, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The driver drives the existing main window rather than a new one.
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer manager) {
                         return static_cast<WindowManager*>(manager)->main_view();
                     }),
                     data);
}

// With ORVELLA_TRACE_STARTUP set, start-up milestones go to standard error on the monotonic clock,
// so a benchmark can tell where the time to first paint goes.
bool g_trace_startup = false;

// Microseconds become milliseconds with one decimal: 1234567 prints as 1234.6. The clock's zero
// point is arbitrary, so only differences between lines mean anything.
void trace_startup(const char* phase) {
    if (g_trace_startup)
        std::fprintf(stderr, "orvella-trace %.1f %s\n", g_get_monotonic_time() / 1000.0, phase);
}

void trace_web_process_launch(WebKitWebContext* context) {
    if (!g_trace_startup) return;
    g_signal_connect(context, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext*) { trace_startup("web process launch"); }),
                     nullptr);
}

// Measurement only: the page's own milestones (its paints, the board drawn with the running tile)
// come back through a message channel that exists only while tracing.
constexpr char kTracePageScript[] = R"JS((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvellaTrace;
  if (!channel || window.top !== window) return;
  const post = (phase) => channel.postMessage(phase);
  new PerformanceObserver((list) => list.getEntries().forEach((e) => post(e.name)))
    .observe({ type: "paint", buffered: true });
  // The service's answers by path, as the page learns of them (the observer may batch a few).
  new PerformanceObserver((list) => list.getEntries().forEach((e) => {
    const path = new URL(e.name).pathname;
    if (path.includes("/api/")) post("answer " + path.slice(path.indexOf("/api/") + 4));
  })).observe({ type: "resource", buffered: true });
  const running = () => document.querySelector("[data-slot=activity-tile][data-active=true]");
  const watch = new MutationObserver(() => {
    if (!running()) return;
    watch.disconnect();
    // Posted from the frame after the one that draws it, so the tile is on screen by then.
    requestAnimationFrame(() => requestAnimationFrame(() => post("board with the running tile painted")));
  });
  document.addEventListener("DOMContentLoaded", () => {
    post("page parsed");
    watch.observe(document.documentElement, { subtree: true, childList: true, attributes: true });
  });
})();)JS";

void trace_main_view(WebKitWebView* view) {
    if (!g_trace_startup) return;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event) {
                         if (event == WEBKIT_LOAD_COMMITTED) trace_startup("load committed");
                         if (event == WEBKIT_LOAD_FINISHED) trace_startup("load finished");
                     }),
                     nullptr);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    g_signal_connect(content, "script-message-with-reply-received::orvellaTrace",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply) -> gboolean {
                         gchar* phase = jsc_value_to_string(value);
                         trace_startup(phase);
                         g_free(phase);
                         JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
                         webkit_script_message_reply_return_value(reply, none);
                         g_object_unref(none);
                         return TRUE;
                     }),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "orvellaTrace",
                                                                           nullptr);
    WebKitUserScript* script =
        webkit_user_script_new(kTracePageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

constexpr char kUsage[] =
    "usage: orvella [--no-local-service]\n"
    "       orvella --toggle | --switch ACTIVITY | --stop | --show\n"
    "       orvella --version | --help\n"
    "\n"
    "Opens the Orvella window, or brings the open one to the front. Unless told otherwise, it\n"
    "starts the local account and sync service on 127.0.0.1:8000 and stops it when it ends.\n"
    "\n"
    "  --no-local-service  do not start the local service\n"
    "  --toggle            in the running Orvella: stop what runs, or start the last activity\n"
    "  --switch ACTIVITY   in the running Orvella: track the activity of that name\n"
    "  --stop              in the running Orvella: stop tracking\n"
    "  --show              in the running Orvella: show its window\n"
    "  --version           print the version and exit\n"
    "  --help              print this text and exit\n"
    "\n"
    "A command prints what it did and exits with 0, or 1 when it could not be done.\n";

constexpr int kUsageExit = 2;
constexpr int kCommandFailedExit = 1;

std::vector<std::string_view> arguments_of(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

// What one running app holds between GtkApplication's signals.
struct AppState {
    GtkApplication* app = nullptr;
    WebKitWebContext* web_context = nullptr;
    GdkPixbuf* icon = nullptr;
    OAuthState* oauth = nullptr;
    bool automation = false;
    bool local_service = true;
    int exit_code = 0;
    std::unique_ptr<WindowManager> windows;
    std::unique_ptr<TrayMenu> tray;
    std::unique_ptr<LocalService> service;
    std::unique_ptr<PendingCommands> commands;
    std::unique_ptr<IdleMonitor> idle;
    std::unique_ptr<KeyGrabber> keys;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::string toggle_key, show_key;  // the page's last choice, for X11 grabs
    TrayState tray_state;
    guint tray_watch = 0;
};

void show_main(AppState& state);
void run_command(AppState& state, const AppCommand& command,
                 std::function<void(bool, const std::string&)> done);
boost::json::object bind_keys(AppState& state);

void log_failure(bool ok, const std::string& message) {
    if (!ok) std::fprintf(stderr, "orvella: %s\n", message.c_str());
}

GtkWindow* main_window(AppState& state) {
    if (!state.windows) return nullptr;
    ShellWindow* main = state.windows->find(std::string(ShellConfig::MainWindow::label));
    return main ? main->window : nullptr;
}

void show_problem(AppState& state, const std::string& message) {
    std::fprintf(stderr, "orvella: %s\n", message.c_str());
    GtkWidget* dialog = gtk_message_dialog_new(main_window(state), GTK_DIALOG_DESTROY_WITH_PARENT,
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_CLOSE, "%s",
                                               "Orvella cannot reach its local service");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void create_tray(AppState& state) {
    // Only for measuring what the notification-area icon costs; the product always has one.
    if (g_getenv("ORVELLA_BENCH_NO_TRAY") != nullptr) return;
    state.tray = std::make_unique<TrayMenu>();
    AppState* s = &state;
    auto with_main = [s](void (*action)(GtkWindow*)) {
        return [s, action] {
            if (GtkWindow* main = main_window(*s)) action(main);
        };
    };
    Result<Unit> created = state.tray->create(
        state.icon,
        TrayActions{with_main([](GtkWindow* w) {
                        gtk_widget_show(GTK_WIDGET(w));
                        gtk_window_present(w);
                    }),
                    with_main([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); }),
                    [s] { g_application_quit(G_APPLICATION(s->app)); },
                    [s] {
                        run_command(*s, {AppCommand::Kind::Stop, {}}, log_failure);
                    },
                    [s](const std::string& activity) {
                        run_command(*s, {AppCommand::Kind::Switch, activity}, log_failure);
                    }});
    if (created) state.tray->set_state(state.tray_state);
    if (!created) {
        std::fprintf(stderr, "start-up failed: %s\n", created.error().c_str());
        state.exit_code = kContextFailureExit;
        g_application_quit(G_APPLICATION(state.app));
    }
    trace_startup("tray created");
}

void on_startup(GApplication* app, gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    // The windows are the shell's own, not GtkApplicationWindows: the app lives until the last
    // of them closes or "Quit" is chosen.
    g_application_hold(app);
    state.windows = std::make_unique<WindowManager>(state.web_context, *state.oauth, state.icon,
                                                    state.automation);
    if (state.automation)
        g_signal_connect(state.web_context, "automation-started", G_CALLBACK(on_automation_started),
                         state.windows.get());
    AppState* self = &state;
    state.commands = std::make_unique<PendingCommands>([self](const boost::json::value& payload) {
        if (self->windows) self->windows->emit_to_all("app-command", payload);
    });
    state.windows->on_app_command_answer(
        [self](const std::string& id, bool ok, const std::string& message) {
            return self->commands && self->commands->answer(id, ok, message);
        });
    state.idle = std::make_unique<IdleMonitor>(
        [self](const AwayEvent& away) {
            if (!self->windows) return;
            if (away.kind == AwayEvent::Kind::Began)
                self->windows->emit_to_all("away-began",
                                           boost::json::object{{"from_ms", away.from_ms}});
            else
                self->windows->emit_to_all(
                    "away", boost::json::object{{"from_ms", away.from_ms}, {"to_ms", away.to_ms}});
        },
        [self](const std::string& source) {
            if (self->windows)
                self->windows->emit_to_all(
                    "away-source", boost::json::object{{"source", source}, {"tray", !!self->tray}});
        });
    state.keys = std::make_unique<KeyGrabber>();
    state.shortcuts = std::make_unique<GlobalShortcuts>(
        std::vector<GlobalShortcuts::Shortcut>{{"toggle", "Toggle tracking"},
                                               {"show", "Show Orvella"}},
        [self](const std::string& id) {
            if (id == "toggle") run_command(*self, {AppCommand::Kind::Toggle, {}}, log_failure);
            if (id == "show") show_main(*self);
        },
        [self] {
            if (self->windows) self->windows->emit_to_all("keys", bind_keys(*self));
        });
    state.windows->on_configure_keys([self](std::string toggle, std::string show, Reply reply) {
        self->toggle_key = std::move(toggle);
        self->show_key = std::move(show);
        reply(boost::json::value(bind_keys(*self)));
    });
    state.windows->on_set_tray([self](TrayState tray) {
        self->tray_state = tray;
        if (self->tray) self->tray->set_state(std::move(tray));
    });
    state.windows->on_configure_away([self](std::int64_t threshold_ms, bool active, Reply reply) {
        self->idle->configure(threshold_ms, active);
        const std::string& source = self->idle->source();
        reply(boost::json::value(boost::json::object{
            {"source", source.empty() ? boost::json::value(nullptr) : boost::json::value(source)},
            {"tray", !!self->tray}}));
    });
    GApplication* application = app;
    state.windows->on_last_window_closed([application] { g_application_quit(application); });
    trace_startup("web context made");
    trace_web_process_launch(state.web_context);
    if (state.local_service) {
        AppState* s = &state;
        state.service =
            std::make_unique<LocalService>([s](std::string message) { show_problem(*s, message); });
        state.service->start();
    }
    ShellWindow* main = state.windows->create_main_window();
    // Tied to the app so that desktops group it with its launcher and a second start finds it.
    gtk_application_add_window(state.app, main->window);
    trace_main_view(state.windows->main_view());
    // A click on one of the page's notifications brings the window back; WebKit still posts it.
    g_signal_connect(state.windows->main_view(), "show-notification",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNotification* notification, gpointer p) {
                         g_signal_connect(notification, "clicked",
                                          G_CALLBACK(+[](WebKitNotification*, gpointer s) {
                                              show_main(*static_cast<AppState*>(s));
                                          }),
                                          p);
                         return FALSE;
                     }),
                     &state);
    trace_startup("main window created");
    // The icon is made only once a notification-area host is there: without one the indicator
    // falls back to a status icon that cannot work on Wayland and warns at every start.
    state.tray_watch = g_bus_watch_name(
        G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection* bus, const gchar* name, const gchar*, gpointer p) {
            g_dbus_connection_call(
                bus, name, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", "org.kde.StatusNotifierWatcher",
                              "IsStatusNotifierHostRegistered"),
                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto& s = *static_cast<AppState*>(data);
                    GVariant* reply =
                        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                    gboolean host = FALSE;
                    if (reply) {
                        GVariant* value = nullptr;
                        g_variant_get(reply, "(v)", &value);
                        if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
                            host = g_variant_get_boolean(value);
                        g_variant_unref(value);
                        g_variant_unref(reply);
                    }
                    if (host && !s.tray) create_tray(s);
                },
                p);
        },
        nullptr, &state, nullptr);
}

// Keys that work anywhere: the portal's once it holds them, else X11 grabs of the page's keys.
boost::json::object bind_keys(AppState& state) {
    const GlobalShortcuts::State portal =
        state.shortcuts ? state.shortcuts->state() : GlobalShortcuts::State::Absent;
    boost::json::object answer{{"portal", GlobalShortcuts::state_name(portal)}};
    const bool by_portal = portal == GlobalShortcuts::State::Bound;
    if (by_portal) {
        answer["mode"] = "portal";
        boost::json::object triggers;
        for (const auto& [id, trigger] : state.shortcuts->triggers()) triggers[id] = trigger;
        answer["triggers"] = std::move(triggers);
    }
    if (!state.keys->available()) {
        if (!by_portal) answer["mode"] = "none";
        return answer;
    }
    // Released while the portal holds the keys, so that one press does not act twice.
    AppState* self = &state;
    Result<Unit> toggled = state.keys->bind("toggle", by_portal ? "" : state.toggle_key, [self] {
        run_command(*self, {AppCommand::Kind::Toggle, {}}, log_failure);
    });
    Result<Unit> shown =
        state.keys->bind("show", by_portal ? "" : state.show_key, [self] { show_main(*self); });
    if (by_portal) return answer;
    answer["mode"] = "x11";
    if (!toggled) answer["toggle_error"] = toggled.error();
    if (!shown) answer["show_error"] = shown.error();
    return answer;
}

// A second start of the app lands here in the first one: bring its window to the front.
void on_activate(GApplication*, gpointer data) { show_main(*static_cast<AppState*>(data)); }

void show_main(AppState& state) {
    if (GtkWindow* main = main_window(state)) {
        gtk_widget_show(GTK_WIDGET(main));
        gtk_window_present(main);
    }
}

// Carries out a command in this, the running instance; `done` gets what was done.
void run_command(AppState& state, const AppCommand& command,
                 std::function<void(bool, const std::string&)> done) {
    if (command.kind == AppCommand::Kind::Show) {
        show_main(state);
        return done(main_window(state) != nullptr, main_window(state)
                                                       ? "Showing the Orvella window"
                                                       : "Orvella has no window to show");
    }
    if (!state.commands) return done(false, "Orvella is still starting");
    state.commands->request(command, std::move(done));
}

// A later `orvella ...` hands its arguments to this instance and prints what it did.
int on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    Result<LaunchOptions> options = parse_launch_options(arguments_of(argc, argv));
    g_strfreev(argv);
    if (!options) {
        g_application_command_line_printerr(line, "orvella: %s\n", options.error().c_str());
        return kUsageExit;
    }
    if (!options.value().command) {
        g_application_activate(app);
        return 0;
    }
    g_object_ref(line);
    run_command(state, *options.value().command, [line](bool ok, const std::string& message) {
        if (ok)
            g_application_command_line_print(line, "%s\n", message.c_str());
        else
            g_application_command_line_printerr(line, "orvella: %s\n", message.c_str());
        g_application_command_line_set_exit_status(line, ok ? 0 : kCommandFailedExit);
        // Releasing the line lets the calling process end with that status.
        g_object_unref(line);
    });
    return 0;
}

struct BoundCommand {
    AppState* state;
    AppCommand::Kind kind;
};

void on_command_action(GSimpleAction*, GVariant* parameter, gpointer data) {
    auto* bound = static_cast<BoundCommand*>(data);
    AppCommand command{bound->kind, parameter ? g_variant_get_string(parameter, nullptr) : ""};
    if (command.kind == AppCommand::Kind::Switch && command.activity.empty()) return;
    run_command(*bound->state, command, [](bool ok, const std::string& message) {
        if (!ok) std::fprintf(stderr, "orvella: %s\n", message.c_str());
    });
}

// The same commands as GApplication actions, for desktops that bind keys to D-Bus actions.
void add_command_actions(AppState& state) {
    struct Entry {
        const char* name;
        AppCommand::Kind kind;
        const GVariantType* parameter;
    };
    const Entry entries[] = {{"toggle", AppCommand::Kind::Toggle, nullptr},
                             {"stop", AppCommand::Kind::Stop, nullptr},
                             {"show", AppCommand::Kind::Show, nullptr},
                             {"switch", AppCommand::Kind::Switch, G_VARIANT_TYPE_STRING}};
    for (const Entry& entry : entries) {
        GSimpleAction* action = g_simple_action_new(entry.name, entry.parameter);
        g_signal_connect_data(
            action, "activate", G_CALLBACK(on_command_action), new BoundCommand{&state, entry.kind},
            [](gpointer p, GClosure*) { delete static_cast<BoundCommand*>(p); }, GConnectFlags(0));
        g_action_map_add_action(G_ACTION_MAP(state.app), G_ACTION(action));
        g_object_unref(action);
    }
}

// `orvella --toggle` and the like: hand the command to the running instance and end with its
// answer. Nothing of GTK is needed here, so a key binding works without a display too.
int send_to_running_instance(int argc, char** argv) {
    const std::string app_id(ShellConfig::app_id);
    GApplication* app = g_application_new(app_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    GError* error = nullptr;
    if (!g_application_register(app, nullptr, &error)) {
        std::fprintf(stderr, "orvella: cannot reach the session bus: %s\n", error->message);
        g_error_free(error);
        g_object_unref(app);
        return kCommandFailedExit;
    }
    if (!g_application_get_is_remote(app)) {
        std::fputs("orvella: Orvella is not running\n", stderr);
        g_object_unref(app);
        return kCommandFailedExit;
    }
    int status = g_application_run(app, argc, argv);
    g_object_unref(app);
    return status;
}

void on_shutdown(GApplication*, gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    if (state.tray_watch) g_bus_unwatch_name(state.tray_watch);
    state.tray_watch = 0;
    state.commands.reset();
    state.shortcuts.reset();
    state.keys.reset();
    state.idle.reset();
    state.tray.reset();
    state.windows.reset();
    state.service.reset();
}

}  // namespace

int run_shell(int argc, char** argv) {
    Result<LaunchOptions> parsed = parse_launch_options(arguments_of(argc, argv));
    if (!parsed) {
        std::fprintf(stderr, "orvella: %s\n%s", parsed.error().c_str(), kUsage);
        return kUsageExit;
    }
    const LaunchOptions& options = parsed.value();
    if (options.info == LaunchOptions::Info::Version) {
        std::printf("%s %s\n", std::string(ShellConfig::product_name).c_str(),
                    std::string(ShellConfig::version).c_str());
        return 0;
    }
    if (options.info == LaunchOptions::Info::Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.command) return send_to_running_instance(argc, argv);
    bool automation = options.automation;
    bool local_service = options.local_service;
    // Tests bring their own service on a port of their own.
    if (const char* env = g_getenv("ORVELLA_LOCAL_SERVICE"); env && std::string_view(env) == "off")
        local_service = false;

    g_trace_startup = g_getenv("ORVELLA_TRACE_STARTUP") != nullptr;
    trace_startup("main");
    OAuthState oauth;
    Result<ShellContext> context = build_context_on_big_stack();
    trace_startup("context built");
    if (!context) {
        std::fprintf(stderr, "error while creating the generated application context: %s\n",
                     context.error().c_str());
        return kContextFailureExit;
    }

    const std::string app_id(ShellConfig::app_id);
    // Both parts of WM_CLASS carry the app id, which the desktop entry's StartupWMClass names.
    g_set_prgname(app_id.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("error while running the application: cannot open the display\n", stderr);
        return kContextFailureExit;
    }
    // GTK's initialisation sets the class from the program name with a capital first letter.
    gdk_set_program_class(app_id.c_str());
    trace_startup("gtk initialised");
    g_set_application_name(std::string(ShellConfig::product_name).c_str());

    AppState state;
    state.oauth = &oauth;
    state.automation = automation;
    state.local_service = local_service;
    state.icon = make_icon_pixbuf(*context.value().icon);
    gtk_window_set_default_icon(state.icon);
    state.web_context = make_web_context(context.value(), automation);
    // Under automation every start is its own: a test may run several shells on one bus.
    // ORVELLA_AUTOMATION_UNIQUE keeps one such shell on the bus, for tests of the commands.
    const bool unique = !automation || g_getenv("ORVELLA_AUTOMATION_UNIQUE") != nullptr;
    state.app = gtk_application_new(
        app_id.c_str(),
        GApplicationFlags((unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE) |
                          G_APPLICATION_HANDLES_COMMAND_LINE));
    add_command_actions(state);
    // Ending by a signal runs the same shutdown as Quit, so the tray's temporary folder goes too.
    for (int signal_number : {SIGTERM, SIGINT})
        g_unix_signal_add(
            signal_number,
            [](gpointer app) -> gboolean {
                g_application_quit(G_APPLICATION(app));
                return G_SOURCE_CONTINUE;
            },
            state.app);
    g_signal_connect(state.app, "startup", G_CALLBACK(on_startup), &state);
    g_signal_connect(state.app, "command-line", G_CALLBACK(on_command_line), &state);
    g_signal_connect(state.app, "activate", G_CALLBACK(on_activate), &state);
    g_signal_connect(state.app, "shutdown", G_CALLBACK(on_shutdown), &state);
    // The arguments are read above; GApplication gets none, so it takes no options of its own and
    // a plain start reaches "command-line" with nothing to do but show the window.
    char* app_argv[] = {argv[0], nullptr};
    int status = g_application_run(G_APPLICATION(state.app), 1, app_argv);
    g_object_unref(state.app);
    g_object_unref(state.web_context);
    g_object_unref(state.icon);
    return status != 0 ? status : state.exit_code;
}

}  // namespace orvella
