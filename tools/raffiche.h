// Saves gathered into bursts: an editor writes a file in several steps, so a burst ends
// only after a quiet time with no save. The source of saves and the clock are given, so
// that a test can drive both.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using orologio_raffiche = std::chrono::steady_clock;

// Quiet time that ends a burst of saves.
inline constexpr std::chrono::milliseconds quiete_raffica{200};

struct fonte_salvataggi {
    // The names saved within `attesa` (empty when none); nothing once the watch must end.
    std::function<std::optional<std::vector<std::string>>(std::chrono::milliseconds attesa)>
        attendi;
    std::function<orologio_raffiche::time_point()> adesso = orologio_raffiche::now;
};

// Until the source ends: gathers the saved names that `conta` accepts and, 200 ms after the
// last of a burst, hands them to `raffica`. Names `conta` refuses neither start nor prolong
// a burst.
void segui_raffiche(const fonte_salvataggi& fonte,
                    const std::function<bool(const std::string&)>& conta,
                    const std::function<void(const std::set<std::string>&)>& raffica);
