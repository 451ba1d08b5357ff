#include "task_pool.h"

#include <exception>
#include <memory>

namespace orvella {

namespace {

using Job = std::function<void()>;

void run_job(gpointer data, gpointer) {
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    // An exception leaving a GLib thread would end the whole program.
    try {
        (*job)();
    } catch (const std::exception& e) {
        g_warning("A background task failed: %s", e.what());
    } catch (...) {
        g_warning("A background task failed");
    }
}

}  // namespace

TaskPool::TaskPool(unsigned max_threads) {
    // Not exclusive: the threads come and go with the work and are shared with GLib's own pools.
    m_pool = g_thread_pool_new_full(
        run_job, nullptr, [](gpointer data) { delete static_cast<Job*>(data); },
        static_cast<gint>(max_threads), FALSE, nullptr);
}

TaskPool::~TaskPool() { g_thread_pool_free(m_pool, TRUE, FALSE); }

void TaskPool::run(std::function<void()> job) {
    GError* error = nullptr;
    // On failure GLib keeps the job queued for the next thread that can start.
    if (!g_thread_pool_push(m_pool, new Job(std::move(job)), &error)) {
        g_warning("No thread yet for a background task: %s", error ? error->message : "unknown");
        if (error) g_error_free(error);
    }
}

}  // namespace orvella
