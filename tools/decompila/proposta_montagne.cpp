// The mountain rows of the line source, from the cells' mountain type: one row per run of
// equal type, marked when a tunnel marker stands on one of its every-fourth cells.
#include "tools/decompila/proposta.h"

#include <optional>

namespace decompilazione {

// The mountain rows written so far, and where the last one ends.
struct righe_montagna {
    int32_t fine_precedente = 0;
    int righe = 0;

    void scrivi(testo_sorgente& t, std::size_t da, std::size_t a, uint8_t tipo, bool marcata) {
        const int32_t inizio = static_cast<int32_t>(50 * da);
        const int32_t fine = static_cast<int32_t>(50 * a);
        // A span starting within 150 m of the previous row's end becomes type 3: an empty
        // span at 0 first makes the previous end 0.
        if (righe > 0 && tipo != 3 && inizio - fine_precedente <= 150) {
            t.riga("montagna,  0 , 0 , 0 ");
        }
        // Above 10 a row is marked and loses 10; an unmarked type above 10 is its low byte.
        const int32_t riga_tipo = marcata ? tipo + 10 : (tipo > 10 ? tipo - 256 : tipo);
        t.riga(formatta("montagna,  %d , %d , %d ", inizio, fine, riga_tipo));
        fine_precedente = fine;
        ++righe;
    }
};

namespace {

// The span under way along a run of one mountain type.
struct tratto_montagna {
    std::size_t inizio;
    bool marcata = false;
    std::optional<std::size_t> ultimo_segno;
    std::optional<std::size_t> ultimo_quarto_libero;
};

struct nuovo_tratto {
    std::size_t inizio;
    bool marcata;
};

// For a free fourth cell j of a marked span: the latest start not after j from which the
// run's next marker is a fourth cell, the fourth cells before that marker holding objects,
// not free; none when there is no such start.
std::optional<std::size_t> inizio_verso_il_segno(const std::vector<cella>& celle, std::size_t j,
                                                 std::size_t ultimo_segno, uint8_t tipo) {
    for (std::size_t k = j + 1; k < celle.size() && celle[k].montagna == tipo; ++k) {
        if (celle[k].tipo != tipo_cella::marcatore_galleria) {
            continue;
        }
        std::size_t a = k - 3;
        if (a > j) {
            a -= 4 * ((a - j + 3) / 4);
        }
        bool possibile = a > ultimo_segno && a <= j;
        for (std::size_t q = a + 3; possibile && q < k; q += 4) {
            possibile = celle[q].tipo != tipo_cella::libera;
        }
        return possibile ? std::optional<std::size_t>(a) : std::nullopt;
    }
    return std::nullopt;
}

// What cell j does to the span under way. A marker on one of its fourth cells marks it,
// where no free fourth cell came first; a marker elsewhere begins a second span (type 3, as
// one right after another gets) whose fourth cell it is; a free fourth cell of a marked span
// begins one after the last marker, or a marked one that reaches the next marker.
std::optional<nuovo_tratto> passo_montagna(const std::vector<cella>& celle, tratto_montagna& t,
                                           std::size_t j, uint8_t tipo) {
    const bool quarta = (j - t.inizio + 1) % 4 == 0;
    const uint8_t oggetto = celle[j].tipo;
    if (oggetto == tipo_cella::marcatore_galleria) {
        if (quarta && !t.ultimo_quarto_libero) {
            t.marcata = true;
            t.ultimo_segno = j;
            return std::nullopt;
        }
        return nuovo_tratto{j - 3, true};
    }
    if (oggetto != tipo_cella::libera || !quarta) {
        return std::nullopt;
    }
    if (!t.marcata) {
        t.ultimo_quarto_libero = j;
        return std::nullopt;
    }
    if (const auto a = inizio_verso_il_segno(celle, j, *t.ultimo_segno, tipo)) {
        return nuovo_tratto{*a, true};
    }
    return nuovo_tratto{*t.ultimo_segno + 1, false};
}

}  // namespace

void proposta::montagne(testo_sorgente& t) {
    righe_montagna righe;
    std::size_t i = 0;
    while (i < f_.celle.size()) {
        if (f_.celle[i].montagna == 0) {
            ++i;
            continue;
        }
        i = montagna(t, righe, i);
    }
    for (std::size_t k = 0; k < f_.celle.size(); ++k) {
        if (f_.celle[k].tipo == tipo_cella::marcatore_galleria && f_.celle[k].montagna == 0) {
            non_esprimibile.push_back(dove_cella(k) + ": segno di galleria fuori da una montagna");
        }
    }
}

// The run of equal mountain type from cell i as one span, or several where its markers do
// not stand on every fourth cell from one start; returns the cell after the run.
std::size_t proposta::montagna(testo_sorgente& t, righe_montagna& righe, std::size_t i) {
    const std::vector<cella>& celle = f_.celle;
    const uint8_t tipo = celle[i].montagna;
    tratto_montagna tratto{i, false, std::nullopt, std::nullopt};
    std::size_t j = i;
    for (; j < celle.size() && celle[j].montagna == tipo; ++j) {
        const std::optional<nuovo_tratto> nuovo = passo_montagna(celle, tratto, j, tipo);
        if (!nuovo) {
            continue;
        }
        if (j < 3 || nuovo->inizio <= tratto.inizio || tipo != 3 ||
            (tratto.ultimo_segno && nuovo->inizio <= *tratto.ultimo_segno)) {
            non_esprimibile.push_back(dove_cella(j) +
                                      ": i segni di galleria della montagna non stanno "
                                      "ogni quattro celle da un suo inizio");
            continue;
        }
        righe.scrivi(t, tratto.inizio, nuovo->inizio, tipo, tratto.marcata);
        const uint8_t oggetto = celle[j].tipo;
        tratto = tratto_montagna{nuovo->inizio, nuovo->marcata, std::nullopt, std::nullopt};
        if (tratto.marcata && oggetto == tipo_cella::marcatore_galleria) {
            tratto.ultimo_segno = j;
        }
        if (!tratto.marcata && (j - tratto.inizio + 1) % 4 == 0 && oggetto == tipo_cella::libera) {
            tratto.ultimo_quarto_libero = j;
        }
    }
    righe.scrivi(t, tratto.inizio, j, tipo, tratto.marcata);
    return j;
}

}  // namespace decompilazione
