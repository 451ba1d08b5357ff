/*
 * Checks TaskPool with real threads: jobs run away from the caller, a throwing job does no harm to
 * later ones, and the thread limit holds.
 */
#include "task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvella {
namespace {

TEST(TaskPool, RunsEveryJobOffTheCallersThreadAndSurvivesOneThatThrows) {
    TaskPool pool(2);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::promise<std::thread::id>> ran(6);
    // Queued first, so the six jobs after it show that the pool still works.
    pool.run([] { throw std::runtime_error("a failing command"); });
    for (auto& done : ran) pool.run([&done] { done.set_value(std::this_thread::get_id()); });
    for (auto& done : ran) EXPECT_NE(done.get_future().get(), caller);
}

TEST(TaskPool, AtMostTheGivenNumberOfJobsRunAtOnce) {
    TaskPool pool(2);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<int> running{0}, most{0};
    std::vector<std::promise<void>> done(5);
    for (auto& finished : done)
        pool.run([&, open] {
            const int now = ++running;
            // Raises the recorded peak to this job's count; a failed exchange reloads seen, and
            // the loop ends once the peak is at least now.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            open.wait();
            --running;
            finished.set_value();
        });
    // Two jobs hold both threads at the gate; the other three can only queue behind them.
    while (running < 2) std::this_thread::yield();
    gate.set_value();
    for (auto& finished : done) finished.get_future().get();
    // Equality also proves that two jobs really overlapped.
    EXPECT_EQ(most, 2);
}

}  // namespace
}  // namespace orvella
