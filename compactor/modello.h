// The compacted scenario model: plain data, written unchanged to the three compact
// files. Field order and widths are the byte layouts of those files (compactor/formato.h).
#pragma once

#include "compactor/luogo_campo.h"
#include "compactor/tabella_piano.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// How an author reads a stored number: (value + scarto) × fattore, in `unita`; a time of
// day is read as hh:mm:ss.
struct misura {
    std::string_view unita;
    int32_t scarto = 0;
    int32_t fattore = 1;
    bool ora_del_giorno = false;
};
namespace misure {
inline constexpr misura numero{};
inline constexpr misura metri{"m"};
inline constexpr misura secondi{"s"};
inline constexpr misura per_cento{"%"};
inline constexpr misura passi_di_5_kmh{"km/h", 0, 5};
inline constexpr misura per_mille_piu_100{"‰", -100, 1};
inline constexpr misura orario{"", 0, 1, true};
}  // namespace misure

// One 50 m cell of the track grid (15 bytes in the ".dat" file).
struct cella {
    uint8_t tipo = 0;  // kind of object in the cell, 0 = none (see tipo_cella)
    int16_t valore1 = 0;
    int16_t valore2 = 0;
    int16_t valore3 = 0;
    int16_t valore4 = 0;
    uint8_t tempo = 0;            // signal time value
    uint8_t codice = 0;           // approach code before a signal or a station stop
    uint8_t montagna = 0;         // mountain-side type of the span covering the cell
    uint8_t velocita_limite = 0;  // speed limit in force, units of 5 km/h
    uint8_t pendenza = 0;         // gradient per mille + 100, low 8 bits
    uint8_t aderenza = 0;         // adhesion in percent, low 8 bits
};

// The cell's fields in file order, as X(field, how an author reads its value); the field's
// name is the one every tool shows.
#define CAMPI_CELLA(X)                         \
    X(tipo, misure::numero)                    \
    X(valore1, misure::numero)                 \
    X(valore2, misure::numero)                 \
    X(valore3, misure::numero)                 \
    X(valore4, misure::numero)                 \
    X(tempo, misure::numero)                   \
    X(codice, misure::numero)                  \
    X(montagna, misure::numero)                \
    X(velocita_limite, misure::passi_di_5_kmh) \
    X(pendenza, misure::per_mille_piu_100)     \
    X(aderenza, misure::per_cento)

// Calls f(name, field, misura) for each field of a cell, in file order.
template <typename C, typename F>
requires std::same_as<std::remove_cvref_t<C>, cella>
constexpr void per_ogni_campo(C&& c, F&& f) {
#define CAMPO_CELLA(campo, come) f(std::string_view(#campo), c.campo, come);
    CAMPI_CELLA(CAMPO_CELLA)
#undef CAMPO_CELLA
}

// Every value of cella::tipo, as X(name, code, what the object is in authors' words).
#define TIPI_CELLA(X)                                             \
    X(libera, 0, "")                                              \
    X(segnale, 1, "segnale")                                      \
    X(fine_rallentamento, 2, "fine rallentamento")                \
    X(inizio_rallentamento, 3, "inizio rallentamento")            \
    X(avviso_rallentamento, 4, "avviso rallentamento")            \
    X(prima_dell_avviso, 5, "prima dell'avviso")                  \
    X(indicatore_v_max, 6, "cartello velocit\u00e0 massima")      \
    X(fermata, 10, "fermata di stazione")                         \
    X(marcatore_galleria, 11, "marcatore di galleria")            \
    X(abbattimento_con_valore, 12, "abbattimento con valore")     \
    X(abbattimento_senza_valore, 13, "abbattimento senza valore") \
    X(cartello_indicatore, 14, "cartello indicatore")

namespace tipo_cella {
#define TIPO_CELLA_COSTANTE(nome, codice, parole) constexpr uint8_t nome = codice;
TIPI_CELLA(TIPO_CELLA_COSTANTE)
#undef TIPO_CELLA_COSTANTE
}  // namespace tipo_cella

// Objects are placed only on free cells; a tunnel marker counts as free.
inline bool libera(const cella& c) {
    return c.tipo == tipo_cella::libera || c.tipo == tipo_cella::marcatore_galleria;
}

