// The train source proposed from the compact files: the general rows from the records 84
// and 86, the speed and adhesion runs from the cells, the stations from the records 1-80;
// the slowdowns, signals and points are in proposta_memorie_treno.cpp.
#include "compactor/regole_memorie.h"
#include "compactor/righe_formato.h"
#include "tools/decompila/proposta.h"

#include <algorithm>

namespace decompilazione {

namespace {

// A station record as a row refused for its position (not a multiple of 50) or its length
// (not a multiple of 100) leaves it: the position and the kind, nothing else.
bool stazione_rifiutata(const voce& s) {
    return s.dato1 == 0 && s.dato2 == 0 && s.segno == 0 && s.nome.empty() && s.intero1 == 0 &&
           s.intero2 == 0 && s.intero3 == 0 && s.intero4 == 0 && s.intero5 == 0 && s.flag1 == 0 &&
           s.flag2 == 0 && s.flag3 == 0 && s.flag4 == 0 && s.dato_finale == 0;
}

}  // namespace

std::string proposta::treno(const std::set<std::size_t>& abbattimenti_da_scrivere) {
    messaggi_treno_.clear();
    testo_sorgente t;
    generale_treno(t);
    t.riga(sezione_aderenze);
    corsa(
        t, [](const cella& c) { return int{c.aderenza}; }, 1, "aderenza,   %zu,    %d");
    t.riga(sezione_vel_limite);
    corsa(
        t, [](const cella& c) { return int{c.velocita_limite}; }, 5, "velocita,%8zu,%6d");
    t.riga(sezione_stazioni);
    const int in_fondo = stazioni(t);
    t.riga(sezione_rallentamenti);
    rallentamenti(t);
    t.riga(sezione_segnali);
    segnali(t);
    abbattimenti(t, abbattimenti_da_scrivere);
    if (in_fondo != 0) {
        riga_stazione(t, in_fondo, true);
    }
    t.riga(sezione_codici);
    t.riga(sezione_fine);
    return t.byte;
}

void proposta::generale_treno(testo_sorgente& t) {
    const auto& v = f_.voci;
    t.riga(sezione_generale);
    t.riga(formatta("numero vetture,    %d", v[84].dato3));
    t.riga(formatta("percentuale massa frenata,    %d", v[84].dato1));
    t.riga(formatta("sabbia,    %d", v[86].intero1));
    t.riga(formatta("orologio,    %d              %d            %d ", v[86].intero3, v[86].intero4,
                    v[86].intero5));
}

// A speed or adhesion run: a row where the value changes (and at 0 unless it is 0).
void proposta::corsa(testo_sorgente& t, int (*campo)(const cella&), int fattore,
                     const char* modello) {
    const std::size_t ultima = static_cast<std::size_t>(n_celle_ - 3);
    int in_vigore = 0;
    for (std::size_t i = 0; i <= ultima; ++i) {
        const int valore = campo(f_.celle[i]);
        if (valore != in_vigore) {
            t.riga(formatta(modello, 50 * i, valore * fattore));
            in_vigore = valore;
        }
    }
}

// The station rows in record order; returns the record kept for the end of the file, 0 for
// none. With the run's stop put back, the last station is the last row read: the reader
// stopped on it (too close to the one before, in the last free record, ending within the
// first 100 m, or refused for its position or length), so every other row goes before it.
int proposta::stazioni(testo_sorgente& t) {
    const int ultima = ultima_stazione();
    const int in_fondo = fermata_alla_stazione_ ? ultima : 0;
    for (int k = 1; k <= ultima; ++k) {
        if (k != in_fondo) {
            riga_stazione(t, k, false);
        }
    }
    return in_fondo;
}

// The last record before the sign texts that holds anything; 0 for none.
int proposta::ultima_stazione() const {
    int prima_dei_cartelli = 81;
    for (std::size_t i = 1; i < f_.celle.size(); ++i) {
        if (oggetto(i).tipo == tipo_cella::cartello_indicatore && oggetto(i).valore1 >= 0) {
            prima_dei_cartelli = std::min<int>(prima_dei_cartelli, oggetto(i).valore1);
        }
    }
    int ultima = 0;
    for (int k = 1; k < prima_dei_cartelli && k <= 80; ++k) {
        const voce& s = f_.voci[static_cast<std::size_t>(k)];
        const voce vuota{};
        if (s.marca != 0 || s.dato1 != 0 || s.dato2 != 0 || s.dato3 != 0 || s.segno != 0 ||
            !s.nome.empty() || s.intero1 != 0 || s.intero2 != 0 || s.intero3 != 0 ||
            s.intero4 != 0 || s.intero5 != 0 || s.flag1 != 0 || s.flag2 != 0 || s.flag3 != 0 ||
            s.flag4 != 0 || s.dato_finale != vuota.dato_finale) {
            ultima = k;
        }
    }
    return ultima;
}

// One station row. A record that holds only the position and the kind (and the rest zero)
// is what a row refused for its position or its length leaves behind: with the run's stop
// put back, it is written with a length the reader refuses.
void proposta::riga_stazione(testo_sorgente& t, int k, bool fermata) {
    const voce& s = f_.voci[static_cast<std::size_t>(k)];
    const int64_t p = s.dato3;
    int64_t lunghezza = 0;
    int64_t oltre = 0;  // column 6
    if (!stazione_centrata(s.marca)) {
        lunghezza = p - s.dato1;
    } else {
        lunghezza = 2 * (p - s.dato1);
        oltre = s.flag3 != 0 ? s.flag3 : (s.dato2 - (p + lunghezza / 2) == 50 ? 1 : 0);
    }
    if (fermata && stazione_rifiutata(s)) {
        lunghezza = 50;
        oltre = 0;
    }
    const int64_t orario = s.dato_finale;
    const auto nome = campo_testo(s.nome);
    if (!nome) {
        messaggi_treno_.push_back(nome_voci_ + ": record " + std::to_string(k) +
                                  ": il nome della stazione contiene virgolette e un "
                                  "carattere che ne chiede l'uso");
    }
    t.riga(formatta("- km %lld.%03lld", static_cast<long long>(divisione_intera(p, 1000)),
                    static_cast<long long>(p - 1000 * divisione_intera(p, 1000))));
    t.riga(formatta("stazione,%8lld,%3d,%5lld,%3d,%2d,%2lld,%3d,%d,%d,%3d,%d,%d,%5d,%4lld,%2lld,"
                    "%2lld, ",
                    static_cast<long long>(p), s.marca, static_cast<long long>(lunghezza), s.segno,
                    s.flag4, static_cast<long long>(oltre), s.intero1, s.intero2, s.flag1,
                    s.intero3, s.intero4, s.intero5, s.flag2, static_cast<long long>(orario / 3600),
                    static_cast<long long>(orario % 3600 / 60),
                    static_cast<long long>(orario % 60)) +
           nome.value_or(""));
}

}  // namespace decompilazione
