// The confirmation: the proposed sources compacted again in memory, with the compactor's own
// readers, walk and header checks, and what that compaction gives compared with the input.
#pragma once

#include "compactor/esecuzione.h"
#include "tools/decompila/decompila.h"
#include "tools/decompila/proposta.h"

#include <string>
#include <vector>

namespace decompilazione {

// The compaction of the proposed sources, up to the header checks with the scenario codes
// stored: the model the compact files would hold.
struct compattazione {
    esito e;
    // 0, the header check that failed, or -1 when the sources made no grid.
    int intestazione = 0;
    const modello_scenario& modello() const { return *e.modello; }
};

compattazione compatta_in_prova(const identita_scenario& identita, const std::string& linea,
                                const std::string& treno, bool senza_linea);

// Where the compaction differs from the decoded files, each difference naming its file
// and record, cell or point (confronto.cpp).
std::vector<std::string> differenze(const compattazione& r, const file_compatti_decodificati& f,
                                    const proposta& p);

// The problems a compaction recorded, as "problema N a P m: ..." lines.
std::vector<std::string> problemi_registrati(const std::vector<problema_registrato>& problemi);

}  // namespace decompilazione
