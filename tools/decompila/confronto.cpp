// The comparison of the proposed sources' compaction with the decoded compact files, as the
// bytes each file would hold: each difference names its file and record, cell or point.
#include "compactor/formato.h"
#include "compactor/problemi.h"
#include "tools/decompila/conferma.h"
#include "tools/strumento.h"

#include <algorithm>
#include <cstring>

namespace decompilazione {

namespace {

// Plan values listed one by one; beyond this many only their number and extent are said.
constexpr std::size_t valori_del_piano_elencati = 20;

// A cell's fields as mostra names them, all of them.
std::string descrivi_cella(const cella& c) {
    std::string testo;
    per_ogni_campo(c, [&testo](std::string_view nome, auto valore, const misura&) {
        // The separator goes in only once the text is non-empty, so the list has no leading comma;
        // the third argument, the field's measure, is not used here.
        testo += (testo.empty() ? "" : ", ") + std::string(nome) + " " + std::to_string(valore);
    });
    return testo;
}

// Cells are compared as the bytes codifica_cella writes for them, not field by field, so two cells
// count as equal exactly when they would put the same bytes in the compact file.
bool celle_uguali(const cella& a, const cella& b) {
    char x[formato::byte_cella], y[formato::byte_cella];
    formato::codifica_cella(x, a);
    formato::codifica_cella(y, b);
    return std::memcmp(x, y, sizeof x) == 0;
}

// All sixteen fields, with the name quoted. The same layout is used for the expected and the
// obtained record, so the two halves of a difference line up.
std::string descrivi_voce(const voce& v) {
    return formatta("%d %d %d %d %d \"%s\" %d %d %d %d %d %d %d %d %d %d", v.marca, v.dato1,
                    v.dato2, v.dato3, v.segno, v.nome.c_str(), v.intero1, v.intero2, v.intero3,
                    v.intero4, v.intero5, v.flag1, v.flag2, v.flag3, v.flag4, v.dato_finale);
}

// Doubles print with %.17g, so two values that differ only in their last bits still print
// differently. A value that is neither a Double nor an Integer prints as "vuoto".
std::string descrivi_valore(const valore_piano& v) {
    if (const auto* d = std::get_if<double>(&v)) {
        return formatta("Double %.17g", *d);
    }
    if (const auto* i = std::get_if<int16_t>(&v)) {
        return formatta("Integer %d", *i);
    }
    return "vuoto";
}

// A different count is reported once. After that only the cells both sides have are compared, one
// line for each cell that differs. Cell i lies at 50 * i m, so cell 3 is reported at 150 m.
void differenze_celle(const std::vector<cella>& ottenute, const std::vector<cella>& attese,
                      const proposta& p, std::vector<std::string>& d) {
    if (ottenute.size() != attese.size()) {
        d.push_back(p.nome_celle() + ": " + std::to_string(attese.size()) +
                    " celle, le "
                    "sorgenti proposte ne danno " +
                    std::to_string(ottenute.size()));
    }
    for (std::size_t i = 0; i < std::min(ottenute.size(), attese.size()); ++i) {
        if (!celle_uguali(ottenute[i], attese[i])) {
            d.push_back(p.nome_celle() + ": cella " + std::to_string(i) + " (" +
                        std::to_string(50 * i) + " m): " + descrivi_cella(attese[i]) +
                        "; le sorgenti proposte danno " + descrivi_cella(ottenute[i]));
        }
    }
}

void differenze_voci(const modello_scenario& c, const std::vector<voce>& attese, const proposta& p,
                     std::vector<std::string>& d) {
    // The model's records are indexed by the decoded file's count, so the model must hold at least
    // as many records as attese. Each record is compared as the bytes aggiungi_voce appends for
    // it.
    for (std::size_t i = 0; i < attese.size(); ++i) {
        const voce& ottenuta = c.voci[i];
        std::string a, b;
        formato::aggiungi_voce(a, attese[i]);
        formato::aggiungi_voce(b, ottenuta);
        if (a != b) {
            d.push_back(p.nome_voci() + ": record " + std::to_string(i) + ": " +
                        descrivi_voce(attese[i]) + "; le sorgenti proposte danno " +
                        descrivi_voce(ottenuta));
        }
    }
}

// The same runs of one type and the same Doubles: the same bytes, at memory speed.
bool piani_uguali(const tabella_piano& a, const tabella_piano& b) {
    // A fast check. The runs must match in number, start and type. Double runs are compared as raw
    // memory, so 0.0 and -0.0 differ, as they would in the file. Integer runs are compared value
    // by value. A run ends where the next one starts, or at numero_valori for the last. With
    // Double values 0-4 and Integer values 5-7, the first memcmp covers 5 * 8 = 40 bytes. The loop
    // stops at the first mismatch.
    bool uguali = a.tratti().size() == b.tratti().size();
    for (std::size_t k = 0; uguali && k < a.tratti().size(); ++k) {
        const auto& ta = a.tratti()[k];
        const auto& tb = b.tratti()[k];
        uguali = ta.inizio == tb.inizio && ta.tipo == tb.tipo;
        const std::size_t fine =
            k + 1 < a.tratti().size() ? a.tratti()[k + 1].inizio : a.numero_valori();
        if (uguali && ta.tipo == tabella_piano::tipo_valore::doppio) {
            uguali = std::memcmp(a.valori() + ta.inizio, b.valori() + ta.inizio,
                                 (fine - ta.inizio) * sizeof(double)) == 0;
        } else if (uguali && ta.tipo == tabella_piano::tipo_valore::integer) {
            for (std::size_t v = ta.inizio; uguali && v < fine; ++v) {
                uguali = a.valore(v) == b.valore(v);
            }
        }
    }
    return uguali;
}

// The plan's values that differ, one by one up to a limit, then how many and where.
void valori_diversi(const tabella_piano& a, const tabella_piano& b, const proposta& p,
                    std::vector<std::string>& d) {
    std::size_t diversi = 0;
    std::size_t primo = 0, ultimo = 0;
    // Each pair is encoded with codifica_valore and counts as different when the lengths or the
    // bytes differ, so a Double and an Integer of the same number differ. The values hold every x
    // first and then every y: with 100 points, value 130 is point 30, y.
    for (std::size_t k = 0; k < a.numero_valori(); ++k) {
        const valore_piano x = a.valore(k);
        const valore_piano y = b.valore(k);
        char bx[formato::byte_valore_massimo], by[formato::byte_valore_massimo];
        const std::size_t nx = formato::codifica_valore(bx, x);
        const std::size_t ny = formato::codifica_valore(by, y);
        if (nx == ny && std::memcmp(bx, by, nx) == 0) {
            continue;
        }
        // The post-increment tests the count before this value, so only the first 20 differences
        // get their own line.
        if (diversi++ < valori_del_piano_elencati) {
            d.push_back(p.nome_piano() + ": punto " + std::to_string(k % a.size()) + ", " +
                        (k < a.size() ? "x" : "y") + ": " + descrivi_valore(x) +
                        "; le sorgenti proposte danno " + descrivi_valore(y));
        }
        ultimo = k;
        if (diversi == 1) {
            primo = k;
        }
    }
    // With more than 20 differences, one summary line adds the total and the first and last
    // differing index, counted over all values in file order.
    if (diversi > valori_del_piano_elencati) {
        d.push_back(p.nome_piano() + ": " + std::to_string(diversi) +
                    " valori diversi in tutto, dal valore " + std::to_string(primo) +
                    " al valore " + std::to_string(ultimo) + " (nell'ordine del file)");
    }
}

void differenze_piano(const tabella_piano& a, const tabella_piano& b, const proposta& p,
                      std::vector<std::string>& d) {
    // When the sizes differ, only the sizes are reported, since the value positions would not line
    // up. Otherwise the fast byte check runs first, and the value-by-value walk runs only when it
    // fails.
    if (a.size() != b.size()) {
        d.push_back(p.nome_piano() + ": " + std::to_string(a.size()) +
                    " punti, le sorgenti "
                    "proposte ne danno " +
                    std::to_string(b.size()));
    } else if (!piani_uguali(a, b)) {
        valori_diversi(a, b, p, d);
    }
}

}  // namespace

std::vector<std::string> differenze(const compattazione& r, const file_compatti_decodificati& f,
                                    const proposta& p) {
    std::vector<std::string> d;
    // A compaction that made no grid, or failed a header check, yields that single line and
    // nothing else, because there is no model to compare.
    if (r.intestazione == -1) {
        d.push_back(p.nome_celle() + ": le sorgenti proposte non creano la griglia");
        return d;
    }
    if (r.intestazione != 0) {
        d.push_back(p.nome_voci() + ": le sorgenti proposte non passano il controllo " +
                    std::to_string(r.intestazione) + " dell'intestazione");
        return d;
    }
    const modello_scenario& c = r.modello();
    differenze_celle(c.celle.tutti(), f.celle, p, d);
    differenze_voci(c, f.voci, p, d);
    // Cells are compared, then records. The plan is compared only when the decoded files have one,
    // which they do not with senza_linea.
    if (f.piano) {
        differenze_piano(*f.piano, c.tracciato, p, d);
    }
    return d;
}

std::vector<std::string> problemi_registrati(const std::vector<problema_registrato>& problemi) {
    std::vector<std::string> elenco;
    for (const problema_registrato& p : problemi) {
        // Every problem gets its head line from its number and position. The meaning is appended
        // only when descrivi_problema knows the code; otherwise the head stands alone.
        const descrizione_problema* d = descrivi_problema(numero(p.codice));
        std::string riga = testa_problema(numero(p.codice), p.posizione);
        if (d != nullptr) {
            riga += ": " + std::string(d->significato);
        }
        elenco.push_back(riga);
    }
    return elenco;
}

}  // namespace decompilazione
