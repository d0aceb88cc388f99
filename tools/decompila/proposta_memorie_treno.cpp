// The train rows whose stores write a pattern of cells, read back from those cells: the
// slowdowns (start, end, advance cell and the four cells before it), the signals (the
// signal cell and its approach codes) and the points.
#include "compactor/regole_memorie.h"
#include "tools/decompila/proposta.h"

#include <map>

namespace decompilazione {

void proposta::rallentamenti(testo_sorgente& t) {
    std::vector<bool> spiegata(f_.celle.size(), false);
    for (std::size_t s = 1; s < f_.celle.size(); ++s) {
        const cella inizio = oggetto(s);
        if (inizio.tipo != tipo_cella::inizio_rallentamento) {
            continue;
        }
        const std::size_t e = fine_del_rallentamento(s, spiegata);
        spiegata[e] = true;
        const auto [x, f_ta] = inizio_del_rallentamento(s, spiegata);
        if (rallentamento_con_avviso(x)) {
            const int64_t w = cella_avviso(x);
            const int64_t a = ultima_cella_prima_dell_avviso(x);
            if (w >= 0 && w < static_cast<int64_t>(spiegata.size())) {
                spiegata[static_cast<std::size_t>(w)] = true;
            }
            for (int k = 0; k < 4 && f_ta != 0; ++k) {
                spiegata[static_cast<std::size_t>(a - k)] = true;
            }
        }
        const int64_t l = 50 * (static_cast<int64_t>(e) - 1) - x;
        t.riga(formatta("rallentamento,%8lld,%4d,%5lld,%2d,%2d,%2d", static_cast<long long>(x),
                        inizio.valore1, static_cast<long long>(l), inizio.valore3, f_ta,
                        inizio.valore2));
    }
}

// The end of the slowdown starting on cell s: the next end cell with the same values not
// taken by another slowdown, else the nearest one before the start (a negative length);
// s itself when there is none.
std::size_t proposta::fine_del_rallentamento(std::size_t s,
                                             const std::vector<bool>& spiegata) const {
    const cella inizio = oggetto(s);
    auto e_fine = [&](std::size_t j) {
        const cella c = oggetto(j);
        return c.tipo == tipo_cella::fine_rallentamento && !spiegata[j] &&
               c.valore1 == inizio.valore1 && c.valore2 == inizio.valore2 &&
               c.valore3 == inizio.valore3;
    };
    for (std::size_t j = s + 1; j < f_.celle.size(); ++j) {
        if (e_fine(j)) {
            return j;
        }
    }
    for (std::size_t j = s; j-- > 1;) {
        if (e_fine(j)) {
            return j;
        }
    }
    return s;
}

// The start position of the slowdown starting on cell s and its column "f_ta": a multiple
// of 50, or an odd multiple of 25 where the advance cell and the four before it show one.
std::pair<int64_t, int> proposta::inizio_del_rallentamento(
    std::size_t s, const std::vector<bool>& spiegata) const {
    int64_t x = 50 * (static_cast<int64_t>(s) - 1);
    int f_ta = 0;
    auto e_tipo = [&](int64_t i, uint8_t tipo) {
        return i >= 0 && i < static_cast<int64_t>(f_.celle.size()) &&
               oggetto(static_cast<std::size_t>(i)).tipo == tipo;
    };
    int miglior_punteggio = -1;
    for (int64_t candidata : {x, x - 25, x + 25}) {
        if (cella_oggetto(candidata) != static_cast<int64_t>(s)) {
            continue;
        }
        int punteggio = 0;
        int con_prima = 0;
        if (rallentamento_con_avviso(candidata)) {
            const int64_t w = cella_avviso(candidata);
            const int64_t a = ultima_cella_prima_dell_avviso(candidata);
            if (!e_tipo(w, tipo_cella::avviso_rallentamento) ||
                spiegata[static_cast<std::size_t>(w)]) {
                continue;
            }
            punteggio = 1;
            con_prima = a < w ? 1 : 0;
            for (int k = 0; k < 4; ++k) {
                if (!e_tipo(a - k, tipo_cella::prima_dell_avviso) ||
                    oggetto(static_cast<std::size_t>(a - k)).valore1 != k + 1 ||
                    spiegata[static_cast<std::size_t>(a - k)]) {
                    con_prima = 0;
                }
            }
            punteggio += con_prima;
        } else if (candidata != x) {
            continue;
        }
        if (punteggio > miglior_punteggio) {
            miglior_punteggio = punteggio;
            x = candidata;
            f_ta = con_prima;
        }
    }
    return {x, f_ta};
}

void proposta::segnali(testo_sorgente& t) {
    std::vector<segnale_trovato> trovati;
    for (std::size_t c = 1; c < f_.celle.size(); ++c) {
        const cella s = oggetto(c);
        if (s.tipo != tipo_cella::segnale) {
            continue;
        }
        const std::optional<std::pair<int, int>> lati = tipi_del_segnale(c);
        if (!lati) {
            messaggi_treno_.push_back(dove_cella(c) + ": segnale il cui quarto valore (" +
                                      std::to_string(s.valore4) +
                                      ") non dà i due tipi del segnale");
            continue;
        }
        trovati.push_back({c, lati->first, lati->second});
    }
    for (std::size_t i : ordine_dei_segnali(trovati)) {
        riga_segnale(t, trovati[i]);
    }
}

// The signal's two kinds (left, right): those its packed fourth value and time allow that
// agree with most of its approach cells' codes (a later row may have written over some).
std::optional<std::pair<int, int>> proposta::tipi_del_segnale(std::size_t c) const {
    const cella s = oggetto(c);
    std::optional<std::pair<int, int>> lati;
    int migliori = -1;
    // The usual kinds first (right side 0 to 2, left side 1 or 2): among equal agreements
    // the first found stays.
    for (int dx = 0; dx <= 9; ++dx) {
        for (int sx : {1, 2, 0, 3, 4, 5, 6, 7, 8}) {
            if ((s.valore4 - 3 * sx - dx) % 10 != 0 || (s.tempo != 0 && sx != 2)) {
                continue;
            }
            int concordi = 0;
            for (int k = 1; k <= 4; ++k) {
                if (c >= 2 * static_cast<std::size_t>(k) &&
                    f_.celle[c - 2 * static_cast<std::size_t>(k)].codice ==
                        codice_avvicinamento(sx, dx, k)) {
                    ++concordi;
                }
            }
            if (concordi > migliori) {
                migliori = concordi;
                lati = std::pair{sx, dx};
            }
        }
    }
    return lati;
}

// The order of the signal rows: on every approach cell, the signal whose code it holds is
// written after the others that reach it; otherwise, and where no order gives every code,
// in route order.
std::vector<std::size_t> proposta::ordine_dei_segnali(
    const std::vector<segnale_trovato>& segnali) const {
    std::vector<std::vector<std::size_t>> dopo(segnali.size());
    std::vector<int> prima(segnali.size(), 0);
    std::map<std::size_t, std::vector<std::pair<std::size_t, int>>> chi_scrive;
    for (std::size_t i = 0; i < segnali.size(); ++i) {
        for (int k = 1; k <= 4; ++k) {
            if (segnali[i].cella >= 2 * static_cast<std::size_t>(k)) {
                chi_scrive[segnali[i].cella - 2 * static_cast<std::size_t>(k)].push_back({i, k});
            }
        }
    }
    for (const auto& [x, scrittori] : chi_scrive) {
        std::optional<std::size_t> vincitore;
        for (const auto& [i, k] : scrittori) {
            if (codice_avvicinamento(segnali[i].sx, segnali[i].dx, k) == f_.celle[x].codice) {
                vincitore = i;
            }
        }
        for (const auto& [i, k] : scrittori) {
            if (vincitore && i != *vincitore) {
                dopo[i].push_back(*vincitore);
                ++prima[*vincitore];
            }
        }
    }
    std::set<std::size_t> pronti;
    for (std::size_t i = 0; i < segnali.size(); ++i) {
        if (prima[i] == 0) {
            pronti.insert(i);
        }
    }
    std::vector<std::size_t> ordine;
    while (!pronti.empty()) {
        const std::size_t i = *pronti.begin();
        pronti.erase(pronti.begin());
        ordine.push_back(i);
        for (std::size_t j : dopo[i]) {
            if (--prima[j] == 0) {
                pronti.insert(j);
            }
        }
    }
    if (ordine.size() != segnali.size()) {
        ordine.clear();
        for (std::size_t i = 0; i < segnali.size(); ++i) {
            ordine.push_back(i);
        }
    }
    return ordine;
}

// The row of a signal: the packed values split back into their columns.
void proposta::riga_segnale(testo_sorgente& t, const segnale_trovato& segnale) const {
    const std::size_t c = segnale.cella;
    const cella s = oggetto(c);
    const int sx = segnale.sx;
    const int dx = segnale.dx;
    const int rapp = (s.valore4 - 3 * sx - dx) / 10;
    auto diviso = [](int16_t valore) {
        const int64_t alto = divisione_intera(valore, 10);
        return std::pair{alto, valore - 10 * alto};
    };
    const auto [s1, d1] = diviso(s.valore1);
    const auto [s2, d2] = diviso(s.valore2);
    const auto [s3, d3] = diviso(s.valore3);
    // Times 1 to 100 become 101; the low byte of one above 255 stays as it is.
    const int tempo = s.tempo >= 1 && s.tempo <= 100 ? s.tempo + 256 : s.tempo;
    t.riga(formatta("segnale,%8zu,%4d,%2lld,%2lld,%3lld,%2d,%5d,%3lld,%lld,%lld,%2d", 50 * (c - 1),
                    sx, static_cast<long long>(s1), static_cast<long long>(s2),
                    static_cast<long long>(s3), rapp, dx, static_cast<long long>(d1),
                    static_cast<long long>(d2), static_cast<long long>(d3), tempo));
}

// The points: a row for each, but those of value 180 left to the walk unless listed.
void proposta::abbattimenti(testo_sorgente& t, const std::set<std::size_t>& da_scrivere) {
    for (std::size_t c = 1; c < f_.celle.size(); ++c) {
        const cella a = oggetto(c);
        if (a.tipo == tipo_cella::abbattimento_senza_valore && a.valore1 == 0) {
            t.riga(formatta("abbattimento,%8zu,%4d", 50 * c, 0));
        } else if (a.tipo == tipo_cella::abbattimento_con_valore &&
                   (a.valore1 != valore_punto_del_cammino || da_scrivere.count(c) != 0)) {
            const int32_t valore = a.valore1 > 0 ? a.valore1 : a.valore1 + 65536;
            t.riga(formatta("abbattimento,%8zu,%6d", 50 * c, valore));
        } else if (a.tipo == tipo_cella::abbattimento_con_valore) {
            abbattimenti_del_cammino.insert(c);
        }
    }
}

}  // namespace decompilazione
