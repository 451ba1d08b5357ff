#include "store/placeholders.h"

#include <algorithm>
#include <cctype>

namespace orvella {

namespace {

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The index just past the quoted run that starts at `i` (a doubled quote stays inside it).
std::size_t skip_quoted(std::string_view sql, std::size_t i) {
    char quote = sql[i];
    for (++i; i < sql.size(); ++i) {
        if (sql[i] != quote) continue;
        if (i + 1 < sql.size() && sql[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return sql.size();
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// True when `text` ends with the keyword `word` (any case) as a whole word.
bool ends_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    auto tail = text.substr(text.size() - word.size());
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(tail[i])) != word[i]) return false;
    return text.size() == word.size() || !word_char(text[text.size() - word.size() - 1]);
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// SQLite's `x IS ?` and `x IS NOT ?` compare NULL-safely with a parameter; PostgreSQL takes a
// parameter there only as `IS [NOT] DISTINCT FROM`. Rewrites the text before the parameter.
void null_safe_comparison(std::string& out) {
    auto before = trim_end(out);
    if (ends_with_word(before, "IS")) {
        out.resize(before.size());
        out += " NOT DISTINCT FROM ";
        return;
    }
    if (!ends_with_word(before, "NOT")) return;
    auto is = trim_end(before.substr(0, before.size() - 3));
    if (!ends_with_word(is, "IS")) return;
    out.resize(is.size());
    out += " DISTINCT FROM ";
}

}  // namespace

NumberedSql number_placeholders(std::string_view sql) {
    NumberedSql out;
    out.text.reserve(sql.size() + 8);
    std::size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        std::size_t end = i + 1;
        if (c == '\'' || c == '"') {
            end = skip_quoted(sql, i);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            end = std::min(sql.find('\n', i), sql.size());
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            auto close = sql.find("*/", i + 2);
            end = close == std::string_view::npos ? sql.size() : close + 2;
        } else if (c == '?') {
            while (end < sql.size() && is_digit(sql[end])) ++end;
            int number = end > i + 1 ? std::stoi(std::string(sql.substr(i + 1, end - i - 1)))
                                     : out.parameters + 1;
            out.parameters = std::max(out.parameters, number);
            null_safe_comparison(out.text);
            out.text += '$';
            out.text += std::to_string(number);
            i = end;
            continue;
        }
        out.text.append(sql.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace orvella
