// compattatore decompila: DIR's compact files read under its lock, the sources proposed and
// confirmed, then both written into the output folder under its lock, or neither.
#include "compactor/formato.h"
#include "comune/errore_esecuzione.h"
#include "comune/sistema_file.h"
#include "comune/stato_uscita.h"
#include "tools/decompila/decompila.h"
#include "tools/file_compatti.h"
#include "tools/strumento.h"

#include <cmath>
#include <ostream>

namespace {

// Both sources or neither: each goes to its temporary file first; when the second cannot
// take its place, the first is put back as it was.
void scrivi_entrambe(const std::filesystem::path& linea, const std::string& testo_linea,
                     const std::filesystem::path& treno, const std::string& testo_treno) {
    std::optional<std::string> linea_prima;
    std::error_code codice;
    if (std::filesystem::exists(linea, codice)) {
        linea_prima = leggi_file_intero(linea);
    }
    file_sostitutivo primo(linea);
    primo.scrivi(testo_linea);
    file_sostitutivo secondo(treno);
    secondo.scrivi(testo_treno);
    primo.conferma();
    try {
        secondo.conferma();
    } catch (...) {
        if (linea_prima) {
            sostituisci_file(linea, *linea_prima);
        } else {
            std::filesystem::remove(linea, codice);
        }
        throw;
    }
}

// The plan file read at once when it is laid out as a compactor writes it for a route of
// `lunghezza` m: Integers (0, 0) and (0, 1), finite Doubles, two empty points; nullopt
// otherwise, and the general reader then says what is wrong with it.
std::optional<tabella_piano> piano_come_scritto(const std::filesystem::path& file,
                                                int32_t lunghezza) {
    if (lunghezza < 0 || lunghezza > lunghezza_percorso_massima) {
        return std::nullopt;
    }
    const std::size_t punti = static_cast<std::size_t>(lunghezza) + metri_oltre_il_percorso + 1;
    const std::size_t colonna = 4 + 4 + 10 * (punti - 4) + 2 + 2;
    bool adatto = true;
    const std::string dati =
        leggi_file_regolare(file, [&](std::uintmax_t byte) { adatto = byte == 2 * colonna; });
    if (!adatto || dati.size() != 2 * colonna) {
        return std::nullopt;
    }
    tabella_piano piano(punti);
    piano.segna_doppi(2, punti - 3);
    for (std::size_t c = 0; c < 2; ++c) {
        const char* inizio = dati.data() + c * colonna;
        if (formato::prendi_le<uint16_t>(inizio) != formato::codice_integer ||
            formato::prendi_le<int16_t>(inizio + 2) != 0 ||
            formato::prendi_le<uint16_t>(inizio + 4) != formato::codice_integer ||
            formato::prendi_le<int16_t>(inizio + 6) != static_cast<int16_t>(c) ||
            formato::prendi_le<uint16_t>(inizio + colonna - 4) != formato::codice_vuoto ||
            formato::prendi_le<uint16_t>(inizio + colonna - 2) != formato::codice_vuoto) {
            return std::nullopt;
        }
        for (std::size_t i = 2; i + 2 < punti; ++i) {
            const char* v = inizio + 8 + 10 * (i - 2);
            const double d = formato::prendi_le<double>(v + 2);
            if (formato::prendi_le<uint16_t>(v) != formato::codice_double || !std::isfinite(d)) {
                return std::nullopt;
            }
            if (c == 0) {
                piano.metti_doppi(i, d, 0);
            } else {
                piano.metti_doppi(i, piano.valori()[i], d);
            }
        }
    }
    piano.imposta(0, {int16_t{0}, int16_t{0}});
    piano.imposta(1, {int16_t{0}, int16_t{1}});
    return piano;
}

// DIR's compact files, decoded under its lock; the plan only without senza_linea.
file_compatti_decodificati leggi_compatti(const std::filesystem::path& cartella,
                                          const identita_scenario& identita, bool senza_linea) {
    file_compatti_decodificati compatti;
    const blocco_cartella blocco(cartella, "compattatore");
    compatti.voci = leggi_voci(nomi_file::voci_compatte(cartella, identita));
    compatti.celle = leggi_celle(nomi_file::celle_compatte(cartella, identita));
    if (!senza_linea) {
        const std::filesystem::path file = nomi_file::linea_compatta(cartella, identita);
        compatti.piano = piano_come_scritto(file, compatti.voci[84].dato2);
        if (!compatti.piano) {
            compatti.piano = leggi_piano(file);
        }
    }
    return compatti;
}

// Every difference, its file named with the folder, then what was done about them.
void elenca_differenze(const esito_decompila& esito, const std::filesystem::path& cartella,
                       const char* conclusione, std::ostream& errori) {
    for (const std::string& d : esito.differenze) {
        const std::size_t fine_nome = d.find(": ");
        if (fine_nome == std::string::npos) {
            errori << d << "\n";
        } else {
            errori << (cartella / d.substr(0, fine_nome)).string() << d.substr(fine_nome) << "\n";
        }
    }
    errori << "compattatore: " << conclusione << "\n";
}

void crea_cartella(const std::filesystem::path& uscita) {
    std::error_code codice;
    std::filesystem::create_directories(uscita, codice);
    if (codice) {
        throw errore_esecuzione(uscita,
                                "creazione della cartella non riuscita: " + codice.message());
    }
}

// The two sources written into the output folder, unless one is there already and may not
// be replaced; returns their paths.
std::pair<std::filesystem::path, std::filesystem::path> scrivi_sorgenti(
    const esito_decompila& esito, const std::filesystem::path& uscita,
    const identita_scenario& identita, bool sovrascrivi) {
    std::error_code codice;
    const std::filesystem::path linea = nomi_file::sorgente_linea(uscita, identita);
    const std::filesystem::path treno = nomi_file::sorgente_treno(uscita, identita);
    if (!sovrascrivi) {
        for (const auto& file : {linea, treno}) {
            if (std::filesystem::exists(std::filesystem::symlink_status(file, codice))) {
                throw errore_esecuzione(file,
                                        "il file sorgente esiste già: nessuna sorgente "
                                        "scritta (--sovrascrivi per sostituirlo)");
            }
        }
    }
    scrivi_entrambe(linea, esito.linea, treno, esito.treno);
    return {linea, treno};
}

}  // namespace

