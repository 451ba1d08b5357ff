// Life areas: the user's ordered list of domains that activities are shared out over. The rules
// are in areas.cpp; every statement they run (the list's read among them) is in areas_store.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/catalogue_input.h"
#include "util/time.h"

namespace orvella {

class Db;

struct Area {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> color;  // "#rrggbb"
    std::int64_t order = 0;
};

// The fields a body sets, already in form (name trimmed and within its limit, colour checked).
struct AreaInput {
    std::optional<std::string> name;
    std::optional<std::optional<std::string>> color;  // absent / cleared / set
    BodyProblems problems;
};

struct AreaMove {
    std::int64_t area_id = 0;
    std::int64_t new_order = 0;
};

struct AreaReorderResult {
    std::vector<Area> areas;
    bool rebalanced = false;
};

std::vector<Area> list_areas(Db& db, std::int64_t user_id);
Area create_area(Db& db, std::int64_t user_id, const AreaInput& input, Millis now);
Area update_area(Db& db, std::int64_t user_id, std::int64_t area_id, const AreaInput& input,
                 Millis now);
// Refuses (400 with a message) while a live activity is assigned to the area. The deletion is one
// group of the user's edit log; answers its summary ("Work deleted").
std::string delete_area(Db& db, std::int64_t user_id, std::int64_t area_id, Millis now);
AreaReorderResult reorder_area(Db& db, std::int64_t user_id, const AreaMove& move, Millis now);

// Shared field rules.
bool is_hex_color(const std::string& text);

}  // namespace orvella
