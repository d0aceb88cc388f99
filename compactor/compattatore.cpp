// The compactor's driver and what both reading phases share: the problem record and the
// handling of the source files.
#include "compactor/compattatore.h"

#include "compactor/errore_lettura.h"
#include "compactor/leggibile.h"
#include "compactor/lettore_campi.h"
#include "compactor/testo.h"
#include "comune/errore_esecuzione.h"
#include "comune/sistema_file.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

compattatore::compattatore(cartelle_compattatore cartelle, identita_scenario identita)
    : cartelle_(std::move(cartelle)), identita_(std::move(identita)) {}

// Reading and writing share one directory and the sources are deleted once read; the file seam and
// scrivi_file_linea keep their defaults.
compattatore::compattatore(const std::filesystem::path& cartella, identita_scenario identita)
    : compattatore(cartelle_compattatore{cartella, cartella, true}, std::move(identita)) {}

namespace {

// Steps 1 and 2 of the driver: the plan asked for or not, no code, every record reset.
void inizia(compattatore& c, int32_t j) {
    // The j passed here is a copy, so the driver's own j is not changed by this step.
    c.scrivi_linea = j;
    c.codice_errore = 0;
    // Each record is reset through scrivi, the same accessor the readers write with, rather than
    // by replacing the whole store.
    for (std::size_t i = 0; i < c.voci.size(); ++i) {
        c.voci.scrivi(i) = voce{};
    }
}

}  // namespace

// Unlike the two runs below, an empty grid does not return here: concludi_percorso throws through
// richiedi_griglia.
int compattatore::memorizza_percorso(int32_t& j) {
    inizia(*this, j);
    memorizza_dati();
    return concludi_percorso();
}

// An empty grid returns 0 instead of throwing, so the problems the readers recorded stay for the
// caller to show.
int compattatore::compatta_in_memoria(int32_t& j) {
    inizia(*this, j);
    memorizza_dati();
    if (celle.empty()) {
        return 0;  // the readers have said why there is no grid
    }
    cammina_griglia();
    return controlla_intestazione();
}

void compattatore::richiedi_griglia() const {
    if (celle.empty()) {
        // Without a grid there is nothing to walk or write: the run cannot go on.
        throw errore_esecuzione(
            nomi_file::sorgente_linea(cartelle_.sorgenti, identita_),
            "nessuna griglia di celle creata (problema " + std::to_string(codice_errore) + ")");
    }
}

// The header checks come after the walk so they see the cells as the walk left them, and the
// compact files are written only when both checks return 0.
int compattatore::concludi_percorso() {
    richiedi_griglia();
    cammina_griglia();
    if (const int numero = controlla_intestazione(); numero != 0) {
        return numero;
    }
    scrivi_file_compatti();
    return 0;
}

// Runs the readers in checker mode, so they read on after problems; accepted rows' writes go into
// diario when one is given.
int compattatore::controlla_percorso(int32_t j, diario_lettura* diario) {
    inizia(*this, j);
    memorizza_dati(modo_lettura::controllo, diario);
    if (celle.empty()) {
        return 0;  // the readers have said why there is no grid
    }
    cammina_griglia();
    return controlla_intestazione();
}

// Every per-run list and both kept source texts are cleared first, so a second run on the same
// object starts from nothing.
void compattatore::memorizza_dati(modo_lettura modo, diario_lettura* diario) {
    problemi.clear();
    avvisi.clear();
    testi_avvisi_.clear();
    primo_problema_linea.reset();
    righe_lette.clear();
    righe_progressive = {};
    intestazione.reset();
    testo_linea_.clear();
    testo_treno_.clear();
    try {
        // The train file is read only when the line phase returns true.
        if (leggi_linea(modo, diario)) {
            leggi_treno(modo, diario);
        }
    } catch (const errore_lettura&) {
        // The phase that failed has recorded code 25 where it stands.
        elimina_sorgente(nomi_file::sorgente_linea(cartelle_.sorgenti, identita_));
        // Both sources are deleted whichever phase failed, and only when the directories say so;
        // errore_apertura is not caught and reaches the caller.
        elimina_sorgente(nomi_file::sorgente_treno(cartelle_.sorgenti, identita_));
    }
    // Later writes get an empty author, as the walk also leaves it when it ends.
    scrive({});
}

