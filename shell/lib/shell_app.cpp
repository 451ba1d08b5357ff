#include "shell_app.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app_icon.h"
#include "asset_scheme.h"
#include "asset_table.h"
#include "oauth_listener.h"
#include "save_dialog.h"
#include "shell_config.h"
#include "shell_windows.h"
#include "tray_menu.h"

namespace orvella {

namespace {

constexpr int kContextFailureExit = 101;

// Everything the windows need that does not depend on the window system.
struct ShellContext {
    const AssetTable* assets = nullptr;
    const IconPixels* icon = nullptr;
    std::string data_dir;
    std::string cache_dir;
};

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
    struct Job {
        std::unique_ptr<Result<ShellContext>> result;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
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
    pthread_join(thread, nullptr);
    return std::move(*job.result);
}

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
    if (automation) webkit_web_context_set_automation_allowed(context, TRUE);
    return context;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(ShellConfig::product_name).c_str());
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

void trace_main_view(WebKitWebView* view) {
    if (!g_trace_startup) return;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event) {
                         if (event == WEBKIT_LOAD_COMMITTED) trace_startup("load committed");
                         if (event == WEBKIT_LOAD_FINISHED) trace_startup("load finished");
                     }),
                     nullptr);
}

int usage_error(const char* arg) {
    std::fprintf(stderr, "orvella: unknown argument \"%s\"\nusage: orvella [--automation]\n", arg);
    return 2;
}

}  // namespace

int run_shell(int argc, char** argv) {
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) {
            automation = true;
        } else {
            return usage_error(argv[i]);
        }
    }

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

    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("error while running the application: cannot open the display\n", stderr);
        return kContextFailureExit;
    }
    trace_startup("gtk initialised");
    g_set_prgname(std::string(ShellConfig::app_id).c_str());
    g_set_application_name(std::string(ShellConfig::product_name).c_str());

    GdkPixbuf* icon = make_icon_pixbuf(*context.value().icon);
    gtk_window_set_default_icon(icon);
    WebKitWebContext* web_context = make_web_context(context.value(), automation);
    int exit_code = 0;
    {
        WindowManager windows(web_context, oauth, icon, automation);
        if (automation)
            g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started),
                             &windows);
        windows.on_last_window_closed([] { gtk_main_quit(); });
        trace_startup("web context made");
        trace_web_process_launch(web_context);
        windows.create_main_window();
        trace_main_view(windows.main_view());
        trace_startup("main window created");
        // Only for measuring what the notification-area icon costs; the product always has one.
        const bool tray_wanted = g_getenv("ORVELLA_BENCH_NO_TRAY") == nullptr;

        TrayMenu tray;
        struct Setup {
            TrayMenu* tray;
            WindowManager* windows;
            GdkPixbuf* icon;
            int* exit_code;
        } setup{&tray, &windows, icon, &exit_code};
        // The tray is set up once the event loop runs; a failure there fails start-up.
        if (tray_wanted)
            g_idle_add(
                [](gpointer p) -> gboolean {
                    auto* s = static_cast<Setup*>(p);
                    WindowManager* windows = s->windows;
                    auto with_main = [windows](void (*action)(GtkWindow*)) {
                        return [windows, action] {
                            if (ShellWindow* main =
                                    windows->find(std::string(ShellConfig::MainWindow::label)))
                                action(main->window);
                        };
                    };
                    Result<Unit> created = s->tray->create(
                        s->icon,
                        TrayActions{with_main([](GtkWindow* w) {
                                        gtk_widget_show(GTK_WIDGET(w));
                                        gtk_window_present(w);
                                    }),
                                    with_main([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); }),
                                    [] { gtk_main_quit(); }});
                    if (!created) {
                        std::fprintf(stderr, "start-up failed: %s\n", created.error().c_str());
                        *s->exit_code = kContextFailureExit;
                        gtk_main_quit();
                    }
                    trace_startup("tray created");
                    return G_SOURCE_REMOVE;
                },
                &setup);
        gtk_main();
    }
    g_object_unref(web_context);
    g_object_unref(icon);
    return exit_code;
}

}  // namespace orvella
