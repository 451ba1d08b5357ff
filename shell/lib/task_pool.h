// The shell's background runtime: a few threads for commands that may block (the system opener),
// so a burst of calls waits in a queue instead of starting a thread each.
#pragma once

#include <glib.h>

#include <functional>

namespace orvella {

class TaskPool {
public:
    // Threads start when work comes and end after a while without any, so an idle shell has none.
    explicit TaskPool(unsigned max_threads = 4);
    // Jobs not started yet are dropped; those running finish on their own, without being waited
    // for, so a slow opener never holds up the end of the program.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Runs `job` on one of the pool's threads; a job that throws only logs a warning.
    void run(std::function<void()> job);

private:
    GThreadPool* m_pool;
};

}  // namespace orvella
