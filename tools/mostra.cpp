// The mostra command: one compact file decoded into a table an author can read.
#include "compactor/leggibile.h"
#include "compactor/modello.h"
#include "compactor/tabella_piano.h"
#include "compactor/testo.h"
#include "comune/errore_esecuzione.h"
#include "comune/identita.h"
#include "comune/stato_uscita.h"
#include "tools/errore_uso.h"
#include "tools/file_compatti.h"
#include "tools/strumento.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <variant>

namespace {

// Writes into a 256-byte buffer with snprintf, so any result longer than 255 bytes is cut off. The
// values must match the pattern's printf conversions.
std::string formatta(const char* modello, auto... valori) {
    char testo[256];
    std::snprintf(testo, sizeof testo, modello, valori...);
    return testo;
}

// A cell counts as empty when every field per_ogni_campo visits is zero; a single nonzero field
// makes it non-empty.
bool vuota(const cella& c) {
    bool vuota = true;
    per_ogni_campo(c, [&vuota](std::string_view, auto valore, const misura&) {
        vuota = vuota && valore == 0;
    });
    return vuota;
}

// How the fields not read as plain numbers turn into an author's units.
std::string spiegazione_misure() {
    std::string testo;
    per_ogni_campo(cella{}, [&testo](std::string_view nome, auto, const misura& come) {
        // Fields with no unit are read as plain numbers and are left out of the explanation.
        if (come.unita.empty()) {
            return;
        }
        std::string calcolo(nome);
        // The formula is built as name, then shift, then factor. A field p with shift -5, factor 2
        // and unit m reads "p - 5 × 2 = m". With shift 0 and factor 1 it reads "p in m".
        if (come.scarto != 0) {
            calcolo += (come.scarto < 0 ? " - " : " + ") + std::to_string(std::abs(come.scarto));
        }
        if (come.fattore != 1) {
            calcolo += " × " + std::to_string(come.fattore);
        }
        const bool cambia = come.scarto != 0 || come.fattore != 1;
        testo += (testo.empty() ? "" : "; ") + calcolo + (cambia ? " = " : " in ") +
                 std::string(come.unita);
    });
    return testo;
}

void mostra_celle(const std::filesystem::path& file, std::ostream& uscita) {
    const std::vector<cella> celle = leggi_celle(file);
    // Cell i starts at i × 50 m. With 3 cells the header reads "0 - 2, fino a 100 m".
    const std::size_t ultima = celle.size() - 1;
    uscita << file.string() << ": " << celle.size() << " celle da 50 m (0 - " << ultima
           << ", fino a " << ultima * 50 << " m)\n"
           << spiegazione_misure() << "\n\n";
    // Each column as wide as its field's name, which is wider than any of its values.
    uscita << formatta("%6s %7s", "cella", "m");
    per_ogni_campo(
        cella{}, [&uscita](std::string_view nome, auto, const misura&) { uscita << " " << nome; });
    uscita << "  oggetto\n";
    std::size_t vuote = 0;
    for (std::size_t i = 0; i < celle.size(); ++i) {
        const cella& c = celle[i];
        // All-zero cells are only counted here; their total appears in the closing line.
        if (vuota(c)) {
            ++vuote;
            continue;
        }
        uscita << formatta("%6zu %7zu", i, i * 50);
        per_ogni_campo(c, [&uscita](std::string_view nome, auto valore, const misura&) {
            // %* pads each value to the width of its field's name, so it sits under its heading.
            uscita << formatta(" %*d", static_cast<int>(nome.size()), int{valore});
        });
        uscita << "  " << nome_tipo_cella(c.tipo) << "\n";
    }
    uscita << "\n" << vuote << " celle vuote non elencate\n";
}

// A record name in quotes, as UTF-8, with control bytes escaped.
std::string nome_leggibile(const std::string& nome) {
    std::string visibile;
    for (const char c : nome) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F become \xNN in upper-case hex, so a tab becomes \x09. A quote
        // or backslash gets a backslash in front. All other bytes pass through unchanged to
        // testo_utf8.
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
            visibile +=
                byte < 0x20 || byte == 0x7F ? formatta("\\x%02X", byte) : std::string("\\") + c;
        } else {
            visibile += c;
        }
    }
    return "\"" + testo_utf8(visibile) + "\"";
}

void mostra_voci(const std::filesystem::path& file, std::ostream& uscita) {
    const std::vector<voce> voci = leggi_voci(file);
    uscita << file.string() << ": " << voci.size()
           << " record generali (campi a zero e nomi vuoti non elencati)\n\n";
    for (std::size_t i = 0; i < voci.size(); ++i) {
        // campi_voce returns an empty string when every field is zero or empty; such a record is
        // shown as (vuota).
        const std::string campi = campi_voce(voci[i]);
        uscita << formatta("voce %2zu: ", i) << (campi.empty() ? "(vuota)" : campi) << "\n";
    }
}

