#include "domain/day_editing.h"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "util/error.h"

namespace orvella {

namespace {

// A running entry has no end, but the timeline needs a number to compare. `end_or_open` and
// `to_end` convert between the two, so this value must not reach an `EntrySpan`.
constexpr Millis kOpen = Timeline::kOpenEnd;

Millis end_or_open(const EntrySpan& e) { return e.end.value_or(kOpen); }

std::optional<Millis> to_end(Millis end) {
    return end == kOpen ? std::nullopt : std::optional<Millis>(end);
}

void sort_by_start(std::vector<EntrySpan>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const EntrySpan& a, const EntrySpan& b) { return a.start < b.start; });
}

const EntrySpan& find_entry(const std::vector<EntrySpan>& entries, std::int64_t id) {
    for (const auto& e : entries)
        if (e.id == id) return e;
    throw not_found_error("Time entry not found.");
}

// Paints in list order, so where two entries overlap, the one later in the list takes the shared
// time.
Timeline timeline_of(const std::vector<EntrySpan>& entries) {
    Timeline t;
    for (const auto& e : entries) t.paint(e.id, e.start, end_or_open(e));
    return t;
}

std::map<std::int64_t, std::int64_t> activities_of(const std::vector<EntrySpan>& entries) {
    std::map<std::int64_t, std::int64_t> m;
    for (const auto& e : entries) m[e.id] = e.activity_id;
    return m;
}

// The list of entries a timeline now holds. `activity_of(owner)` gives an owner's activity.
template <class ActivityOf>
std::vector<EntrySpan> entries_of(const Timeline& timeline, const ActivityOf& activity_of,
                                  std::int64_t& next_temp_id) {
    // The pieces come in time order, which is the answer's order. New ids are handed out owner by
    // owner (lowest first) and in time order within an owner, so visit them in that order.
    const auto& pieces = timeline.pieces();
    // An owner can hold several pieces once something was painted into its middle. Sorting the
    // pairs groups them by owner and keeps time order within each group, because the second member
    // is the index in time.
    std::vector<std::pair<std::int64_t, size_t>> by_owner;  // (owner, position in time)
    by_owner.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) by_owner.emplace_back(pieces[i].owner, i);
    std::sort(by_owner.begin(), by_owner.end());
    std::vector<EntrySpan> out(pieces.size());
    for (size_t first = 0; first < by_owner.size();) {
        std::int64_t owner = by_owner[first].first;
        size_t last = first;
        while (last < by_owner.size() && by_owner[last].first == owner) ++last;
        std::int64_t activity = activity_of(owner);
        // One piece per owner keeps the owner's id: the open one if there is one, else the
        // earliest. Say running entry 9 starts at 0 and -1 is painted over 40 to 70: the piece
        // from 70 on stays 9, and the head from 0 to 40 gets the next temporary id. That way the
        // running entry is still found under its id.
        size_t keeper = first;
        for (size_t i = first; i < last; ++i)
            if (pieces[by_owner[i].second].end == kOpen) keeper = i;
        for (size_t i = first; i < last; ++i) {
            const auto& p = pieces[by_owner[i].second];
            std::int64_t id = i == keeper ? owner : next_temp_id--;
            // Written to the piece's place in time, not in owner order, so the result needs no
            // further sort.
            out[by_owner[i].second] = EntrySpan{id, activity, p.start, to_end(p.end)};
        }
        first = last;
    }
    return out;
}

// The map must hold each owner on the timeline; `at` throws for one that is missing.
std::vector<EntrySpan> entries_of(const Timeline& timeline,
                                  const std::map<std::int64_t, std::int64_t>& activity_of,
                                  std::int64_t& next_temp_id) {
    return entries_of(
        timeline, [&](std::int64_t owner) { return activity_of.at(owner); }, next_temp_id);
}

