/*
 * Pins the exact text the catalogue's JSON writers produce and the exact messages its body parsers
 * give, so a change in field order, null handling or wording fails here. Writer tests build domain
 * values in memory and compare whole strings. Parser tests feed JSON text through tables of cases.
 * Parsers that collect problems are read through one helper that raises them and returns the error
 * body as text, while the move parsers are expected to throw by themselves. No store is involved.
 */
#include "http/catalogue_json.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "util/error.h"
#include "util/time.h"

namespace orvella {
namespace {

namespace json = boost::json;

TEST(CatalogueJson, StringsAreEscapedExactlyAsTheJsonLibraryDoes) {
    std::string every_ascii;
    // Covers the control characters, the quote and the backslash, NUL included, since the loop
    // starts at 0.
    for (int c = 0; c < 128; ++c) every_ascii += char(c);
    // The explicit length 11 takes in the literal's closing NUL after its ten characters, so a
    // string ending in NUL is covered too. The multi-byte text checks that UTF-8 comes out just as
    // the library writes it.
    for (std::string text : {std::string(), every_ascii, std::string("Lesen \"Bücher\" \\ 😀 / €"),
                             std::string("tab\tend\n\x1f\x7f", 11)}) {
        std::string out;
        append_json_string(out, text);
        EXPECT_EQ(out, json::serialize(json::string(text)));
    }
}

// Has every nullable field filled in, the counterpart of the mostly default folder below.
// `trackable` is left at its default, which the expected text shows as true.
Activity full_activity() {
    Activity a;
    a.id = 7;
    a.name = "Deep \"work\"";
    a.icon = "icon:book";
    a.icon_color = "#3b82f6";
    a.parent_id = 2;
    a.order = 2048;
    a.assignments = {{1, 40}, {3, 60}};
    // Wednesday stands before Monday on purpose: the expected text has the same order, so a writer
    // that sorted the days would fail.
    a.goal = ActivityGoal{"minimum", "weekly", 50,
                          GoalSchedule{"weekly", {{"wednesday", 30}, {"monday", 20}}}};
    a.created_at = 1718013600000;  // 2024-06-10T10:00:00Z
    a.updated_at = 1718013600250;
    // 3723999 ms less 3600000 (1 h) and 120000 (2 min) leaves 3999 ms, written as 3 seconds: the
    // rest is cut off, not rounded up.
    a.tracked_today = 3723999;  // 1 h 2 min 3.999 s
    return a;
}

TEST(CatalogueJson, RecordsHaveTheClientsFieldsOrderAndNulls) {
    EXPECT_EQ(
        activity_json(full_activity()),
        R"({"id":7,"name":"Deep \"work\"","icon":"icon:book","icon_color":"#3b82f6",)"
        R"("parent_id":2,"order":2048,"trackable":true,"assignments":[{"area_id":1,"percentage":40},)"
        R"({"area_id":3,"percentage":60}],"goal":{"goalType":"minimum","periodType":"weekly",)"
        R"("targetMinutes":50,"customSchedule":{"type":"weekly","schedule":{"wednesday":30,"monday":20}}},)"
        R"("created_at":"2024-06-10T10:00:00.000Z","updated_at":"2024-06-10T10:00:00.250Z",)"
        R"("todayTrackedTime":{"hours":1,"minutes":2,"seconds":3}})");

    // Unset optionals must appear as null and unset times as the epoch, so the client finds every
    // key in each record.
    Activity folder;
    folder.id = 2;
    folder.name = "Work";
    folder.trackable = false;
    folder.goal = ActivityGoal{"exact", "daily", 90, std::nullopt};
    std::string out;
    append_activity(out, folder, "dailyGoalMinutes", 90);
    EXPECT_EQ(
        out,
        R"({"id":2,"name":"Work","icon":null,"icon_color":null,"parent_id":null,"order":0,)"
        R"("trackable":false,"assignments":[],"goal":{"goalType":"exact","periodType":"daily",)"
        R"("targetMinutes":90,"customSchedule":null},"created_at":"1970-01-01T00:00:00.000Z",)"
        R"("updated_at":"1970-01-01T00:00:00.000Z","todayTrackedTime":{"hours":0,"minutes":0,)"
        R"("seconds":0},"dailyGoalMinutes":90})");

