// The rows of the two source files, said once: how a keyword field is recognised, the
// file and section a row belongs in, the columns it reads and what it means. The readers
// dispatch on this table in its order; suggestions, completion, hover and the outline
// read it too.
#pragma once

#include "compactor/luogo_campo.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Every kind of row, in the order the readers test them: a field that holds the keywords
// of several kinds runs all of their handlers, in this order.
enum class tipo_riga : uint8_t {
    // The line file's general section.
    lunghezza_percorso,
    progressiva_tre,
    progressiva_due,
    progressiva_uno,
    sfondo_uno,
    sfondo_due,
    sfondo_tre,
    ripetizione_segnali,
    // The line file after its general section.
    pendenza,
    curva,
    montagna,
    indicatori_v_max,
    cartello_indicatore,
    // The train file after "[generale]".
    massa_frenata,
    numero_vetture,
    velocita,
    aderenza,
    orologio,
    sabbia,
    segnale,
    rallentamento,
    abbattimento,
    stazione,
};
inline constexpr std::size_t numero_tipi_riga = static_cast<std::size_t>(tipo_riga::stazione) + 1;

// Where a row is read. The line file's general section runs from "[generale]" to its
// first section header, and only general rows are read in it; every other row is read by
// keyword wherever it stands after it. Section headers mean nothing else to a reader.
enum class fase_riga : uint8_t { generale, dopo_generale };

// A value column of a row, after the keyword field.
struct colonna_riga {
    std::string_view nome;   // as authors call it; "colonna N" where the format gives none
    std::string_view unita;  // empty when the value has none
    int64_t minimo;          // the values the reader takes into the column
    int64_t massimo;
    std::string_view significato;  // empty where the format says nothing of it
    bool testo = false;            // a text field (read up to the next comma)
};

struct riga_formato {
    tipo_riga tipo;
    file_sorgente file;
    fase_riga fase;
    std::string_view sezione;  // where the writer puts it: completion, outline, order of rows
    uint8_t posto;             // its rank among its file's rows as the writer orders them
    std::string_view nome;     // how warnings name the row
    // The test: the keyword field holds `chiave` and, when given, `anche`.
    std::string_view chiave;
    std::string_view anche;
    bool maiuscole_ignorate;
    bool solo_con_piano;  // read only while the route plan is being built
    // The keywords as authors write them, one or two (the second empty when there is one).
    // Not `intere` when a form is a stem the author completes (a curve's digit).
    std::array<std::string_view, 2> forme;
    bool intere;
    std::string_view significato;
    std::span<const colonna_riga> colonne;
};

// Every row kind, in `tipo_riga` order.
std::span<const riga_formato> righe_formato();
const riga_formato& riga_del_tipo(tipo_riga tipo);

// The rows of a file in the order the writer puts them.
std::vector<const riga_formato*> righe_come_scritte(file_sorgente file);

// A set of row kinds as bits: the kinds one keyword field passed.
constexpr uint32_t bit_del_tipo(tipo_riga tipo) {
    return uint32_t{1} << static_cast<unsigned>(tipo);
}
// The kinds of such a set, in the table's order (the order their columns are read).
std::vector<const riga_formato*> righe_dei_tipi(uint32_t tipi);

// Whether a keyword field runs the row's handler; `piano` tells whether the route plan is
// being built.
bool riconosce(const riga_formato& riga, std::string_view campo, bool piano);

// The section headers, each as the writer puts it. "[generale]" opens the part of a file
// the readers interpret; "[fine]" closes both files.
inline constexpr std::string_view sezione_generale = "[generale]";
inline constexpr std::string_view sezione_fine = "[fine]";
// The line file's.
inline constexpr std::string_view sezione_curve = "[curve]";
inline constexpr std::string_view sezione_pendenze = "[pendenze]";
inline constexpr std::string_view sezione_montagne = "[montagne]";
inline constexpr std::string_view sezione_cartelli = "[cartelli]";
inline constexpr std::string_view sezione_indicazioni = "[indicazioni]";
// The train file's.
inline constexpr std::string_view sezione_aderenze = "[aderenze]";
inline constexpr std::string_view sezione_vel_limite = "[vel_limite]";
inline constexpr std::string_view sezione_stazioni = "[stazioni]";
inline constexpr std::string_view sezione_rallentamenti = "[rallentamenti]";
inline constexpr std::string_view sezione_segnali = "[segnali]";
inline constexpr std::string_view sezione_codici = "[codici]";
// The sections of each file, in the order the writer puts them.
std::span<const std::string_view> sezioni_del_file(file_sorgente file);

// The section header a line of a source opens with, as the editor shows it: past the spaces
// and tabs before it, "[" and what follows up to the first "]", or to the end of the line
// when none closes it. Empty when the line opens with no "[". The checker's word on an
// unknown section is narrower: it looks only at a keyword field written whole as "[...]".
std::string_view intestazione_della_riga(std::string_view riga);
