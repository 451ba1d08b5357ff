// A live socket that records what reaches it, for tests of what the hub sends and when.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/live_hub.h"

namespace orvella::test {

class RecordingSocket : public LiveSocket {
public:
    void send_text(std::shared_ptr<const std::string> text) override {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(*text);
        m_changed.notify_all();
    }
    void close_socket() override { ++closes; }
    std::int64_t session_id() const override { return 1; }
    std::atomic<int> closes{0};
    std::vector<std::string> frames() {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    // The frames once there are `count` of them (or what came when the guard ran out).
    std::vector<std::string> wait_for(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(30),
                           [&] { return m_frames.size() >= count; });
        return m_frames;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_frames;
};

}  // namespace orvella::test