    EXPECT_EQ(activity_reorder_json(ReorderResult{{}, true}),
              R"({"activities":[],"rebalanced":true})");
    EXPECT_EQ(area_reorder_json(AreaReorderResult{
                  {Area{1, "Home", std::nullopt, 1024}, Area{4, "Job", "#aabbcc", 2048}}, false}),
              R"({"areas":[{"id":1,"name":"Home","color":null,"order":1024},)"
              R"({"id":4,"name":"Job","color":"#aabbcc","order":2048}],"rebalanced":false})");
    EXPECT_EQ(tile_positions_json({{5, 0, 3}, {6, 11, 3}}),
              R"([{"activityId":5,"col":0,"row":3},{"activityId":6,"col":11,"row":3}])");
    // Every list is valid JSON of the same records.
    auto list = json::parse(activities_json({full_activity(), folder}));
    EXPECT_EQ(list.as_array().size(), 2u);
    // Compares parsed values, where key order does not count; the order is pinned by the string
    // comparisons above.
    EXPECT_EQ(list.as_array()[0], json::parse(activity_json(full_activity())));
}

// The field messages a body earns before any store check, as one JSON text.
std::string problems_of(const BodyProblems& problems) {
    // Parsing only collects problems, and raising them is what yields the body to compare. An
    // empty result means nothing was raised, which is how the tables below mark a valid body.
    try {
        problems.raise_if_any();
    } catch (const ServiceError& e) {
        return json::serialize(e.body());
    }
    return "";
}

TEST(CatalogueJson, BodiesKeepEachFieldsMessagesInOrder) {
    struct Case {
        const char* body;
        const char* problems;
    };
    // Messages follow the parser's own field order, not the body's: the last row sends goal first
    // but gets it reported last. One field can earn several messages, as "#12345678" is both
    // longer than 7 characters and not six digits. A missing name is no form problem here, though
    // a name of the wrong type is.
    const Case activity_cases[] = {
        {R"({"name":"  Run  ","icon":"  ","icon_color":null,"parent_id":null,"goal":null})", ""},
        {R"({"name":42})", R"({"name":["This field is required."]})"},
        {R"({"name":" \t"})", R"({"name":["This field may not be blank."]})"},
        {R"({"icon_color":"#12345678"})",
         R"({"icon_color":["Ensure this field has no more than 7 characters.","Enter a colour as # and six hexadecimal digits."]})"},
        {R"({"goal":3,"trackable":"yes","parent_id":1.5,"icon":5,"assignments":{}})",
         R"({"icon":["Must be a string or null."],"parent_id":["A valid integer is required."],"trackable":["Must be a boolean."],"assignments":["Must be a list of {area_id, percentage}."],"goal":["Goal must be an object or null."]})"},
    };
    for (auto& c : activity_cases)
        EXPECT_EQ(problems_of(parse_activity_input(json::parse(c.body).as_object()).problems),
                  c.problems)
            << c.body;
    // Reuses the first row by index, so that row must stay first.
    auto run = parse_activity_input(json::parse(activity_cases[0].body).as_object());
    EXPECT_EQ(run.name, "Run");
    // Two levels of optional: the outer one says the field was sent, the inner one holds its
    // value. A null, or an icon of blanks only, gives a set outer and an empty inner, which
    // differs from a field left out.
    ASSERT_TRUE(run.icon && run.icon_color && run.parent_id && run.goal);
    EXPECT_FALSE(*run.icon || *run.icon_color || *run.parent_id || *run.goal);

    const Case area_cases[] = {
        {R"({"name":null,"color":"red"})",
         R"({"name":["This field may not be null."],"color":["Enter a colour as # and six hexadecimal digits."]})"},
        {R"({"name":5})", R"({"name":["Must be a string."]})"},
        {R"({"name":"ü…"})", ""},
    };
    for (auto& c : area_cases)
        EXPECT_EQ(problems_of(parse_area_input(json::parse(c.body).as_object()).problems),
                  c.problems)
            << c.body;
    // Each "ü" takes two bytes in UTF-8, so this name is 200 bytes long yet accepted: the limit
    // counts characters. One more character makes 101 and is refused.
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "ü";
    EXPECT_EQ(parse_area_input(json::object{{"name", hundred}}).name, hundred);
    EXPECT_EQ(problems_of(parse_area_input(json::object{{"name", hundred + "x"}}).problems),
              R"({"name":["Ensure this field has no more than 100 characters."]})");
}

TEST(CatalogueJson, TileLayoutsStopAtTheFirstBadPlace) {
    struct Case {
        const char* body;
        std::size_t read;  // places kept before the problem
        const char* problem;
    };
    // Places before the bad one are kept, so a bad second place leaves one read. A whole number
    // written as 1.0 passes as an integer.
    const Case cases[] = {
        {R"({})", 0, "A list of positions is required."},
        {R"({"positions":[{"activityId":1,"col":0,"row":0},{"activityId":2,"col":12,"row":0}]})", 1,
         "col must be from 0 to 11."},
        {R"({"positions":[{"activityId":1,"col":0,"row":0},{"activityId":1,"col":1,"row":0}]})", 1,
         "An activity appears twice."},
        {R"({"positions":[{"activityId":1,"col":0,"row":-1}]})", 0, "row must be 0 or more."},
        {R"({"positions":[5]})", 0, "Each position must be {activityId, col, row}."},
        {R"({"positions":[{"activityId":1,"col":1.0,"row":2}]})", 1, ""},
    };
    for (auto& c : cases) {
        auto layout = parse_tile_layout(json::parse(c.body).as_object());
        EXPECT_EQ(layout.positions.size(), c.read) << c.body;
        auto problem = problems_of(layout.problems);
        EXPECT_EQ(problem, *c.problem ? R"({"positions":[")" + std::string(c.problem) + "\"]}" : "")
            << c.body;
    }
}

TEST(CatalogueJson, MovesNeedTheirFieldsBeforeAnythingIsLookedUp) {
    struct Case {
        const char* body;
        const char* field;
        const char* message;
    };
    // A null `new_parent_id` is a valid value, but leaving the key out is an error, as the last
    // row shows.
    const Case cases[] = {
        {R"({"new_order":0,"new_parent_id":null})", "activity_id", "This field is required."},
        {R"({"activity_id":"x","new_order":0})", "activity_id", "A valid integer is required."},
        {R"({"activity_id":1,"new_order":-1,"new_parent_id":null})", "new_order",
         "Must be 0 or more."},
        {R"({"activity_id":1,"new_order":0})", "new_parent_id", "This field is required."},
    };
    for (auto& c : cases) {
        try {
            parse_activity_move(json::parse(c.body).as_object());
            // Reached only when the parser accepted a body it had to refuse.
            ADD_FAILURE() << c.body;
        } catch (const ServiceError& e) {
            EXPECT_EQ(e.body().at(c.field).as_array()[0], c.message) << c.body;
        }
    }
    auto move = parse_activity_move(
        json::parse(R"({"activity_id":3,"new_order":2,"new_parent_id":9})").as_object());
    EXPECT_EQ(move.new_parent_id, 9);
    EXPECT_EQ(parse_area_move(json::object{{"area_id", 4}, {"new_order", 1.0}}).new_order, 1);
    EXPECT_THROW(parse_area_move(json::object{{"area_id", 4}, {"new_order", -2}}), ServiceError);
}

}  // namespace
}  // namespace orvella
