/*
 * Turns stored numbers and cell type codes into the text an author reads. nome_tipo_cella expands
 * the TIPI_CELLA list into switch cases. in_unita converts through numero_in_unita and then prints
 * either a clock time or the number with its unit. valore_e_unita puts the raw number first
 * whenever the conversion changes it.
 */
#include "compactor/leggibile.h"

#include <cstdio>

std::string_view nome_tipo_cella(uint8_t tipo) {
    switch (tipo) {
#define NOME_TIPO_CELLA(nome, codice, parole) \
    case codice: return parole;
        TIPI_CELLA(NOME_TIPO_CELLA)
#undef NOME_TIPO_CELLA
        default: return "tipo sconosciuto";
    }
}

std::string in_unita(int64_t valore, const misura& come) {
    const int64_t letto = numero_in_unita(valore, come);
    if (come.ora_del_giorno) {
        // A departure after midnight of the next day keeps counting hours.
        const char* segno = letto < 0 ? "-" : "";
        const int64_t s = letto < 0 ? -letto : letto;
        char testo[32];
        // Hours do not wrap at 24: 62880 prints as 17:28:00, 90000 as 25:00:00, and -3600 as
        // -01:00:00.
        std::snprintf(testo, sizeof testo, "%s%02lld:%02lld:%02lld", segno,
                      static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                      static_cast<long long>(s % 60));
        return testo;
    }
    return come.unita.empty() ? std::to_string(letto)
                              : std::to_string(letto) + " " + std::string(come.unita);
}

std::string valore_e_unita(int64_t valore, const misura& come) {
    if (come.unita.empty() && !come.ora_del_giorno) {
        return std::to_string(valore);
    }
    // With scarto 0 and fattore 1 the converted number equals the stored one, so only "80 %" is
    // shown, not "80 (80 %)".
    const bool cambia = come.scarto != 0 || come.fattore != 1 || come.ora_del_giorno;
    return cambia ? std::to_string(valore) + " (" + in_unita(valore, come) + ")"
                  : in_unita(valore, come);
}

std::string cella_e_metri(int64_t c) {
    // Each cell covers 50 m: cell 17 covers 850–900 m.
    return "cella " + std::to_string(c) + " (" + std::to_string(c * 50) + "–" +
           std::to_string(c * 50 + 50) + " m)";
}