EntryChanges diff_lists(const std::vector<EntrySpan>& before, const std::vector<EntrySpan>& after) {
    EntryChanges changes;
    // Entries before by id, each with whether the list after still holds it.
    std::unordered_map<std::int64_t, size_t> old;
    old.reserve(before.size());
    for (size_t i = 0; i < before.size(); ++i) old.emplace(before[i].id, i);
    std::vector<char> kept(before.size(), 0);
    for (const auto& e : after) {
        auto it = old.find(e.id);
        if (it != old.end()) kept[it->second] = 1;
        // An entry equal to its old self is left out, so the changes hold only what has to be
        // written. Upserts follow the order of `after`, which `adjust_boundary` relies on when it
        // picks a neighbour.
        if (it == old.end() || !(before[it->second] == e)) changes.upserts.push_back(e);
    }
    for (size_t i = 0; i < before.size(); ++i)
        if (!kept[i]) changes.removed.push_back(before[i].id);
    return changes;
}

const EntrySpan* find_in(const std::vector<EntrySpan>& entries, std::int64_t id) {
    for (const auto& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// Joins the entry with the touching entries of its activity on both sides. The survivor is a
// running neighbour when one is joined (so the current entry keeps its id), else `id`.
std::int64_t merge_touching(std::vector<EntrySpan>& entries, std::int64_t id) {
    // The list must hold `id`, and must be in start order, because touching entries are looked for
    // only directly before and after it.
    sort_by_start(entries);
    // Each pass joins at most one neighbour and then looks the entry up again, since an erase
    // invalidates the iterators. It ends when neither side touches with the same activity.
    for (;;) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const EntrySpan& e) { return e.id == id; });
        bool merged = false;
        if (it != entries.begin()) {
            auto prev = std::prev(it);
            // A previous entry without an end has no edge to touch, hence the test of `prev->end`
            // before it is read.
            if (prev->activity_id == it->activity_id && prev->end && *prev->end == it->start) {
                it->start = prev->start;
                entries.erase(prev);
                merged = true;
            }
        }
        if (!merged) {
            auto next = std::next(it);
            if (next != entries.end() && it->end && next->start == *it->end &&
                next->activity_id == it->activity_id) {
                bool running = !next->end;
                next->start = it->start;
                if (running && id < 0) {
                    // A new entry joining the running one: the running entry absorbs it.
                    std::int64_t survivor = next->id;
                    entries.erase(it);
                    // The next pass must search for the survivor, as the entry with the old id has
                    // just been erased.
                    id = survivor;
                } else {
                    it->end = next->end;
                    entries.erase(next);
                }
                merged = true;
            }
        }
        if (!merged) return id;
    }
}

std::vector<std::int64_t> removed_between(const std::vector<EntrySpan>& before,
                                          const std::vector<EntrySpan>& after) {
    std::vector<std::int64_t> gone;
    for (const auto& e : before)
        if (!find_in(after, e.id)) gone.push_back(e.id);
    return gone;
}

// An entry of no length (stopped in the millisecond it started) holds no time, so a timeline
// cannot hold it. It stays as it was, unless the edit took the time around its instant.
void keep_instants(const std::vector<EntrySpan>& before, std::vector<EntrySpan>& after,
                   Millis edited_from, Millis edited_to) {
    bool kept = false;
    for (const auto& e : before) {
        if (!e.end || *e.end != e.start || find_in(after, e.id)) continue;
        if (edited_from < e.start && e.start < edited_to) continue;
        after.push_back(e);
        kept = true;
    }
    if (kept) sort_by_start(after);
}

}  // namespace

