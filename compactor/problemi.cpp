// The table of problem codes, built from the list in problemi.h.
#include "compactor/problemi.h"

namespace {

// The list macro gives one entry per code, in the list's order, so the table keeps the codes in
// increasing order; the number itself is not stored, since the enum value already carries it.
constexpr descrizione_problema problemi[] = {
#define PROBLEMA_VOCE(nome, numero, posizione, significato) \
    {problema::nome, #nome, significato, posizione},
    PROBLEMI(PROBLEMA_VOCE)
#undef PROBLEMA_VOCE
};

}  // namespace

std::span<const descrizione_problema> tabella_problemi() {
    return problemi;
}

// Scans the table in order; a number missing from the list, such as 23, or any negative number
// gives nullptr.
const descrizione_problema* descrivi_problema(int32_t codice) {
    for (const descrizione_problema& p : problemi) {
        if (numero(p.codice) == codice) {
            return &p;
        }
    }
    return nullptr;
}

// The code is not checked against the table; for example, (16, 3200) gives "problema 16 a 3200 m"
// and (16, nullopt) gives "problema 16".
std::string testa_problema(int32_t codice, std::optional<int32_t> posizione) {
    std::string testa = "problema " + std::to_string(codice);
    if (posizione) {
        testa += " a " + std::to_string(*posizione) + " m";
    }
    return testa;
}

// Any value other than intero1_occupato is treated as the dato_finale slot; the message names the
// slot and ends with the check's own number, 1250 or 1251.
std::string messaggio_intestazione(controllo_intestazione c) {
    const std::string_view posto = c == controllo_intestazione::intero1_occupato
                                       ? "intero1 della voce 85 o valore1 della cella 1"
                                       : "dato_finale della voce 85 o valore2 della cella 1";
    return "un posto riservato (" + std::string(posto) +
           ") è già occupato: il compattatore si ferma con \" Errore n. " +
           std::to_string(numero(c)) + "\" e non scrive i file compatti";
}
