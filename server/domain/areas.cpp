#include "domain/areas.h"

#include <boost/json.hpp>

#include "domain/ordering.h"
#include "store/db.h"
#include "util/error.h"
#include "util/json_util.h"
#include "util/utf8.h"

namespace orvella {

namespace {

constexpr std::size_t kNameLimit = 100;

json::object area_json(const Row& s) {
    return json::object{{"id", s.int64(0)},
                        {"name", s.text(1)},
                        {"color", s.is_null(2) ? json::value(nullptr) : json::value(s.text(2))},
                        {"order", s.int64(3)}};
}

std::vector<Positioned> siblings(Db& db, std::int64_t user_id, std::int64_t except) {
    return db.query_all(
        "SELECT id, position FROM areas WHERE user_id=? AND id<>? ORDER BY position, id",
        [](const Row& r) {
            return Positioned{r.int64(0), r.int64(1)};
        },
        user_id, except);
}

bool owns(Db& db, std::int64_t user_id, std::int64_t area_id) {
    return db.exists("SELECT 1 FROM areas WHERE id=? AND user_id=?", area_id, user_id);
}

json::object load(Db& db, std::int64_t area_id) {
    return db
        .query_one("SELECT id, name, color, position FROM areas WHERE id=?", area_json, area_id)
        .value();
}

std::string checked_name(const json::value& v, FieldErrors& errors) {
    if (!v.is_string()) {
        errors.add("name", v.is_null() ? "This field may not be null." : "Must be a string.");
        return {};
    }
    std::string name(v.as_string());
    auto b = name.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        errors.add("name", "This field may not be blank.");
        return {};
    }
    name = name.substr(b, name.find_last_not_of(" \t\r\n") - b + 1);
    if (utf8_length(name) > kNameLimit)
        errors.add("name", "Ensure this field has no more than 100 characters.");
    return name;
}

std::optional<std::string> checked_color(const json::value& v, FieldErrors& errors) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string() || !is_hex_color(std::string(v.as_string()))) {
        errors.add("color", "Enter a colour as # and six hexadecimal digits.");
        return std::nullopt;
    }
    return std::string(v.as_string());
}

}  // namespace

bool is_hex_color(const std::string& t) {
    if (t.size() != 7 || t[0] != '#') return false;
    for (std::size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

json::array list_areas(Db& db, std::int64_t user_id) {
    json::array out;
    for (auto& area : db.query_all(
             "SELECT id, name, color, position FROM areas WHERE user_id=? ORDER BY position, id",
             area_json, user_id))
        out.push_back(std::move(area));
    return out;
}

json::object create_area(Db& db, std::int64_t user_id, const json::object& body, Millis now) {
    FieldErrors errors;
    std::string name;
    if (auto* v = body.if_contains("name"))
        name = checked_name(*v, errors);
    else
        errors.add("name", "This field is required.");
    std::optional<std::string> color;
    if (auto* v = body.if_contains("color")) color = checked_color(*v, errors);
    errors.raise_if_any();
    Transaction tx(db);
    db.exec(
        "INSERT INTO areas(user_id, name, color, position, created_at, updated_at) VALUES (?, ?, "
        "?, ?, ?, ?)",
        user_id, name, color, append_position(siblings(db, user_id, 0)), now, now);
    auto id = db.last_insert_id();
    tx.commit();
    return load(db, id);
}

json::object update_area(Db& db, std::int64_t user_id, std::int64_t area_id,
                         const json::object& body, Millis now) {
    if (!owns(db, user_id, area_id)) throw not_found_error();
    FieldErrors errors;
    std::optional<std::string> name;
    std::optional<std::optional<std::string>> color;
    if (auto* v = body.if_contains("name")) name = checked_name(*v, errors);
    if (auto* v = body.if_contains("color")) color = checked_color(*v, errors);
    errors.raise_if_any();
    Transaction tx(db);
    if (name) db.exec("UPDATE areas SET name=?, updated_at=? WHERE id=?", *name, now, area_id);
    if (color) db.exec("UPDATE areas SET color=?, updated_at=? WHERE id=?", *color, now, area_id);
    tx.commit();
    return load(db, area_id);
}

void delete_area(Db& db, std::int64_t user_id, std::int64_t area_id) {
    if (!owns(db, user_id, area_id)) throw not_found_error();
    auto in_use =
        db.query_value<std::int64_t>(
              "SELECT COUNT(*) FROM activity_areas aa JOIN activities a ON a.id = aa.activity_id "
              "WHERE aa.area_id=? AND a.deleted_at IS NULL",
              area_id)
            .value_or(0);
    if (in_use > 0)
        throw invalid("This area is in use by " + std::to_string(in_use) +
                      (in_use == 1 ? " activity" : " activities") + ". Remove it from " +
                      (in_use == 1 ? "that activity" : "those activities") + " first.");
    Transaction tx(db);
    // Removed activities that kept their history lose their share of this area.
    db.exec("DELETE FROM activity_areas WHERE area_id=?", area_id);
    db.exec("DELETE FROM areas WHERE id=?", area_id);
    tx.commit();
}

json::object reorder_area(Db& db, std::int64_t user_id, const json::object& body, Millis now) {
    auto area_id = req_int(body, "area_id");
    auto new_order = req_int(body, "new_order");
    if (new_order < 0) throw field_error("new_order", "Must be 0 or more.");
    if (!owns(db, user_id, area_id)) throw not_found_error("Area not found.");
    Transaction tx(db);
    auto placement = place_at(siblings(db, user_id, area_id), area_id, new_order);
    for (auto& c : placement.changes)
        db.exec("UPDATE areas SET position=?, updated_at=? WHERE id=?", c.position, now, c.id);
    tx.commit();
    return json::object{{"areas", list_areas(db, user_id)}, {"rebalanced", placement.rebalanced}};
}

}  // namespace orvella
