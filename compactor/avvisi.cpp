// Names of the checker's warnings.
#include "compactor/avvisi.h"

// Each enumerator returns its own spelling; the return after the switch is reached only by a value
// that matches no case, such as an integer cast to the enumeration.
std::string_view nome_avviso(avviso a) {
    switch (a) {
        case avviso::campo_sconosciuto: return "campo_sconosciuto";
        case avviso::testo_su_piu_righe: return "testo_su_piu_righe";
        case avviso::treno_senza_righe: return "treno_senza_righe";
        case avviso::byte_di_controllo: return "byte_di_controllo";
        case avviso::righe_non_lette: return "righe_non_lette";
        case avviso::stazioni_fuori_ordine: return "stazioni_fuori_ordine";
        case avviso::orario_all_indietro: return "orario_all_indietro";
        case avviso::velocita_non_multipla_di_5: return "velocita_non_multipla_di_5";
        case avviso::riga_generale_ripetuta: return "riga_generale_ripetuta";
        case avviso::lunghezza_ripetuta: return "lunghezza_ripetuta";
        case avviso::posizioni_fuori_ordine: return "posizioni_fuori_ordine";
        case avviso::curve_sovrapposte: return "curve_sovrapposte";
        case avviso::sezione_sconosciuta: return "sezione_sconosciuta";
    }
    return "avviso";
}

// Every enumerator is listed, with no default, so the six that say what the row does to the
// scenario are the only true ones; ritira_avvisi_della_riga drops exactly these when a row is
// refused.
bool dice_cosa_fa_la_riga(avviso a) {
    switch (a) {
        case avviso::orario_all_indietro:
        case avviso::velocita_non_multipla_di_5:
        case avviso::riga_generale_ripetuta:
        case avviso::lunghezza_ripetuta:
        case avviso::posizioni_fuori_ordine:
        case avviso::curve_sovrapposte: return true;
        case avviso::campo_sconosciuto:
        case avviso::testo_su_piu_righe:
        case avviso::treno_senza_righe:
        case avviso::byte_di_controllo:
        case avviso::righe_non_lette:
        case avviso::stazioni_fuori_ordine:
        case avviso::sezione_sconosciuta: return false;
    }
    return false;
}

// Only four warnings compare with an earlier row; avviso_di adds this text as a note only when the
// kept warning's precedente names a file, and the others get an empty view.
std::string_view riga_confrontata(avviso a) {
    switch (a) {
        case avviso::stazioni_fuori_ordine: return "la stazione precedente";
        case avviso::orario_all_indietro: return "la partenza dalla stazione precedente";
        case avviso::posizioni_fuori_ordine: return "la riga precedente";
        case avviso::curve_sovrapposte: return "la curva precedente";
        default: return {};
    }
}
