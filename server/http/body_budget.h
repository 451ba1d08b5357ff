// The one budget that bodies above the ordinary limit share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orvella {

// Bodies above the ordinary limit share one budget, so a burst of large uploads cannot make the
// service hold more than that at once. Lock-free, so that a session's destructor can give its
// share back without anything that might throw.
class BodyBudget {
public:
    explicit BodyBudget(std::size_t total) : m_total(total) {}
    bool take(std::size_t bytes) noexcept;
    // Answers how many bodies have been given back so far, this one included.
    std::uint64_t give(std::size_t bytes) noexcept;
    std::uint64_t given() const noexcept { return m_given.load(); }

private:
    const std::size_t m_total;
    std::atomic<std::size_t> m_used{0};
    std::atomic<std::uint64_t> m_given{0};
};

}  // namespace orvella
