/*
 * Builds portable, unique file names from display names. Each name is cleaned of unsafe
 * characters, then a numeric suffix is added until its lower-case form is not yet taken.
 */
#include "FileNames.h"

#include <cctype>

namespace
{
std::string lower (std::string text)
{
    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);
    return text;
}
} // namespace

std::string FileNames::unique (const std::string& name)
{
    std::string safe;
    for (const char c : name)
    {
        const auto u = (unsigned char) c;
        const bool keep = std::isalnum (u) || c == ' ' || c == '-' || c == '_' || c == '.' || c == '(' || c == ')';
        // u < 128 turns each byte of a multi-byte UTF-8 character into '_', so a two-byte letter
        // becomes "__".
        safe += keep && u < 128 ? c : '_';
    }
    const size_t start = safe.find_first_not_of (". ");
    safe = start == std::string::npos ? std::string() : safe.substr (start);
    while (! safe.empty() && (safe.back() == ' ' || safe.back() == '.'))
        safe.pop_back();
    if (safe.size() > 100)
        safe.resize (100);
    if (safe.empty())
        safe = "sample";

    std::string candidate = safe;
    // For example, "Kick", "kick" and "KICK" given in that order come out as Kick, kick_2 and
    // KICK_3.
    for (int n = 2; taken.count (lower (candidate)) != 0; ++n)
        candidate = safe + "_" + std::to_string (n);
    taken.insert (lower (candidate));
    return candidate;
}
