// The rows of a source as decompila writes them: formatted lines ended by CR LF, text fields
// as the field reader gives them back, and the division that unpacks the packed values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace decompilazione {

std::string formatta(const char* modello, auto... valori) {
    char testo[512];
    std::snprintf(testo, sizeof testo, modello, valori...);
    return testo;
}

// Lines of a source file, each ended by CR LF.
struct testo_sorgente {
    std::string byte;
    void riga(std::string_view r) {
        byte.append(r);
        byte += "\r\n";
    }
};

// A text value as the field reader gives it back: quoted when it begins with a blank or a
// quote or holds a comma; nullopt when no field can hold it.
inline std::optional<std::string> campo_testo(const std::string& t) {
    const bool da_citare = t.find(',') != std::string::npos ||
                           t.find_first_of("\r\n") != std::string::npos ||
                           (!t.empty() && (t.front() == ' ' || t.front() == '"'));
    if (!da_citare) {
        return t;
    }
    if (t.find('"') != std::string::npos) {
        return std::nullopt;
    }
    return "\"" + t + "\"";
}

inline int64_t divisione_intera(int64_t a, int64_t b) {  // rounds towards minus infinity
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

}  // namespace decompilazione
