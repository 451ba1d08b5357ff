// orvella-server: the local account and sync service.
#include <malloc.h>

#include <filesystem>
#include <iostream>

#include "app/app.h"
#include "cluster/cluster.h"
#include "cluster/copy_to_postgresql.h"
#include "http/http_server.h"
#include "http/routes.h"
#include "store/schema.h"
#include "util/crypto.h"

int main(int argc, char** argv) {
    using namespace orvella;
    if (argc > 1 && std::string_view(argv[1]) == "migrate-to-postgresql")
        return migrate_to_postgresql_command(argc - 1, argv + 1);
    // Answers like the activity list are strings of ~100 KB made and freed on every request, 50
    // connections' worth at once: keep freed memory well above that instead of handing the heap's
    // top back and faulting it in again on the next wave (a 4 MiB limit did so ~500 times a
    // second and doubled the list's cost). Large bodies are handed back on their own, later.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    Config config;
    try {
        config = parse_config(argc, argv);
    } catch (const ConfigError& e) {
        bool help = e.message.rfind("usage:", 0) == 0;
        (help ? std::cout : std::cerr) << e.message << (e.message.back() == '\n' ? "" : "\n");
        return help ? 0 : 2;
    }
    try {
        crypto_init();
        // A folder made here is private; an existing one keeps the permissions its owner chose.
        if (std::filesystem::create_directories(config.data_dir))
            std::filesystem::permissions(config.data_dir, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
        // The data folder still holds the token secret when the data live in PostgreSQL.
        std::string target = config.database.empty()
                                 ? (std::filesystem::path(config.data_dir) / "orvella.db").string()
                                 : config.database;
        auto store = Db::open(target);
        Db& db = *store;
        migrate(db);
        SystemClock system_clock;
        OffsetClock dev_clock;
        App app(config, db, config.dev ? static_cast<Clock&>(dev_clock) : system_clock);
        if (config.dev) app.dev_clock = &dev_clock;
        // Instances sharing a PostgreSQL database relay live messages and lock per user.
        auto cluster = join_cluster(app, db, target);
        Router router(app.config.dev);
        register_all_routes(router);
        HttpServer server(app, router);
        int port = server.listen();
        app.config.own_origin = "http://" + app.config.host + ":" + std::to_string(port);
        if (app.config.host == "127.0.0.1")
            app.config.cors_origins.push_back("http://localhost:" + std::to_string(port));
        std::clog << "data directory: " << app.config.data_dir << "\n"
                  << "database: " << redact_password(target) << "\n"
                  << "development stand-ins (outbox, sign-in pages): "
                  << (app.config.dev ? "on" : "off") << "\n"
                  << "captcha: "
                  << (app.config.captcha_secret.empty() ? "any non-empty token accepted"
                                                        : "secret set")
                  << "\n"
                  << "mail: "
                  << (app.config.sendmail.empty() ? "not delivered"
                                                  : "delivered by " + app.config.sendmail)
                  << (app.config.local_mail ? ", kept for " + app.config.own_origin + "/local/mail/"
                                            : std::string())
                  << "\n"
                  << "web root: " << (app.config.web_root.empty() ? "(none)" : app.config.web_root)
                  << std::endl;
        std::cout << "listening on " << app.config.own_origin << std::endl;
        server.run(app.config.threads);
    } catch (const std::exception& e) {
        std::cerr << "orvella-server: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