int decompila_scenario(const std::filesystem::path& cartella, const identita_scenario& identita,
                       const std::filesystem::path& uscita, const opzioni_decompila& opzioni,
                       std::ostream& esito_flusso, std::ostream& errori) {
    std::error_code codice;
    if (!std::filesystem::is_directory(cartella, codice)) {
        throw errore_esecuzione(cartella, "cartella non trovata");
    }
    const esito_decompila esito = decompila_file(
        leggi_compatti(cartella, identita, opzioni.senza_linea), identita, opzioni.senza_linea);
    const bool uguali = esito.differenze.empty();
    if (!uguali && (!opzioni.parziale || esito.linea.empty())) {
        elenca_differenze(esito, cartella,
                          "nessuna sorgente scritta: i file compatti contengono ciò che nessuna "
                          "sorgente produce (sopra il file, il record o la cella e il perché)",
                          errori);
        return stato_uscita::errore_esecuzione;
    }
    crea_cartella(uscita);
    const blocco_cartella blocco(uscita, "compattatore");
    const auto [linea, treno] = scrivi_sorgenti(esito, uscita, identita, opzioni.sovrascrivi);
    esito_flusso << linea.string() << "\n" << treno.string() << "\n";
    for (const std::string& p : esito.problemi) {
        errori << "nota: le sorgenti scritte, compattate, registrano il " << p << "\n";
    }
    if (!uguali) {
        elenca_differenze(
            esito, cartella,
            "sorgenti scritte, ma compattate differiscono dai file compatti dove elencato", errori);
        return stato_uscita::problema_registrato;
    }
    return stato_uscita::fatto;
}
