/*
 * Counts reserved bytes with compare-and-swap loops, so sessions on different threads share one
 * total without a lock.
 */
#include "http/body_budget.h"

#include <algorithm>

namespace orvella {

bool BodyBudget::take(std::size_t bytes) noexcept {
    std::size_t used = m_used.load();
    do {
        // Subtracting avoids the overflow that used + bytes could have.
        if (bytes > m_total - used) return false;
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    return true;
}

std::uint64_t BodyBudget::give(std::size_t bytes) noexcept {
    std::size_t used = m_used.load();
    while (!m_used.compare_exchange_weak(used, used - std::min(bytes, used))) {
    }
    return ++m_given;
}

}  // namespace orvella
