// UTF-8 helpers shared by path serving and the loopback listener.
#pragma once

#include <string>
#include <string_view>

namespace orvella {

// Copies valid UTF-8 sequences and replaces every invalid one with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace orvella
