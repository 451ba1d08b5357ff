// The text a live event travels in between instances. PostgreSQL's NOTIFY takes payloads shorter
// than 8000 bytes and a live message may be longer (a pomodoro record alone may take 16 KiB), so
// an event is cut into numbered parts, all sent in the same transaction, and put back together on
// arrival. Every part names the instance that sent it, so that an instance skips its own events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/live_hub.h"

namespace orvella {

// The longest payload a part may take: below NOTIFY's limit with room to spare.
constexpr std::size_t kRelayPartLimit = 7800;

// The parts of one event. `sequence` must differ between the events of one instance (NOTIFY
// drops a payload repeated within a transaction).
std::vector<std::string> encode_live_event(const LiveEvent& event, std::string_view instance,
                                           std::uint64_t sequence);

// Puts parts back together, whatever else arrives in between.
class LiveEventAssembler {
public:
    struct Received {
        std::string instance;
        LiveEvent event;
    };
    // The event once its last part came; nullopt for a part of an unfinished event or for a
    // payload that is not one of ours (logged by the caller, never fatal).
    std::optional<Received> add(std::string_view payload, bool* malformed = nullptr);
    // Forgets unfinished events (their other parts were lost with the connection).
    void clear() { m_pending.clear(); }
    std::size_t pending() const { return m_pending.size(); }

private:
    struct Pending {
        std::vector<std::string> parts;
        std::size_t received = 0;
    };
    std::map<std::pair<std::string, std::uint64_t>, Pending> m_pending;
};

}  // namespace orvella