// One general record (34 + length of nome bytes in the ".sim" file).
struct voce {
    uint8_t marca = 0;
    int32_t dato1 = 0;
    int32_t dato2 = 0;
    int32_t dato3 = 0;
    uint8_t segno = 0;
    std::string nome;  // single-byte characters
    int16_t intero1 = 0;
    int16_t intero2 = 0;
    int16_t intero3 = 0;
    int16_t intero4 = 0;
    int16_t intero5 = 0;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    uint8_t flag3 = 0;
    uint8_t flag4 = 0;
    int32_t dato_finale = 0;
};

// The record's fields in file order, as X(field, what it holds in a station's record, how
// an author reads it there). A field's meaning depends on the record; a station's, from
// record 1 upward, is the one authors meet most. "colonna N" is the station row's column
// that the field keeps as read.
#define CAMPI_VOCE(X)                        \
    X(marca, "tipo", misure::numero)         \
    X(dato1, "inizio", misure::metri)        \
    X(dato2, "fine", misure::metri)          \
    X(dato3, "posizione", misure::metri)     \
    X(segno, "colonna 4", misure::numero)    \
    X(nome, "nome", misure::numero)          \
    X(intero1, "colonna 7", misure::numero)  \
    X(intero2, "colonna 8", misure::numero)  \
    X(intero3, "colonna 10", misure::numero) \
    X(intero4, "colonna 11", misure::numero) \
    X(intero5, "colonna 12", misure::numero) \
    X(flag1, "colonna 9", misure::numero)    \
    X(flag2, "sosta", misure::secondi)       \
    X(flag3, "colonna 6", misure::numero)    \
    X(flag4, "colonna 5", misure::numero)    \
    X(dato_finale, "partenza", misure::orario)