// Gives the span from `start` to `end` to one owner, or to none with `kNobody`, and keeps the
// pieces sorted and free of overlap. Painting 8 over 40 to 60 on a piece of 7 from 0 to 100 leaves
// 7 from 0 to 40, 8 from 40 to 60 and 7 from 60 to 100.
void Timeline::paint(std::int64_t owner, Millis start, Millis end) {
    if (end <= start) return;
    // The first piece that reaches past `start`. A paint in time order usually reaches past
    // every piece, which the check on the last one finds without a search.
    auto by_end = [](const Piece& p, Millis t) { return p.end <= t; };
    // The binary search by end works because pieces that are sorted and do not overlap have
    // ascending ends too.
    auto it = m_pieces.end();
    if (!m_pieces.empty() && m_pieces.back().end > start)
        it = std::lower_bound(m_pieces.begin(), m_pieces.end(), start, by_end);
    std::optional<Piece> rest;  // what reaches past `end` of a piece that is cut
    if (it != m_pieces.end() && it->start < start) {
        // The piece holds `start`: keep its head, and its tail when it also reaches past `end`.
        if (it->end > end) rest = Piece{it->owner, end, it->end};
        it->end = start;
        ++it;
    }
    // From `it` up to `last` are the pieces that lie wholly inside the paint. One that sticks out
    // is trimmed at its start and stays outside that range, so it is not overwritten below.
    auto last = it;
    while (last != m_pieces.end() && last->start < end) {
        if (last->end > end) {
            last->start = end;  // sticks out past the paint: keep its tail
            break;
        }
        ++last;
    }
    // Reuse the covered places before inserting any.
    Piece put[2];
    // Between zero and two pieces go in: none when erasing without a tail to keep, two when the
    // paint falls inside a single piece.
    size_t count = 0;
    if (owner != kNobody) put[count++] = Piece{owner, start, end};
    if (rest) put[count++] = *rest;
    size_t pos = size_t(it - m_pieces.begin());
    size_t covered = size_t(last - it);
    // With three covered pieces and one to put, one place is overwritten and two are erased; with
    // none covered and two to put, both are inserted.
    size_t common = std::min(covered, count);
    for (size_t i = 0; i < common; ++i) m_pieces[pos + i] = put[i];
    if (covered > common)
        m_pieces.erase(m_pieces.begin() + long(pos + common),
                       m_pieces.begin() + long(pos + covered));
    else if (count > common)
        m_pieces.insert(m_pieces.begin() + long(pos + common), put + common, put + count);
}

EntryChanges diff_timeline(const std::vector<EntrySpan>& before, const Timeline& timeline,
                           const std::vector<std::pair<std::int64_t, std::int64_t>>& activity_of,
                           std::int64_t& next_temp_id) {
    auto activity = [&](std::int64_t owner) {
        // `activity_of` must be sorted by owner. The smallest possible activity in the search key
        // makes the search land on the owner's first pair, whatever its activity is.
        auto it = std::lower_bound(activity_of.begin(), activity_of.end(),
                                   std::make_pair(owner, std::numeric_limits<std::int64_t>::min()));
        if (it == activity_of.end() || it->first != owner)
            throw std::out_of_range("a piece's owner has no activity");
        return it->second;
    };
    return diff_lists(before, entries_of(timeline, activity, next_temp_id));
}

std::vector<EntrySpan> apply_changes(std::vector<EntrySpan> entries, const EntryChanges& changes) {
    // Removals come before upserts, so an id named in both ends up in the list with its new
    // values.
    std::set<std::int64_t> gone(changes.removed.begin(), changes.removed.end());
    std::erase_if(entries, [&](const EntrySpan& e) { return gone.count(e.id) > 0; });
    for (const auto& u : changes.upserts) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const EntrySpan& e) { return e.id == u.id; });
        if (it == entries.end())
            entries.push_back(u);
        else
            *it = u;
    }
    sort_by_start(entries);
    return entries;
}

