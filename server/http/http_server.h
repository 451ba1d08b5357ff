// The HTTP listener: accepts connections on a pool of event loops and hands each to an
// HttpSession, until stopped or signalled.
#pragma once

#include <memory>

#include "app/app.h"
#include "http/router.h"

namespace orvella {

class HttpServer {
public:
    HttpServer(App& app, const Router& router);
    ~HttpServer();
    // Binds and listens; answers the bound port. Throws with a readable message on failure.
    int listen();
    // Runs the network loop on the given number of threads until stop() or a signal.
    void run(int threads);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace orvella
