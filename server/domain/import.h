// Bringing time in: Orvella's own JSON export, Timewarrior's `timew export`, and the CSV files of
// Toggl Track and Clockify. A file is read into plain records first (no store needed, so it runs
// off the store lock), then planned against the account (which activities it maps to, which
// entries are already there or would overlap), then applied in one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/goals.h"
#include "util/time.h"

namespace orvella {

class Db;

enum class ImportFormat { Orvella, Timewarrior, TogglCsv, ClockifyCsv };

std::optional<ImportFormat> parse_import_format(std::string_view text);

// Longest line a file may have; a longer one is refused before anything is read.
constexpr std::size_t kImportLineLimit = 64 * 1024;
// Most entries one file may hold.
constexpr std::size_t kImportEntryLimit = 500000;

struct ImportedArea {
    std::int64_t ref = 0;  // the id in the file
    std::string name;
    std::optional<std::string> color;
};

struct ImportedActivity {
    std::string key;                    // unique in the file: the id there, or the path
    std::vector<std::string> path;      // names from the top of the tree
    std::optional<std::size_t> parent;  // index into the activities
    std::optional<std::string> icon;
    std::optional<std::string> icon_color;
    bool trackable = true;
    bool deleted = false;
    std::vector<std::pair<std::int64_t, std::int64_t>> shares;  // area ref, percentage
    std::optional<ActivityGoal> goal;
    std::optional<std::pair<std::int64_t, std::int64_t>> tile;  // col, row
};

struct ImportedEntry {
    int line = 0;
    std::size_t activity = 0;  // index into the activities
    Millis start = 0;
    std::optional<Millis> end;  // nullopt: still running
};

struct ParsedImport {
    ImportFormat format = ImportFormat::Orvella;
    std::vector<ImportedArea> areas;
    std::vector<ImportedActivity> activities;
    std::vector<ImportedEntry> entries;
};

// Reads a file. A file that is not in the format, or a bad row, raises a 400
// {"detail": "Line N: reason", "line": N}; `now` refuses times in the future.
ParsedImport parse_import(ImportFormat format, std::string_view content, Millis now,
                          std::string_view zone);

// The user's choice for an activity of the file: its key and the existing activity to use.
using ImportMapping = std::vector<std::pair<std::string, std::int64_t>>;

struct ImportPlan {
    struct ActivityPlan {
        std::string key;
        std::string path;  // "Work / Coding"
        bool trackable = true;
        std::optional<std::int64_t> existing_id;  // mapped; nullopt: will be created
        std::string existing_path;
        std::int64_t entry_count = 0;
    };
    struct Overlap {
        int line = 0;
        Millis start = 0;
        std::optional<Millis> end;
        std::string activity;
        std::optional<std::int64_t> existing_entry_id;  // or the file's own earlier line
        int other_line = 0;
    };
    std::vector<ActivityPlan> activities;
    std::vector<std::string> areas_created;
    std::int64_t entries_in_file = 0;
    std::int64_t entries_to_add = 0;
    std::int64_t duplicates = 0;     // already there: skipped
    std::int64_t overlap_count = 0;  // overlap what is there: skipped, the existing time kept
    std::vector<Overlap> overlaps;   // the first kListedOverlaps of them
    std::optional<Millis> first_start;
    std::optional<Millis> last_end;
    static constexpr std::size_t kListedOverlaps = 200;
};

ImportPlan plan_import(Db& db, std::int64_t user_id, const ParsedImport& file,
                       const ImportMapping& mapping, Millis now);

struct ImportResult {
    ImportPlan plan;
    std::int64_t entries_added = 0;
    std::int64_t activities_created = 0;
    bool running_started = false;
};

// Plans again and applies the plan in one transaction (a savepoint inside the group commit).
ImportResult apply_import(Db& db, std::int64_t user_id, const ParsedImport& file,
                          const ImportMapping& mapping, Millis now);

}  // namespace orvella
