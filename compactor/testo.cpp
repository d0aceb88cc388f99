// Windows-1252 text shown on a UTF-8 terminal or in an SVG file.
#include "compactor/testo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where the code page defines no character.
constexpr std::array<uint16_t, 32> da_80_a_9f{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one code point as UTF-8 in one, two or three bytes. The callers pass only single bytes,
// table entries or 0xFFFD, all below 0x10000, so no four-byte form is reached. For example, 0xFFFD
// gives 0xEF, 0xBF and 0xBD.
void aggiungi_utf8(std::string& uscita, uint32_t punto) {
    if (punto < 0x80) {
        uscita += static_cast<char>(punto);
    } else if (punto < 0x800) {
        uscita += static_cast<char>(0xC0 | (punto >> 6));
        uscita += static_cast<char>(0x80 | (punto & 0x3F));
    } else {
        uscita += static_cast<char>(0xE0 | (punto >> 12));
        uscita += static_cast<char>(0x80 | ((punto >> 6) & 0x3F));
        uscita += static_cast<char>(0x80 | (punto & 0x3F));
    }
}

}  // namespace

// Each input byte becomes one code point, so the output is never shorter than the input and the
// reserve is only a lower bound. Only 0x80 to 0x9F go through the table; every other byte is taken
// as its own code point.
std::string testo_utf8(std::string_view testo_1252) {
    std::string uscita;
    uscita.reserve(testo_1252.size());
    for (const char carattere : testo_1252) {
        const auto byte = static_cast<unsigned char>(carattere);
        uint32_t punto = byte;
        if (byte >= 0x80 && byte <= 0x9F) {
            punto = da_80_a_9f[byte - 0x80];
            // A zero entry marks a byte the code page leaves undefined.
            if (punto == 0) {
                punto = 0xFFFD;
            }
        }
        aggiungi_utf8(uscita, punto);
    }
    return uscita;
}

std::string senza_controlli(std::string_view testo, bool anche_barre) {
    static constexpr char cifre[] = "0123456789ABCDEF";
    const auto da_mostrare_altrimenti = [&](char carattere) {
        const auto byte = static_cast<unsigned char>(carattere);
        return (byte < 0x20 && carattere != '\t') || byte == 0x7F ||
               (carattere == '\\' && anche_barre);
    };
    // Most text has nothing to show otherwise: it goes as it is.
    if (std::none_of(testo.begin(), testo.end(), da_mostrare_altrimenti)) {
        return std::string(testo);
    }
    std::string uscita;
    uscita.reserve(testo.size());
    for (const char carattere : testo) {
        const auto byte = static_cast<unsigned char>(carattere);
        if (!da_mostrare_altrimenti(carattere)) {
            uscita += carattere;
        } else if (carattere == '\\') {
            uscita += "\\\\";
        } else {
            // The high and low nibbles index the digit string: 0x1B gives "\x1B".
            uscita += "\\x";
            uscita += cifre[byte >> 4];
            uscita += cifre[byte & 0xF];
        }
    }
    return uscita;
}

// Edit distance between two short texts, letter case ignored.
std::size_t distanza(std::string_view a, std::string_view b) {
    // This is Levenshtein distance kept in one row. riga[j] holds the distance from the first i
    // letters of a to the first j of b. diagonale keeps the old riga[j-1] before it is
    // overwritten. "Curva" against "curve" gives 1, since letter case counts as equal.
    std::vector<std::size_t> riga(b.size() + 1);
    std::iota(riga.begin(), riga.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonale = riga[0];
        riga[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t sopra = riga[j];
            const bool uguali = minuscola(a[i - 1]) == minuscola(b[j - 1]);
            riga[j] = std::min({riga[j] + 1, riga[j - 1] + 1, diagonale + (uguali ? 0 : 1)});
            diagonale = sopra;
        }
    }
    return riga[b.size()];
}

std::string_view piu_vicina(std::string_view parola, std::span<const std::string_view> candidate) {
    std::string_view vicina;
    // The strict comparison keeps the first candidate on a tie, and it stays empty when none is at
    // most two edits away.
    std::size_t migliore = 3;  // at most two edits away
    for (const std::string_view c : candidate) {
        const std::size_t d = distanza(parola, c);
        if (d < migliore) {
            migliore = d;
            vicina = c;
        }
    }
    return vicina;
}
