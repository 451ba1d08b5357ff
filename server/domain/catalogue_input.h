// What a request body got wrong in its form (a wrong type, a field missing), found while the
// transport read it. The catalogue's rules raise these at the point where they check the body, so
// an unknown id still answers 404 first and the messages keep their order beside the store's
// checks.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

namespace orvella {

class BodyProblems {
public:
    void add(std::string field, std::string message) {
        m_list.emplace_back(std::move(field), std::move(message));
    }
    bool empty() const { return m_list.empty(); }
    // Adds the messages about `field` to `errors`.
    void copy_to(FieldErrors& errors, std::string_view field) const {
        for (auto& [f, message] : m_list)
            if (f == field) errors.add(f, message);
    }
    // A 400 with every message, fields in the order they were found.
    void raise_if_any() const {
        FieldErrors errors;
        for (auto& [f, message] : m_list) errors.add(f, message);
        errors.raise_if_any();
    }

private:
    std::vector<std::pair<std::string, std::string>> m_list;
};

}  // namespace orvella