int compattatore::controlla_intestazione() {
    // Cleared first, so a run whose checks both pass leaves no failure here.
    intestazione.reset();
    const origine_della_riga origine = [this](const luogo_sorgente& l) { return origine_di(l); };
    // What a row left in cell 1's field or record 85's, for the failure to name.
    const auto nota_cella = [&](auto campo, std::string_view nome) {
        std::optional<nota_correlata> nota;
        // The size test guards index 1, and a field still at 0 gives no note.
        if (celle.size() > 1 && campo(celle[1]) != 0) {
            nota = nota_di(celle.chi_ha_scritto(1, campo),
                           "la " + cella_e_metri(1) + " ha " + std::string(nome) + " " +
                               std::to_string(campo(celle[1])),
                           origine);
        }
        if (nota) {
            nota->cella = 1;
        }
        return nota;
    };
    const auto nota_voce = [&](auto campo, std::string_view nome) {
        std::optional<nota_correlata> nota;
        if (campo(voci[85]) != 0) {
            nota = nota_di(
                voci.chi_ha_scritto(85, campo),
                "il record 85 ha " + std::string(nome) + " " + std::to_string(campo(voci[85])),
                origine);
        }
        return nota;
    };
    const auto fallito = [&](controllo_intestazione controllo, std::optional<luogo_sorgente> riga,
                             std::initializer_list<std::optional<nota_correlata>> note) {
        // The check's number is stored, and origine is filled in only when a row is known.
        intestazione = intestazione_fallita{numero(controllo), std::nullopt};
        if (riga) {
            intestazione->origine = origine_di(*riga);
        }
        for (const std::optional<nota_correlata>& nota : note) {
            if (nota) {
                intestazione->correlati.push_back(*nota);
            }
        }
        return numero(controllo);
    };
    // The row named is the last that changed the cell's field; records are named in notes.
    const auto riga_della_cella = [&](auto campo) {
        std::optional<luogo_sorgente> riga;
        // A write whose author has no source file (file nessuno) names no row.
        if (const std::optional<autore_scrittura> a = celle.chi_ha_scritto(1, campo);
            a && a->riga.file != file_sorgente::nessuno) {
            riga = a->riga;
        }
        return riga;
    };
    const auto valore1 = [](const cella& c) { return c.valore1; };
    const auto valore2 = [](const cella& c) { return c.valore2; };
    const auto intero1 = [](const voce& v) { return v.intero1; };
    const auto dato_finale = [](const voce& v) { return v.dato_finale; };
    // at(1) throws std::out_of_range when there is no cell 1, which is what lets the plain
    // indexing below go unchecked.
    if (voci[85].intero1 != 0 || celle.at(1).valore1 != 0) {
        return fallito(controllo_intestazione::intero1_occupato, riga_della_cella(valore1),
                       {nota_cella(valore1, "valore1"), nota_voce(intero1, "intero1")});
    }
    // Taken before the stores below, so the failure names what the readers and the walk left in
    // cell 1, not this check's own write.
    const std::optional<luogo_sorgente> riga_valore2 = riga_della_cella(valore2);
    const std::optional<nota_correlata> nota_valore2 = nota_cella(valore2, "valore2");
    // Once the first check passes these values stay in the model even if the second check fails.
    voci.scrivi(85).intero1 = 610;
    celle.scrivi(1).valore1 = 5121;
    if (voci[85].dato_finale != 0 || celle[1].valore2 != 0) {
        return fallito(controllo_intestazione::dato_finale_occupato, riga_valore2,
                       {nota_valore2, nota_voce(dato_finale, "dato_finale")});
    }
    return 0;
}

problema_registrato& compattatore::registra(problema p, std::optional<int32_t> posizione,
                                            std::optional<origine_problema> origine,
                                            std::string motivo) {
    // The last problem recorded sets the code; the position changes only when one is given, so an
    // earlier position stays otherwise.
    codice_errore = numero(p);
    if (posizione) {
        posizione_errore = *posizione;
    }
    std::filesystem::path file = origine ? origine->file : std::filesystem::path();
    problemi.push_back({p, std::move(file), posizione, std::move(origine), std::move(motivo),
                        std::nullopt, std::nullopt, {}, 0, {}});
    // The reference stays valid only until the next problem is recorded, since push_back may
    // reallocate the vector.
    return problemi.back();
}

void compattatore::registra_sul_file(problema p, const std::filesystem::path& file,
                                     std::string motivo) {
    // No origine is given, so the file is set afterwards on the entry just added.
    registra(p, std::nullopt, std::nullopt, std::move(motivo)).file = file;
}

const problema_registrato* compattatore::problema_in_vigore() const {
    // For example, a code set by hand to 25 while the last recorded problem is 15 gives nullptr.
    if (problemi.empty() || numero(problemi.back().codice) != codice_errore) {
        return nullptr;
    }
    return &problemi.back();
}

