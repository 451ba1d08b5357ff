// SQL text in SQLite's parameter style (`?`, `?N`) rewritten into PostgreSQL's (`$N`), so that
// the service's statements run unchanged on both engines.
#pragma once

#include <string>
#include <string_view>

namespace orvella {

struct NumberedSql {
    std::string text;
    int parameters = 0;  // the highest parameter number used
};

// Numbers each bare `?` as SQLite does (one past the highest number so far) and turns `?N` into
// `$N`. `IS ?` and `IS NOT ?` become `IS [NOT] DISTINCT FROM $N`, which is what SQLite's `IS`
// means. Quoted literals, quoted names and comments are copied untouched.
NumberedSql number_placeholders(std::string_view sql);

}  // namespace orvella
