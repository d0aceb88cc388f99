// Stored values in an author's words: the names of the cell types and a number in its
// unit. mostra, the language server and the page show the model through these.
#pragma once

#include "compactor/modello.h"

#include <cstdint>
#include <string>
#include <string_view>

// The object a cell of type `tipo` holds ("" for a free cell, "tipo sconosciuto" for a
// code the format does not have).
std::string_view nome_tipo_cella(uint8_t tipo);

// A cell by its index and the metres it covers: "cella 17 (850–900 m)".
std::string cella_e_metri(int64_t c);

// A stored number in an author's unit, as a number (a time of day in seconds).
constexpr int64_t numero_in_unita(int64_t valore, const misura& come) {
    return (valore + come.scarto) * come.fattore;
}

// How an author reads the cell's field `nome`.
constexpr misura misura_della_cella(std::string_view nome) {
    misura trovata;
    per_ogni_campo(cella{}, [&](std::string_view campo, auto, const misura& come) {
        if (campo == nome) {
            trovata = come;
        }
    });
    return trovata;
}

// A stored number as an author reads it: "90 km/h", "-4 ‰", "17:28:00", "3".
std::string in_unita(int64_t valore, const misura& come);

// The stored number and, where the unit changes it, what it reads: "18 (90 km/h)",
// "62880 (17:28:00)"; "80 %" where only a unit is added; "3" where there is none.
std::string valore_e_unita(int64_t valore, const misura& come);