std::filesystem::path compattatore::file_di(file_sorgente file) const {
    // Any value other than treno, nessuno included, gives the line source.
    return file == file_sorgente::treno ? nomi_file::sorgente_treno(cartelle_.sorgenti, identita_)
                                        : nomi_file::sorgente_linea(cartelle_.sorgenti, identita_);
}

std::string_view compattatore::testo_del_campo(file_sorgente file, const campo_letto& campo) const {
    const std::string_view testo = file == file_sorgente::linea ? testo_linea_ : testo_treno_;
    // A field beyond the kept text, for example before conserva_testo has run, gives an empty view
    // rather than reading out of range.
    if (campo.fine > testo.size() || campo.inizio() > campo.fine) {
        return {};
    }
    return testo.substr(campo.inizio(), campo.fine - campo.inizio());
}

std::string_view compattatore::riga_di(const luogo_sorgente& luogo) const {
    std::string_view riga = luogo.file == file_sorgente::treno ? testo_treno_ : testo_linea_;
    // A start past the end is clamped to the end, giving an empty line; the cut at the first CR or
    // LF keeps a CRLF line end out.
    riga = riga.substr(std::min(luogo.luogo.inizio_riga, riga.size()));
    return riga.substr(0, riga.find_first_of("\r\n"));
}

origine_problema compattatore::origine_di(const luogo_sorgente& luogo) const {
    return origine_problema::della_riga(file_di(luogo.file), luogo.luogo, riga_di(luogo));
}

void compattatore::avvisa(avviso tipo, file_sorgente file, std::optional<luogo_campo> luogo,
                          std::string_view testo) {
    avviso_conservato a{tipo, file,        luogo.has_value(), luogo.value_or(luogo_campo{}),
                        0,    testo.size()};
    // Rows that repeat one mistake give one text: it is stored once.
    if (!avvisi.empty() && avvisi.back().lunghezza_testo == testo.size() &&
        std::string_view(testi_avvisi_).substr(avvisi.back().inizio_testo, testo.size()) == testo) {
        a.inizio_testo = avvisi.back().inizio_testo;
    } else {
        a.inizio_testo = testi_avvisi_.size();
        testi_avvisi_ += testo;
    }
    avvisi.push_back(a);
}

void compattatore::avvisa(avviso tipo, file_sorgente file, std::optional<luogo_campo> luogo,
                          std::string_view testo, std::pair<std::size_t, std::size_t> sostituzione) {
    avvisa(tipo, file, luogo, testo);
    // The suggestion is kept only when it lies inside the text and fits in 16 bits: with a 10-byte
    // text, (4, 6) is kept but (5, 6) is not, leaving an empty suggestion.
    if (sostituzione.first + sostituzione.second <= testo.size() &&
        sostituzione.first + sostituzione.second <= UINT16_MAX) {
        avvisi.back().inizio_sostituzione = static_cast<uint16_t>(sostituzione.first);
        avvisi.back().lunghezza_sostituzione = static_cast<uint16_t>(sostituzione.second);
    }
}

// Warnings before da, which were recorded before the refused row was read, are never touched;
// remove_if keeps the order of the ones that stay.
void compattatore::ritira_avvisi_della_riga(std::size_t da) {
    const auto via =
        std::remove_if(avvisi.begin() + static_cast<std::ptrdiff_t>(da), avvisi.end(),
                       [](const avviso_conservato& a) { return dice_cosa_fa_la_riga(a.tipo); });
    avvisi.erase(via, avvisi.end());
    // Texts are stored in the warnings' order, so the last warning's text ends the store.
    testi_avvisi_.resize(
        avvisi.empty() ? 0 : avvisi.back().inizio_testo + avvisi.back().lunghezza_testo);
}

avviso_registrato compattatore::avviso_di(const avviso_conservato& a) const {
    const std::string_view testo = testo_di(a);
    avviso_registrato r{a.tipo, file_di(a.file), std::nullopt, std::string(testo),
                        std::string(testo.substr(a.inizio_sostituzione, a.lunghezza_sostituzione))};
    if (a.ha_luogo) {
        r.origine = origine_di({a.file, a.luogo});
    }
    // Set only through confronta_con; without it the warning carries no note.
    if (a.precedente.file != file_sorgente::nessuno) {
        r.correlati.push_back(
            {std::string(riga_confrontata(a.tipo)), std::nullopt, origine_di(a.precedente)});
    }
    return r;
}

void compattatore::elimina_sorgente(const std::filesystem::path& file) const {
    if (cartelle_.elimina_sorgenti) {
        // The deletion goes through the file seam.
        cartelle_.sistema->elimina(file);
    }
}