// Calls f(name, field, what it holds in a station's record, misura) for each field of a
// record, in file order.
template <typename V, typename F>
requires std::same_as<std::remove_cvref_t<V>, voce>
constexpr void per_ogni_campo(V&& v, F&& f) {
#define CAMPO_VOCE(campo, in_stazione, come) \
    f(std::string_view(#campo), v.campo, std::string_view(in_stazione), come);
    CAMPI_VOCE(CAMPO_VOCE)
#undef CAMPO_VOCE
}

// The longest route the compactor accepts, and how far the grid and the plan reach beyond
// a route's end: together they bound every compact file a run can write.
constexpr int32_t lunghezza_percorso_massima = 1000000;
constexpr int32_t metri_oltre_il_percorso = 7000;

constexpr int numero_voci = 87;
constexpr int numero_montagne = 81;  // indices 0 to 80; index 0 stays unused

// The line file's fields of one chainage stretch (voci(81) to voci(83)): each moves with
// its stretch, so that a value off the 50 m step names its row.
struct campi_progressiva {
    std::optional<luogo_campo> inizio;
    std::optional<luogo_campo> progressiva;
};
constexpr int numero_progressive = 3;

// What the open row has changed: the old value of each cell and record it wrote, oldest
// first, so that a refused row can be undone whole. Kept only while the checker reads on
// after problems; the compactor keeps no journal.
struct diario_riga {
    std::vector<std::pair<std::size_t, cella>> celle;
    std::vector<std::pair<std::size_t, voce>> voci;
    std::vector<std::pair<std::size_t, campi_progressiva>> progressive;
    // How many writes of cells, records and stretches the histories held before the row.
    std::size_t storia_celle = 0;
    std::size_t storia_voci = 0;
    std::size_t storia_progressive = 0;
    std::size_t righe_delle_celle = 0;  // how many rows had placed cells before it
    // The model's counts that a row may change besides its cells and records.
    int32_t n_montagne = 0;
    int32_t lunghezza_estesa = 0;
    int32_t n_celle = 0;

    // Ready for the next row: the old values it holds are forgotten.
    void svuota() {
        celle.clear();
        voci.clear();
        progressive.clear();
    }
};

// A cell or a record that an accepted row wrote, by the row's keyword field.
struct scrittura_della_riga {
    luogo_sorgente riga;
    bool voce;  // a general record, else a cell
    uint32_t indice;
};
// The checker's journal of its reading on: what the accepted rows wrote, row by row in
// reading order, each cell and record once per row.
using diario_lettura = std::vector<scrittura_della_riga>;

// Why the walk writes a cell: the rule it follows for a slowdown.
enum class regola_cammino : uint8_t {
    nessuna,                        // not the walk: a source row, or nobody
    prima_dei_segnali_dell_avviso,  // before a signal up to 20 cells before an advance cell
    prima_dell_inizio,              // at 5 to 7, 11 to 13 or 18 to 20 cells before a start
    lungo_il_rallentamento,         // every 8 cells along a slow slowdown
    prima_del_segnale_dopo_la_fine  // before the first signal just after a slow slowdown
};

// Who writes the model now: a source row's field (its keyword, then its position once
// read), or the walk by one of its rules on behalf of a slowdown row; nobody (file
// nessuno, rule nessuna) for what the compactor writes of its own.
struct autore_scrittura {
    luogo_sorgente riga;
    regola_cammino regola = regola_cammino::nessuna;
};

// Elements read freely and written only through scrivi(), which puts the old value into
// the open row's journal first and keeps who wrote it, and what it held before, in the
// element's history. Nothing else can change an element once it exists.
template <typename T, typename Contenitore>
class elementi_con_diario {
public:
    const T& operator[](std::size_t i) const { return elementi_[i]; }
    const T& at(std::size_t i) const { return elementi_.at(i); }
    std::size_t size() const { return elementi_.size(); }
    bool empty() const { return elementi_.empty(); }
    auto begin() const { return elementi_.begin(); }
    auto end() const { return elementi_.end(); }
    const Contenitore& tutti() const { return elementi_; }

    // The one way to write an element.
    T& scrivi(std::size_t i) {
        T& elemento = elementi_.at(i);
        if (diario_ != nullptr) {
            voci_del_diario().emplace_back(i, elemento);
        }
        if (ultima_.size() <= i) {
            ultima_.resize(elementi_.size(), nessuna_scrittura);
        }
        storia_.push_back({static_cast<uint32_t>(i), ultima_[i], autore, elemento});
        ultima_[i] = static_cast<uint32_t>(storia_.size() - 1);
        return elemento;
    }

    // Who writes from now on (see autore_scrittura).
    autore_scrittura autore;

    // One write of the history: the element, the write of it before (nessuna_scrittura
    // for none), who wrote and what the element held before.
    struct scrittura {
        uint32_t indice;
        uint32_t precedente;
        autore_scrittura autore;
        T prima;
    };
    static constexpr uint32_t nessuna_scrittura = UINT32_MAX;
    // Every write, oldest first.
    const std::vector<scrittura>& storia() const { return storia_; }
    // Calls f(scrittura) for each write of element i, newest first.
    template <typename F>
    void per_ogni_scrittura(std::size_t i, F&& f) const {
        for (uint32_t k = i < ultima_.size() ? ultima_[i] : nessuna_scrittura;
             k != nessuna_scrittura; k = storia_[k].precedente) {
            f(storia_[k]);
        }
    }
    // The newest write of element i that changed what `campo` reads of it: the one that
    // left the value it holds.
    template <typename Campo>
    std::optional<autore_scrittura> chi_ha_scritto(std::size_t i, Campo campo) const {
        if (i >= elementi_.size()) {
            return std::nullopt;
        }
        const T* dopo = &elementi_[i];
        std::optional<autore_scrittura> trovato;
        per_ogni_scrittura(i, [&](const scrittura& s) {
            if (!trovato && campo(*dopo) != campo(s.prima)) {
                trovato = s.autore;
            }
            dopo = &s.prima;
        });
        return trovato;
    }

protected:
    std::vector<std::pair<std::size_t, T>>& voci_del_diario();
    // Forgets the writes from the n-th on, as a refused row's are.
    void tronca_storia(std::size_t n) {
        while (storia_.size() > n) {
            const scrittura& s = storia_.back();
            ultima_[s.indice] = s.precedente;
            storia_.pop_back();
        }
    }
    void svuota_storia() {
        storia_.clear();
        ultima_.clear();
    }

    Contenitore elementi_{};
    diario_riga* diario_ = nullptr;
    std::vector<scrittura> storia_;
    std::vector<uint32_t> ultima_;  // each element's newest write

    friend struct modello_scenario;
};

template <>
inline std::vector<std::pair<std::size_t, cella>>&
elementi_con_diario<cella, std::vector<cella>>::voci_del_diario() {
    return diario_->celle;
}

template <>
inline std::vector<std::pair<std::size_t, voce>>&
elementi_con_diario<voce, std::array<voce, numero_voci>>::voci_del_diario() {
    return diario_->voci;
}

template <>
inline std::vector<std::pair<std::size_t, campi_progressiva>>& elementi_con_diario<
    campi_progressiva, std::array<campi_progressiva, numero_progressive>>::voci_del_diario() {
    return diario_->progressive;
}

// The grid: created whole, all zero, by the line reader; its cells then change only one
// by one through scrivi().
class griglia_celle : public elementi_con_diario<cella, std::vector<cella>> {
public:
    void crea(std::size_t quante) {
        elementi_.assign(quante, cella{});
        svuota_storia();
        righe_.clear();
    }
    void clear() {
        elementi_.clear();
        svuota_storia();
        righe_.clear();
    }

    // The train file's row that placed cell `c` (a signal's cell, a slowdown's start and
    // advance cells), so that the walk can name the row whose cells fail; the latest row
    // that placed it counts.
    void segna_riga(int32_t c, const luogo_campo& riga) { righe_.emplace_back(c, riga); }
    std::optional<luogo_campo> riga_della_cella(int32_t c) const {
        for (auto it = righe_.rbegin(); it != righe_.rend(); ++it) {
            if (it->first == c) {
                return it->second;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<std::pair<int32_t, luogo_campo>> righe_;

    friend struct modello_scenario;
};

using registro_voci = elementi_con_diario<voce, std::array<voce, numero_voci>>;
using registro_progressive =
    elementi_con_diario<campi_progressiva, std::array<campi_progressiva, numero_progressive>>;

struct modello_scenario {
    registro_voci voci;
    griglia_celle celle;       // indices 0 to n_celle once the grid exists
    registro_progressive righe_progressive;  // in the order of voci(81) to voci(83)
    tabella_piano tracciato;   // points 0 to lunghezza_estesa once the plan exists
    std::array<int32_t, numero_montagne> montagne_inizio{};
    std::array<int32_t, numero_montagne> montagne_fine{};
    int32_t n_montagne = 0;

    int32_t scrivi_linea = 0;
    int32_t lunghezza_estesa = 0;
    int32_t n_celle = 0;
    int32_t codice_errore = 0;
    int32_t posizione_errore = 0;
    std::string riga;

    // Who writes cells, records and stretches from now on, for their histories.
    void scrive(const autore_scrittura& autore) {
        celle.autore = autore;
        voci.autore = autore;
        righe_progressive.autore = autore;
    }

    // Every write to a cell or a record goes into `diario` until chiudi_diario().
    void apri_diario(diario_riga& diario) {
        diario.storia_celle = celle.storia_.size();
        diario.storia_voci = voci.storia_.size();
        diario.storia_progressive = righe_progressive.storia_.size();
        diario.righe_delle_celle = celle.righe_.size();
        diario.n_montagne = n_montagne;
        diario.lunghezza_estesa = lunghezza_estesa;
        diario.n_celle = n_celle;
        celle.diario_ = &diario;
        voci.diario_ = &diario;
        righe_progressive.diario_ = &diario;
    }
    void chiudi_diario() {
        celle.diario_ = nullptr;
        voci.diario_ = nullptr;
        righe_progressive.diario_ = nullptr;
    }
    // Puts back what the journal holds, newest first, and empties it.
    void annulla(diario_riga& diario) {
        for (auto it = diario.celle.rbegin(); it != diario.celle.rend(); ++it) {
            celle.elementi_[it->first] = it->second;
        }
        for (auto it = diario.voci.rbegin(); it != diario.voci.rend(); ++it) {
            voci.elementi_[it->first] = it->second;
        }
        for (auto it = diario.progressive.rbegin(); it != diario.progressive.rend(); ++it) {
            righe_progressive.elementi_[it->first] = it->second;
        }
        diario.svuota();
        n_montagne = diario.n_montagne;
        lunghezza_estesa = diario.lunghezza_estesa;
        n_celle = diario.n_celle;
        celle.tronca_storia(diario.storia_celle);
        voci.tronca_storia(diario.storia_voci);
        righe_progressive.tronca_storia(diario.storia_progressive);
        celle.righe_.resize(std::min(celle.righe_.size(), diario.righe_delle_celle));
    }
};
