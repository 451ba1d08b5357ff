// Edits of a user's day (move a boundary, replace an activity, split, add an entry) as
// operations over the user's entries that return what to store and broadcast.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "util/time.h"

namespace orvella {

// One tracked span. A running entry has no end. Entries the operations create carry negative
// ids until the store gives them real ones.
struct EntrySpan {
    std::int64_t id = 0;
    std::int64_t activity_id = 0;
    Millis start = 0;
    std::optional<Millis> end;
    bool operator==(const EntrySpan&) const = default;
};

// What an edit changes: entries to insert (negative id) or update, and ids to delete.
struct EntryChanges {
    std::vector<EntrySpan> upserts;
    std::vector<std::int64_t> removed;
    bool empty() const { return upserts.empty() && removed.empty(); }
};

// Time painted by owners; a later paint wins over what it covers. Running spans reach kOpenEnd.
class Timeline {
public:
    static constexpr Millis kOpenEnd = std::numeric_limits<Millis>::max();
    static constexpr std::int64_t kNobody = 0;

    void paint(std::int64_t owner, Millis start, Millis end);
    void erase(Millis start, Millis end) { paint(kNobody, start, end); }

    struct Piece {
        std::int64_t owner;
        Millis start;
        Millis end;
    };
    // Owned pieces in time order.
    const std::vector<Piece>& pieces() const { return m_pieces; }

private:
    // In time order and never overlapping, so ends are in order too. Painting in time order (as
    // the offline sync does with thousands of spans) only touches the last few pieces.
    std::vector<Piece> m_pieces;
};

// Turns a painted timeline back into entries: an existing entry cut in several pieces keeps its
// id on the running piece (so the current entry stays the same) or else on the first piece.
// `activity_of` gives each owner's activity as (owner, activity) pairs sorted by owner;
// `next_temp_id` hands out negative ids.
EntryChanges diff_timeline(const std::vector<EntrySpan>& before, const Timeline& timeline,
                           const std::vector<std::pair<std::int64_t, std::int64_t>>& activity_of,
                           std::int64_t& next_temp_id);

// Applies changes to a list (used to read the outcome and by tests).
std::vector<EntrySpan> apply_changes(std::vector<EntrySpan> entries, const EntryChanges& changes);

enum class Boundary { Start, End };

struct AdjustOutcome {
    EntryChanges changes;
    EntrySpan entry;
    std::optional<EntrySpan> adjacent;  // the neighbour whose edge moved or was trimmed
    std::vector<std::int64_t> removed_ids;
};
// `entries` must hold every entry of the user that overlaps or touches the span between the old
// and the new boundary. Raises a ServiceError for an unknown entry or an impossible boundary.
AdjustOutcome adjust_boundary(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                              Boundary boundary, Millis new_time, Millis now);

struct ReplaceOutcome {
    EntryChanges changes;
    EntrySpan entry;
    std::vector<std::int64_t> merged_entry_ids;
};
// `entries` must hold the entry and its touching neighbours.
ReplaceOutcome replace_activity(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                                std::int64_t new_activity_id);

struct SplitOutcome {
    EntryChanges changes;
    EntrySpan first;
    EntrySpan second;  // negative id until stored
};
SplitOutcome split_entry(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                         Millis split_time, std::int64_t new_activity_id, Millis now);

struct CreateOutcome {
    EntryChanges changes;
    EntrySpan entry;
    std::vector<std::int64_t> merged_entry_ids;  // every id that no longer exists
};
// `entries` must hold every entry that overlaps or touches [start, end].
CreateOutcome create_entry(const std::vector<EntrySpan>& entries, std::int64_t activity_id,
                           Millis start, Millis end, Millis now);

}  // namespace orvella