std::string compattatore::leggi_sorgente(const std::filesystem::path& file) {
    try {
        return leggi_file_intero(file, *cartelle_.sistema);
    } catch (const errore_apertura&) {
        throw;  // not the source's content: the run stops, naming it
    } catch (const errore_esecuzione& e) {
        std::string motivo = e.what();
        if (file == nomi_file::sorgente_treno(cartelle_.sorgenti, identita_)) {
            motivo = treno_mancante(file).value_or(motivo);
        }
        registra_sul_file(problema::errore_di_lettura, file, motivo);
        throw errore_lettura(e.what());
    }
}

std::optional<std::string> compattatore::treno_mancante(const std::filesystem::path& file) const {
    // The directory is listed through the same seam the file was read through.
    const std::vector<std::string> nomi =
        cartelle_.sistema->nomi_nella_cartella(file.parent_path());
    if (std::find(nomi.begin(), nomi.end(), file.filename().string()) != nomi.end()) {
        return std::nullopt;  // there, but unreadable: the reader's own reason stands
    }
    // The trains of this scenario whose sources are beside it, in order.
    std::vector<std::string> treni;
    for (const std::string& nome : nomi) {
        if (nomi_file::tipo_di(nome) != nomi_file::tipo_file::sorgente_treno) {
            continue;
        }
        // A name counts only when it is a train source whose root pairs with an identity of this
        // same scenario.
        const std::optional<identita_scenario> coppia = nomi_file::abbina(
            nomi_file::radice(nome),
            [&](const identita_scenario& i) { return i.nome_scenario == identita_.nome_scenario; });
        if (coppia) {
            treni.push_back(coppia->numero_treno);
        }
    }
    // The sort is on strings, so "10" comes before "9".
    std::sort(treni.begin(), treni.end());
    std::string motivo = file.string() + ": nessun file con questo nome";
    if (treni.empty()) {
        return motivo + "; nessun treno di " + identita_.nome_scenario + " in questa cartella";
    }
    std::string elenco;
    for (const std::string& t : treni) {
        elenco += (elenco.empty() ? "" : ", ") + t;
    }
    motivo += "; i treni di " + identita_.nome_scenario + " qui: " + elenco;
    // The nearest of them, or the only one.
    const std::vector<std::string_view> candidati(treni.begin(), treni.end());
    std::string_view vicino = piu_vicina(identita_.numero_treno, candidati);
    // When piu_vicina finds none, the one train there is suggested anyway; with two or more, none
    // is suggested.
    if (vicino.empty() && treni.size() == 1) {
        vicino = treni.front();
    }
    if (!vicino.empty()) {
        motivo += "; forse " + std::string(vicino) + "?";
    }
    return motivo;
}

namespace {
// Bytes of a line kept on each side of the field's first byte.
constexpr std::size_t prima_del_campo = 60;
// Example: a field at column 200 (byte 199) of a 500-byte line keeps bytes 139 to 298, with "..."
// on both sides and tagliati set to 139.
constexpr std::size_t dopo_il_campo = 100;
constexpr std::string_view taglio = "...";
}  // namespace

origine_problema origine_problema::della_riga(std::filesystem::path file, const luogo_campo& luogo,
                                              std::string_view riga) {
    origine_problema o{std::move(file), luogo, {}, 0};
    // Column 0 and column 1 both stand for byte 0, and a column past the line's end is clamped to
    // it.
    const std::size_t campo =
        std::min(riga.size(), luogo.colonna > 1 ? static_cast<std::size_t>(luogo.colonna - 1) : 0);
    const std::size_t da = campo > prima_del_campo ? campo - prima_del_campo : 0;
    const std::size_t a = std::min(riga.size(), campo + dopo_il_campo);
    if (da > 0) {
        o.testo_riga = taglio;
    }
    o.testo_riga += riga.substr(da, a - da);
    if (a < riga.size()) {
        o.testo_riga += taglio;
    }
    o.tagliati = da;
    return o;
}

int origine_problema::colonna_fine() const {
    const std::size_t inizio = colonna_nel_testo();
    // The field's length is measured in testo_riga from where it starts there, then added to its
    // column in the file.
    return luogo.colonna + static_cast<int>(fine_del_campo(testo_riga, inizio) -
                                            std::min(inizio, testo_riga.size()));
}

std::size_t origine_problema::colonna_nel_testo() const {
    const std::size_t colonna = luogo.colonna > 1 ? static_cast<std::size_t>(luogo.colonna - 1) : 0;
    // The byte index, less the bytes cut, plus the three bytes of "...": for column 200 with 139
    // cut, 199 - 139 + 3 = 63.
    return tagliati > 0 ? colonna - tagliati + taglio.size() : colonna;
}