AdjustOutcome adjust_boundary(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                              Boundary boundary, Millis new_time, Millis now) {
    const EntrySpan target = find_entry(entries, entry_id);
    Timeline t = timeline_of(entries);
    auto activity_of = activities_of(entries);
    // The boundary never passes the present moment.
    Millis c = std::min(new_time, now);
    std::optional<EntrySpan> shared;
    if (boundary == Boundary::End) {
        if (!target.end) throw invalid("The end of a running entry cannot be moved.");
        if (c <= target.start) throw invalid("End must be after start.");
        for (const auto& e : entries)
            if (e.id != entry_id && e.start == *target.end) shared = e;
        if (c < *target.end) {
            t.erase(c, *target.end);
            // A boundary shared with the next entry moves both sides together.
            if (shared) t.paint(shared->id, c, end_or_open(*shared));
        }
        t.paint(entry_id, target.start, c);
    } else {
        Millis limit = target.end.value_or(now);
        if (c >= limit && !(c == limit && !target.end)) throw invalid("Start must be before end.");
        for (const auto& e : entries)
            if (e.id != entry_id && e.end && *e.end == target.start) shared = e;
        if (c > target.start) {
            t.erase(target.start, c);
            if (shared) t.paint(shared->id, shared->start, c);
        }
        t.paint(entry_id, c, end_or_open(target));
    }
    std::int64_t temp = -1;
    std::vector<EntrySpan> after = entries_of(t, activity_of, temp);
    Millis edge = boundary == Boundary::End ? *target.end : target.start;
    keep_instants(entries, after, std::min(c, edge), std::max(c, edge));
    AdjustOutcome out;
    out.changes = diff_lists(entries, after);
    out.entry = *find_in(after, entry_id);
    out.removed_ids = removed_between(entries, after);
    // The neighbour reported is the one on the moved side whose edge changed.
    if (shared) {
        if (const auto* s = find_in(after, shared->id)) out.adjacent = *s;
    }
    if (!out.adjacent) {
        for (const auto& u : out.changes.upserts) {
            if (u.id == entry_id) continue;
            if (u.id > 0) {
                out.adjacent = u;
                break;
            }
        }
    }
    return out;
}

ReplaceOutcome replace_activity(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                                std::int64_t new_activity_id) {
    // Called only for its throw when the id is unknown; the result is not needed.
    find_entry(entries, entry_id);
    std::vector<EntrySpan> after = entries;
    for (auto& e : after)
        if (e.id == entry_id) e.activity_id = new_activity_id;
    // If 5, 6 and 7 touch and 5 and 7 already have the new activity, changing 6 leaves a single
    // entry 6 from the start of 5 to the end of 7, with 5 and 7 reported as merged.
    std::int64_t survivor = merge_touching(after, entry_id);
    ReplaceOutcome out;
    out.changes = diff_lists(entries, after);
    out.entry = *find_in(after, survivor);
    out.merged_entry_ids = removed_between(entries, after);
    return out;
}

SplitOutcome split_entry(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                         Millis split_time, std::int64_t new_activity_id, Millis now) {
    const EntrySpan target = find_entry(entries, entry_id);
    Millis end = target.end.value_or(now);
    // Both limits are excluded, so neither half can be empty. A running entry can be split only
    // before `now`.
    if (split_time <= target.start || split_time >= end)
        throw invalid("Split time must be inside the entry.");
    SplitOutcome out;
    out.first = target;
    out.first.end = split_time;
    // The second half takes over the target's end, so splitting a running entry leaves this new
    // one running and the first half finished.
    out.second = EntrySpan{-1, new_activity_id, split_time, target.end};
    out.changes.upserts = {out.first, out.second};
    return out;
}

CreateOutcome create_entry(const std::vector<EntrySpan>& entries, std::int64_t activity_id,
                           Millis start, Millis end, Millis now) {
    if (end <= start) throw invalid("End must be after start");
    if (end > now) throw invalid("End time cannot be in the future");
    // The new entry wins over whatever it covers.
    Timeline t = timeline_of(entries);
    auto activity_of = activities_of(entries);
    constexpr std::int64_t kNew = -1;
    activity_of[kNew] = activity_id;
    t.paint(kNew, start, end);
    std::int64_t temp = -2;
    std::vector<EntrySpan> after = entries_of(t, activity_of, temp);
    keep_instants(entries, after, start, end);
    std::int64_t survivor = merge_touching(after, kNew);
    CreateOutcome out;
    out.changes = diff_lists(entries, after);
    out.entry = *find_in(after, survivor);
    out.merged_entry_ids = removed_between(entries, after);
    return out;
}

}  // namespace orvella
