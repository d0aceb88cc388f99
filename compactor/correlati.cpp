// The notes that tie a problem to the other rows it concerns: who put what into a cell.
#include "compactor/compattatore.h"
#include "compactor/griglia.h"
#include "compactor/leggibile.h"

#include <string>

std::optional<nota_correlata> compattatore::nota_di(const std::optional<autore_scrittura>& autore,
                                                    std::string messaggio,
                                                    const origine_della_riga& origine) {
    // No note when no writer is known or the writer's row comes from no source file, so the caller
    // decides what to show instead.
    if (!autore || autore->riga.file == file_sorgente::nessuno) {
        return std::nullopt;
    }
    // The last field is true only when the writer acted under a walk rule rather than writing the
    // cell directly.
    return nota_correlata{std::move(messaggio), std::nullopt, origine(autore->riga),
                          autore->regola != regola_cammino::nessuna};
}

nota_correlata compattatore::nota_sulla_cella(int64_t c, const origine_della_riga& origine) const {
    std::string messaggio = "la " + cella_e_metri(c);
    const cella* occupata = cella_in_griglia(*this, c);
    if (occupata == nullptr) {
        // A cell off the grid has no writer to ask, so the note keeps only the message and the
        // cell index.
        return {messaggio + " è fuori dalla griglia", static_cast<int32_t>(c)};
    }
    messaggio += " ha già: " + std::string(nome_tipo_cella(occupata->tipo));
    // The writer is looked up for the cell's type field, the one the message reports.
    const std::optional<autore_scrittura> autore =
        celle.chi_ha_scritto(static_cast<std::size_t>(c), [](const cella& x) { return x.tipo; });
    // Without a known writer the note carries the message alone, with no row of origin.
    nota_correlata nota =
        nota_di(autore, messaggio, origine).value_or(nota_correlata{std::move(messaggio)});
    nota.cella = static_cast<int32_t>(c);
    return nota;
}
