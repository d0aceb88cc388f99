// The proposal's ground: the files' names for the messages, the cells as the rows see them,
// and the check that the records, the cells and the plan describe one route.
#include "tools/decompila/proposta.h"

#include "compactor/arrotonda.h"
#include "compactor/compattatore.h"

namespace decompilazione {

proposta::proposta(const file_compatti_decodificati& f, const identita_scenario& id,
                   bool senza_linea)
    : f_(f), id_(id), senza_linea_(senza_linea) {
    // The names are built with an empty folder and only the file name is kept, so the messages
    // name files without a path.
    nome_celle_ = nomi_file::celle_compatte("", id).filename().string();
    nome_voci_ = nomi_file::voci_compatte("", id).filename().string();
    nome_piano_ = nomi_file::linea_compatta("", id).filename().string();
}

cella proposta::oggetto(std::size_t i) const {
    // A copy, so clearing the header slots below never changes f_.celle.
    cella c = f_.celle[i];
    if (i == 1) {  // the header slots: 5121 and the plain scenario code
        c.valore1 = 0;
        c.valore2 = 0;
    }
    return c;
}

std::string proposta::dove_cella(std::size_t i) const {
    return nome_celle_ + ": cella " + std::to_string(i) + " (" + std::to_string(50 * i) + " m)";
}

// The checks run in this order: length range, cell count, plan size, names. The first failure adds
// one message and returns false. Records 84-86 are read, so f_.voci must hold at least 87 entries.
bool proposta::controlla_struttura() {
    const int64_t lunghezza = f_.voci[84].dato2;
    if (lunghezza < 0 || lunghezza > lunghezza_percorso_massima) {
        non_esprimibile.push_back(nome_voci_ + ": record 84: lunghezza del percorso " +
                                  std::to_string(lunghezza) + " m, fuori da 0 - 1000000 m");
        return false;
    }
    const int64_t estesa = lunghezza + metri_oltre_il_percorso;
    // The cells cover the route plus metri_oltre_il_percorso in 50 m steps, rounded, plus cell 0.
    // If estesa were 1020, n_celle_ would be round(20.4) = 20, so 21 cells would be expected.
    n_celle_ = static_cast<int32_t>(arrotonda(static_cast<double>(estesa) / 50.0));
    if (f_.celle.size() != static_cast<std::size_t>(n_celle_) + 1) {
        non_esprimibile.push_back(nome_celle_ + ": " + std::to_string(f_.celle.size()) +
                                  " celle, ma un percorso di " + std::to_string(lunghezza) +
                                  " m (record 84) ne ha " + std::to_string(n_celle_ + 1));
        return false;
    }
    // The plan has one point per metre of the extended route, with both ends included. An estesa
    // of 1020 means 1021 points. The check is skipped when there is no plan.
    if (f_.piano && f_.piano->size() != static_cast<std::size_t>(estesa) + 1) {
        non_esprimibile.push_back(nome_piano_ + ": " + std::to_string(f_.piano->size()) +
                                  " punti, ma un percorso di " + std::to_string(lunghezza) +
                                  " m (record 84) ne ha " + std::to_string(estesa + 1));
        return false;
    }
    // The names in records 85 and 86 must match the scenario name and train number taken from the
    // file names.
    if (f_.voci[85].nome != id_.nome_scenario || f_.voci[86].nome != id_.numero_treno) {
        non_esprimibile.push_back(nome_voci_ + ": i record 85 e 86 nominano lo scenario \"" +
                                  f_.voci[85].nome + "\" e il treno \"" + f_.voci[86].nome +
                                  "\", non quelli dei nomi dei file");
        return false;
    }
    return true;
}

}  // namespace decompilazione
