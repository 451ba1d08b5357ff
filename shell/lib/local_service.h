// Starts the account and sync service for this user on this machine when the app opens, and
// stops it when the app ends; finds one that already answers instead of starting a second.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <thread>

namespace orvella {

// What is found at the local service's address before anything is started.
enum class PortState {
    Free,          // nothing listens: start the service
    OwnService,    // an Orvella service of this user answers: use it
    OtherUser,     // an Orvella service of another user of this machine
    OtherProgram,  // something that is not an Orvella service
};

// Reads an HTTP answer to GET /api/desktop-version/ and tells whether an Orvella service gave it.
bool is_orvella_answer(const std::string& response);

// The owner of the socket that listens on 127.0.0.1 (or any address) at `port`, from
// /proc/net/tcp-style text; -1 when no such line.
long listener_uid(const std::string& proc_net_tcp, int port);

class LocalService {
public:
    static constexpr int kPort = 8000;

    // `problem` is called on the main loop with a message for the user when the service cannot run.
    explicit LocalService(std::function<void(std::string)> problem);
    ~LocalService();  // stops the service this process started

    // Looks at the port and starts the service beside this executable when it is free.
    void start();

private:
    void run();
    void report(std::string message);

    std::function<void(std::string)> m_problem;
    std::thread m_thread;
    pid_t m_pid = -1;
    int m_stop_pipe[2] = {-1, -1};
};

}  // namespace orvella
