/*
 * Collects the names a save source reports into bursts. Each name the filter accepts joins a set
 * and restarts a quiet period. Once quiete_raffica has passed with no new accepted name, the whole
 * set goes to the callback and is cleared. The loop runs until the source's wait returns nothing.
 */
#include "tools/raffiche.h"

#include <algorithm>

void segui_raffiche(const fonte_salvataggi& fonte,
                    const std::function<bool(const std::string&)>& conta,
                    const std::function<void(const std::set<std::string>&)>& raffica) {
    using std::chrono::milliseconds;
    std::set<std::string> salvati;
    orologio_raffiche::time_point ultimo{};
    for (;;) {
        // With nothing gathered the wait is only a heartbeat; else it runs to the burst's end.
        const milliseconds attesa =
            salvati.empty()
                ? milliseconds(1000)
                : std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(
                                                ultimo + quiete_raffica - fonte.adesso()));
        // When the source yields nothing, the loop ends and the function returns.
        const std::optional<std::vector<std::string>> nomi = fonte.attendi(attesa);
        if (!nomi) {
            return;
        }
        for (const std::string& nome : *nomi) {
            if (conta(nome)) {
                salvati.insert(nome);
                // Each accepted name pushes the burst's end back by quiete_raffica; names the
                // filter rejects do not extend it.
                ultimo = fonte.adesso();
            }
        }
        if (!salvati.empty() && fonte.adesso() >= ultimo + quiete_raffica) {
            raffica(salvati);
            salvati.clear();
        }
    }
}
