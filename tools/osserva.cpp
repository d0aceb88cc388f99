// compattatore osserva: the folder watched through the file seam, saves gathered into
// bursts, each scenario concerned compacted from the bytes of its sources while stable.
#include "tools/osserva.h"

#include "compactor/testo.h"
#include "comune/errore_esecuzione.h"
#include "comune/identita.h"
#include "comune/osservatore.h"
#include "comune/sistema_file.h"
#include "tools/raffiche.h"
#include "tools/scenari.h"
#include "tools/strumento.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A source saved under its own name; hidden names (editors' scratch and lock files) are
// left alone.
bool e_sorgente(const std::string& nome) {
    const nomi_file::tipo_file tipo = nomi_file::tipo_di(nome);
    return !nome.starts_with(".") && (tipo == nomi_file::tipo_file::sorgente_linea ||
                                      tipo == nomi_file::tipo_file::sorgente_treno);
}

// A file's size and last write time, compared before and after reading to tell whether a source
// changed in between.
struct impronta {
    std::uintmax_t dimensione = 0;
    fs::file_time_type tempo{};
    bool operator==(const impronta&) const = default;
};

// Returns nothing when either query fails, as it does for a missing file.
std::optional<impronta> impronta_di(const fs::path& file) {
    std::error_code codice;
    const std::uintmax_t dimensione = fs::file_size(file, codice);
    if (codice) {
        return std::nullopt;
    }
    const fs::file_time_type tempo = fs::last_write_time(file, codice);
    if (codice) {
        return std::nullopt;
    }
    return impronta{dimensione, tempo};
}

// Local time as HH:MM:SS, used at the start of each log line.
std::string ora() {
    const std::time_t adesso = std::time(nullptr);
    char testo[16];
    std::strftime(testo, sizeof testo, "%H:%M:%S", std::localtime(&adesso));
    return testo;
}

// One pair compacted in memory from its sources' bytes, taken while they did not change;
// the compact files are written only if the sources are still those bytes.
void compatta_in_memoria_e_scrivi(const fs::path& cartella, const identita_scenario& id, std::ostream& uscita,
                       std::ostream& errori) {
    // Index 0 is the line source and index 1 the train source, here and in prima and testi.
    const fs::path sorgenti[2] = {nomi_file::sorgente_linea(cartella, id),
                                  nomi_file::sorgente_treno(cartella, id)};
    // Names found on disk reach the terminal with no byte that could steer it.
    const std::string mostrata = senza_controlli(cartella.string(), false);
    uscita << "[" << ora() << "] compatta " << mostrata << " "
           << senza_controlli(id.nome_scenario, false) << " "
           << senza_controlli(id.numero_treno, false) << "\n";
    std::optional<impronta> prima[2];
    std::string testi[2];
    try {
        for (int i = 0; i < 2; ++i) {
            // Each fingerprint is taken before its file is read, so a save that lands during the
            // read shows up later as a different fingerprint.
            prima[i] = impronta_di(sorgenti[i]);
            testi[i] = leggi_file_intero(sorgenti[i]);
        }
    } catch (const errore_esecuzione& e) {
        errori << "compattatore: " << senza_controlli(e.what(), false) << "\n";
        return;
    }
    const auto invariate = [&] {
        return impronta_di(sorgenti[0]) == prima[0] && impronta_di(sorgenti[1]) == prima[1];
    };
    const auto in_scrittura = [&] {
        errori << "compattatore: " << mostrata
               << ": sorgenti cambiate durante la lettura: nessun file compatto scritto, si "
                  "rileggono al prossimo salvataggio\n";
    };
    // A missing source, or one whose fingerprint has moved, is treated as still being written.
    // Nothing is compacted, and the next save triggers another attempt.
    if (!prima[0] || !prima[1] || !invariate()) {
        in_scrittura();
        return;
    }
    // Compaction works on the bytes already read and keeps its output in memory, so whatever is
    // written comes from exactly the fingerprinted text.
    richiesta r;
    r.cartella = cartella;
    r.identita = id;
    r.testi = sorgenti_in_memoria{std::move(testi[0]), std::move(testi[1])};
    r.uscita = uscita_compatta::in_memoria;
    const esito e = esegui(r);
    // The written names and any problems are gathered first and only printed once writing has been
    // tried.
    std::ostringstream nomi;
    std::ostringstream problemi;
    try {
        scrivi_esito_compatta(e, nomi, problemi);
        // Checked again after compaction: if a save happened meanwhile, the result is dropped
        // instead of writing files built from the older text.
        if (!invariate()) {
            in_scrittura();
            return;
        }
        if (!e.file.empty()) {
            // The blocco_cartella object stays alive across every replacement in the loop.
            const blocco_cartella blocco(cartella, "compattatore");
            for (const file_compatto& f : e.file) {
                sostituisci_file(f.percorso, f.byte);
            }
        }
    } catch (const std::exception& x) {  // errore_esecuzione and the library's own
        // A failure while writing is reported with the other problems, and the names already
        // gathered are still printed.
        problemi << "compattatore: " << senza_controlli(x.what(), false) << "\n";
    }
    uscita << nomi.str() << std::flush;
    errori << problemi.str() << std::flush;
}

void giro(const fs::path& cartella, const std::optional<identita_scenario>& coppia,
          const std::set<std::string>& salvati, std::ostream& uscita, std::ostream& errori) {
    std::vector<identita_scenario> coppie;
    // When a pair is given, only that pair is considered; otherwise every train of every scenario
    // found in the folder is.
    if (coppia) {
        coppie.push_back(*coppia);
    } else {
        for (const scenario_trovato& s : trova_scenari(cartella, false).scenari) {
            for (const std::string& t : s.treni) {
                coppie.push_back({s.nome, t});
            }
        }
    }
    for (const identita_scenario& id : coppie) {
        // Sources are matched by bare file name, built with an empty folder, against the names
        // saved in the burst. A pair is compacted when either of its two sources was saved.
        if (salvati.contains(nomi_file::sorgente_linea({}, id).string()) ||
            salvati.contains(nomi_file::sorgente_treno({}, id).string())) {
            compatta_in_memoria_e_scrivi(cartella, id, uscita, errori);
        }
    }
    uscita << std::flush;
}

}  // namespace

int comando_osserva(const fs::path& cartella, const std::optional<identita_scenario>& coppia,
                    std::ostream& uscita, std::ostream& errori,
                    const std::function<void()>& dopo) {
    std::error_code codice;
    // Anything other than an existing directory stops the command before watching begins.
    if (!fs::is_directory(cartella, codice)) {
        throw errore_esecuzione(cartella, "cartella non trovata");
    }
    osservatore_cartella osservatore(cartella);
    errori << "compattatore: in osservazione di " << senza_controlli(cartella.string(), false)
           << " (Ctrl-C per finire)\n"
           << std::flush;
    // Runs until the watcher's wait yields nothing. Each burst of saved source names is compacted,
    // and then dopo is called if it is set.
    segui_raffiche({[&](std::chrono::milliseconds attesa) { return osservatore.attendi(attesa); }},
                   e_sorgente, [&](const std::set<std::string>& salvati) {
                       giro(cartella, coppia, salvati, uscita, errori);
                       if (dopo) {
                           dopo();
                       }
                   });
    return stato_uscita::fatto;
}
