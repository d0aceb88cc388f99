// Where the rows' objects fall in the grid and what they leave in its cells: the readers
// and the stores place them by these rules, and decompila reads them back by the same ones.
#pragma once

#include "compactor/arrotonda.h"

#include <cstdint>

// The cell of an object standing at a position: round(metri / 50 + 1).
inline int64_t cella_oggetto(int64_t metri) {
    return arrotonda(static_cast<double>(metri) / 50.0 + 1.0);
}

// A slowdown starting beyond 1500 m is announced by an advance cell 1200 m before it.
inline bool rallentamento_con_avviso(int64_t inizio) {
    return inizio > 1500;
}

// The advance cell of a slowdown starting at `inizio`.
inline int64_t cella_avviso(int64_t inizio) {
    return cella_oggetto(inizio - 1200);
}

// The last of the four cells just before the advance cell (they go back from it): the
// advance position's cell without the added one.
inline int64_t ultima_cella_prima_dell_avviso(int64_t inizio) {
    return arrotonda(static_cast<double>(inizio - 1200) / 50.0);
}

// The code a signal of kinds sx (left) and dx (right) leaves on its approach cell k
// (1 to 4, 2k cells before the signal), as its low 8 bits.
inline uint8_t codice_avvicinamento(int64_t sx, int64_t dx, int64_t k) {
    return bassi_8_bit(sx * 30 + dx * 10 + k);
}

// The value of the points the grid walk places.
constexpr int16_t valore_punto_del_cammino = 180;

// How a station's kind lays it along the track from its position p and its length l.
// Kinds 5 and 6: from p - l to p + 150.
inline bool stazione_di_testa(uint8_t tipo) {
    return tipo == 5 || tipo == 6;
}
// Kinds 7 and 8: from p - l to p + l.
inline bool stazione_doppia(uint8_t tipo) {
    return tipo == 7 || tipo == 8;
}
// Every other kind: centred on p, from p - l / 2 to p + l / 2 (50 m more with its column 6).
inline bool stazione_centrata(uint8_t tipo) {
    return !stazione_di_testa(tipo) && !stazione_doppia(tipo);
}
// Kinds below 25 have a stop cell; those not of kinds 5 and 6, approach codes before it.
inline bool stazione_con_fermata(uint8_t tipo) {
    return tipo < 25;
}
inline bool stazione_con_avvicinamento(uint8_t tipo) {
    return stazione_con_fermata(tipo) && !stazione_di_testa(tipo);
}
