// The table of problem codes, built from the list in problemi.h.
#include "compactor/problemi.h"

namespace {

constexpr descrizione_problema problemi[] = {
#define PROBLEMA_VOCE(nome, numero, posizione, significato) \
    {problema::nome, #nome, significato, posizione},
    PROBLEMI(PROBLEMA_VOCE)
#undef PROBLEMA_VOCE
};

constexpr descrizione_controllo controlli[] = {
#define CONTROLLO_VOCE(nome, numero, posto) {controllo_intestazione::nome, #nome, posto},
    CONTROLLI_INTESTAZIONE(CONTROLLO_VOCE)
#undef CONTROLLO_VOCE
};

}  // namespace

std::span<const descrizione_problema> tabella_problemi() {
    return problemi;
}

const descrizione_problema* descrivi_problema(int32_t codice) {
    for (const descrizione_problema& p : problemi) {
        if (numero(p.codice) == codice) {
            return &p;
        }
    }
    return nullptr;
}

std::string testa_problema(int32_t codice, std::optional<int32_t> posizione) {
    std::string testa = "problema " + std::to_string(codice);
    if (posizione) {
        testa += " a " + std::to_string(*posizione) + " m";
    }
    return testa;
}

std::span<const descrizione_controllo> tabella_controlli_intestazione() {
    return controlli;
}

std::string messaggio_intestazione(controllo_intestazione c) {
    std::string_view posto;
    for (const descrizione_controllo& d : controlli) {
        if (d.codice == c) {
            posto = d.posto;
        }
    }
    return "un posto riservato (" + std::string(posto) +
           ") è già occupato: il compattatore si ferma con \" Errore n. " +
           std::to_string(numero(c)) + "\" e non scrive i file compatti";
}