// Names the alternative a plan value holds; a value that is neither int16_t nor double is reported
// as vuoto.
const char* nome_tipo(const valore_piano& v) {
    if (std::holds_alternative<int16_t>(v)) {
        return "Integer";
    }
    if (std::holds_alternative<double>(v)) {
        return "Double";
    }
    return "vuoto";
}

void mostra_piano(const std::filesystem::path& file, std::ostream& uscita) {
    const tabella_piano piano = leggi_piano(file);
    uscita << file.string() << ": " << piano.size() << " punti (0 - " << piano.size() - 1
           << "), uno per metro\n\n";
    for (int colonna = 0; colonna < 2; ++colonna) {
        uscita << (colonna == 0 ? "x:" : "y:") << "\n";
        std::size_t inizio = 0;
        // The plan stores all x values first and then all y values, so the y of point k sits at
        // size() + k.
        const auto valore = [&](std::size_t k) {
            return piano.valore(colonna == 0 ? k : piano.size() + k);
        };
        // Prints runs of points that hold the same alternative; reaching i == size() closes the
        // last run. For x values Integer, Integer, Double this prints "punti 0 - 1: Integer (2)"
        // and then "punti 2 - 2: Double (1)".
        for (std::size_t i = 1; i <= piano.size(); ++i) {
            if (i == piano.size() || valore(i).index() != valore(inizio).index()) {
                uscita << formatta("  punti %zu - %zu: %s (%zu)\n", inizio, i - 1,
                                   nome_tipo(valore(inizio)), i - inizio);
                inizio = i;
            }
        }
    }
    // The minimum starts at infinity and the maximum at minus infinity. If an axis has no numeric
    // value, its minimum stays above its maximum and the output reads nessun valore.
    double x_min = std::numeric_limits<double>::infinity(), x_max = -x_min;
    double y_min = x_min, y_max = -x_min;
    for (std::size_t i = 0; i < piano.size(); ++i) {
        const punto_piano p = piano[i];
        // Only values that numero_piano turns into numbers widen the extent.
        if (const auto x = numero_piano(p.x)) {
            x_min = std::min(x_min, *x);
            x_max = std::max(x_max, *x);
        }
        if (const auto y = numero_piano(p.y)) {
            y_min = std::min(y_min, *y);
            y_max = std::max(y_max, *y);
        }
    }
    uscita << "\nestensione della pianta (m):\n";
    if (x_min <= x_max) {
        uscita << formatta("  x da %.3f a %.3f (%.3f)\n", x_min, x_max, x_max - x_min);
    } else {
        uscita << "  x: nessun valore\n";
    }
    if (y_min <= y_max) {
        uscita << formatta("  y da %.3f a %.3f (%.3f)\n", y_min, y_max, y_max - y_min);
    } else {
        uscita << "  y: nessun valore\n";
    }
}

}  // namespace

// Lists a record's fields as name=value, separated by spaces, skipping numbers equal to zero and
// empty strings. String values go through nome_leggibile, so they appear quoted and escaped.
std::string campi_voce(const voce& v) {
    std::string campi;
    per_ogni_campo(
        v, [&campi](std::string_view nome, const auto& valore, std::string_view, const misura&) {
            std::string testo;
            if constexpr (std::is_same_v<std::decay_t<decltype(valore)>, std::string>) {
                if (!valore.empty()) {
                    testo = nome_leggibile(valore);
                }
            } else if (valore != 0) {
                testo = std::to_string(valore);
            }
            if (!testo.empty()) {
                campi += (campi.empty() ? "" : " ") + std::string(nome) + "=" + testo;
            }
        });
    return campi;
}

int comando_mostra(const std::filesystem::path& file, std::ostream& uscita) {
    // The kind of compact file is told by its file name alone. linea_compatta is shown as a plan,
    // celle_compatte as cells and voci_compatte as records; any other name is a usage error.
    switch (nomi_file::tipo_di(file.filename().string())) {
        case nomi_file::tipo_file::linea_compatta: mostra_piano(file, uscita); break;
        case nomi_file::tipo_file::celle_compatte: mostra_celle(file, uscita); break;
        case nomi_file::tipo_file::voci_compatte: mostra_voci(file, uscita); break;
        default:
            throw errore_uso("mostra legge solo file .sim, .dat o _linea.dat: " + file.string());
    }
    return stato_uscita::fatto;
}
