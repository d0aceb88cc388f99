// The table of the source rows.
#include "compactor/righe_formato.h"

#include "compactor/testo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace {

// The limits of 32-bit, 16-bit and byte columns, all widened to int64_t so that every column's
// bounds have one type; for example, long_max is 2147483647 and integer_max is 32767.
constexpr int64_t long_min = std::numeric_limits<int32_t>::min();
constexpr int64_t long_max = std::numeric_limits<int32_t>::max();
constexpr int64_t integer_min = std::numeric_limits<int16_t>::min();
constexpr int64_t integer_max = std::numeric_limits<int16_t>::max();
constexpr int64_t byte_max = 255;

// clang-format off
constexpr colonna_riga lunghezza[] = {
    {"lunghezza", "m", 0, 1000000, "lunghezza del percorso: dimensiona la griglia e il piano"}};
// Each column gives a name, a unit, the lower and upper bound of its value, and a note; the
// starting-position columns have 0 as their lower bound, while the others accept any 32-bit value.
constexpr colonna_riga progressiva[] = {
    {"inizio", "m", 0, long_max, "posizione del percorso dove comincia il tratto"},
    {"progressiva", "m", long_min, long_max, "progressiva chilometrica all'inizio del tratto"},
    {"verso", "", long_min, long_max, "1 se la progressiva decresce nel verso del percorso, 0 se cresce"}};
constexpr colonna_riga sfondo[] = {{"valore", "", long_min, long_max, ""}};
constexpr colonna_riga ripetizione[] = {
    {"prima posizione", "m", long_min, long_max, "multipla di 50"},
    {"seconda posizione", "m", long_min, long_max, "multipla di 50; 0 spegne la ripetizione"}};
constexpr colonna_riga pendenza[] = {
    {"posizione", "m", 0, long_max, "da qui vale la pendenza"},
    {"pendenza", "‰", long_min, long_max, "positiva in salita"}};
constexpr colonna_riga curva[] = {
    {"inizio", "m", 0, long_max, "il piano va diritto fin qui"},
    {"lunghezza", "m", long_min, long_max, "tratto in curva"}};
constexpr colonna_riga montagna[] = {
    {"inizio", "m", 0, long_max, ""},
    {"fine", "m", long_min, long_max, ""},
    {"tipo", "", long_min, long_max, ""}};
constexpr colonna_riga indicatori[] = {
    {"posizione", "m", 0, long_max, ""},
    {"vas", "km/h", long_min, long_max, "velocità della classe a, gruppo s"},
    {"vbs", "km/h", long_min, long_max, "velocità della classe b, gruppo s"},
    {"vcs", "km/h", long_min, long_max, "velocità della classe c, gruppo s"},
    {"strisces", "", long_min, long_max, "numero di strisce del gruppo s"},
    {"vad", "km/h", long_min, long_max, "velocità della classe a, gruppo d"},
    {"vbd", "km/h", long_min, long_max, "velocità della classe b, gruppo d"},
    {"vcd", "km/h", long_min, long_max, "velocità della classe c, gruppo d"},
    {"strisced", "", long_min, long_max, "numero di strisce del gruppo d"}};
// The text column has bounds 0 to 0 and its last flag set; its note says it takes the text up to
// the comma rather than a number.
constexpr colonna_riga cartello[] = {
    {"posizione", "m", 0, long_max, ""},
    {"testo", "", 0, 0, "il testo del cartello, fino alla virgola", true}};
constexpr colonna_riga massa_frenata[] = {{"percentuale", "%", long_min, long_max, "massa frenata"}};
constexpr colonna_riga vetture[] = {{"numero", "", long_min, long_max, "vetture del treno"}};
constexpr colonna_riga velocita[] = {
    {"posizione", "m", 0, long_max, "da qui vale la velocità"},
    {"velocità", "km/h", long_min, long_max, "tenuta a passi di 5 km/h"}};
constexpr colonna_riga aderenza[] = {
    {"posizione", "m", 0, long_max, "da qui vale l'aderenza"},
    {"aderenza", "%", long_min, long_max, ""}};
// The clock and sand columns use 16-bit bounds, so a value above 32767 falls outside these
// columns, while the 32-bit columns would accept it.
constexpr colonna_riga orologio[] = {
    {"ore", "h", integer_min, integer_max, ""},
    {"minuti", "min", integer_min, integer_max, ""},
    {"secondi", "s", integer_min, integer_max, ""}};
constexpr colonna_riga sabbia[] = {{"quantità", "", integer_min, integer_max, "sabbia a bordo"}};
constexpr colonna_riga segnale[] = {
    {"posizione", "m", 0, long_max, ""},
    {"sx", "", long_min, long_max, "tipo del segnale a sinistra"},
    {"s1", "", long_min, long_max, "primo codice a sinistra"},
    {"s2", "", long_min, long_max, "secondo codice a sinistra"},
    {"s3", "", long_min, long_max, "terzo codice a sinistra"},
    {"rapp", "", long_min, long_max, ""},
    {"dx", "", long_min, long_max, "tipo del segnale a destra"},
    {"d1", "", long_min, long_max, "primo codice a destra"},
    {"d2", "", long_min, long_max, "secondo codice a destra"},
    {"d3", "", long_min, long_max, "terzo codice a destra"},
    {"tempo", "", long_min, long_max, "conta solo per il tipo 2 a sinistra"}};
constexpr colonna_riga rallentamento[] = {
    {"x", "m", 0, long_max, "inizio del rallentamento"},
    {"v", "", long_min, long_max, "velocità del rallentamento"},
    {"l", "m", long_min, long_max, "lunghezza"},
    {"f_tt", "", long_min, long_max, "copiato nelle celle di inizio e di fine"},
    {"f_ta", "", long_min, long_max, "non zero: le quattro celle prima dell'avviso"},
    {"d_v", "", long_min, long_max, "secondo valore, scritto se non zero"}};
constexpr colonna_riga abbattimento[] = {
    {"posizione", "m", 0, long_max, ""},
    {"valore", "", long_min, long_max, ""}};
// Seventeen columns, with byte, 16-bit and 32-bit bounds mixed; the type, the columns 4, 5, 6 and
// 9, and the stop time run only from 0 to 255, and the name text comes last.
constexpr colonna_riga stazione[] = {
    {"posizione", "m", 0, long_max, "multipla di 50"},
    {"tipo", "", 0, byte_max, "decide estensione, cella di fermata e celle d'approccio"},
    {"lunghezza", "m", long_min, long_max, "multipla di 100"},
    {"colonna 4", "", 0, byte_max, ""},
    {"colonna 5", "", 0, byte_max, "azzerata sotto i 600 m e per la prima stazione"},
    {"colonna 6", "", 0, byte_max, "non zero: la stazione finisce 50 m più in là"},
    {"colonna 7", "", integer_min, integer_max, ""},
    {"colonna 8", "", integer_min, integer_max, ""},
    {"colonna 9", "", 0, byte_max, ""},
    {"colonna 10", "", integer_min, integer_max, ""},
    {"colonna 11", "", integer_min, integer_max, ""},
    {"colonna 12", "", integer_min, integer_max, ""},
    {"sosta", "s", 0, byte_max, "0 dove il treno non ferma"},
    {"ore", "h", long_min, long_max, "partenza"},
    {"minuti", "min", long_min, long_max, "partenza"},
    {"secondi", "s", long_min, long_max, "partenza"},
    {"nome", "", 0, 0, "fino alla virgola", true}};


// Short aliases for the file and the phase, so that each entry of the table below fits on one
// line.
constexpr auto L = file_sorgente::linea;
constexpr auto T = file_sorgente::treno;
constexpr auto G = fase_riga::generale;
constexpr auto D = fase_riga::dopo_generale;

// The line file's general rows but the length match with exact case; every other test
// ignores case.
constexpr riga_formato righe[] = {
    {tipo_riga::lunghezza_percorso, L, G, sezione_generale, 0, "lunghezza percorso", "percorso", "lunghezza", true, false, {"lunghezza percorso"}, true, "lunghezza del percorso in metri: crea la griglia e il piano", lunghezza},
    {tipo_riga::progressiva_tre, L, G, sezione_generale, 3, "progressiva chilometrica tre", "tre", "progressiva", false, false, {"progressiva chilometrica tre"}, true, "terzo tratto della progressiva chilometrica", progressiva},
    {tipo_riga::progressiva_due, L, G, sezione_generale, 2, "progressiva chilometrica due", "due", "progressiva", false, false, {"progressiva chilometrica due"}, true, "secondo tratto della progressiva chilometrica", progressiva},
    {tipo_riga::progressiva_uno, L, G, sezione_generale, 1, "progressiva chilometrica uno", "uno", "progressiva", false, false, {"progressiva chilometrica uno"}, true, "primo tratto della progressiva chilometrica", progressiva},
    {tipo_riga::sfondo_uno, L, G, sezione_generale, 4, "sfondo uno", "sfondo", "uno", false, false, {"sfondo uno"}, true, "primo sfondo del paesaggio", sfondo},
    {tipo_riga::sfondo_due, L, G, sezione_generale, 5, "sfondo due", "sfondo", "due", false, false, {"sfondo due"}, true, "secondo sfondo del paesaggio", sfondo},
    {tipo_riga::sfondo_tre, L, G, sezione_generale, 6, "sfondo tre", "sfondo", "tre", false, false, {"sfondo tre"}, true, "terzo sfondo del paesaggio", sfondo},
    {tipo_riga::ripetizione_segnali, L, G, sezione_generale, 7, "ripetizione segnali", "segnali", "ripetizione", false, false, {"ripetizione segnali 4 codici", "ripetizione segnali 9 codici"}, true, "ripetizione dei segnali in macchina, a 4 o 9 codici come dice la cifra della parola", ripetizione},
    {tipo_riga::pendenza, L, D, sezione_pendenze, 9, "pendenza", "pendenza", "", true, false, {"pendenza"}, true, "pendenza in per mille da questa posizione in poi", pendenza},
    {tipo_riga::curva, L, D, sezione_curve, 8, "curva", "curva", "", true, true, {"curvas", "curvad"}, false, "curva: la cifra da 1 a 6 dopo la parola dà la curvatura, la s la volge a sinistra", curva},
    {tipo_riga::montagna, L, D, sezione_montagne, 10, "montagna", "montagna", "", true, false, {"montagna"}, true, "tratto di montagna", montagna},
    {tipo_riga::indicatori_v_max, L, D, sezione_cartelli, 11, "indicatori_vmax", "indicatori_v", "", true, false, {"indicatori_vmax"}, true, "cartelli della velocità massima, nei due gruppi", indicatori},
    {tipo_riga::cartello_indicatore, L, D, sezione_indicazioni, 12, "cartello_indicatore", "indicat", "cartello", true, false, {"cartello_indicatore"}, true, "cartello con un testo", cartello},
    {tipo_riga::massa_frenata, T, D, sezione_generale, 1, "percentuale massa frenata", "frenata", "massa", true, false, {"percentuale massa frenata"}, true, "massa frenata in percentuale", massa_frenata},
    {tipo_riga::numero_vetture, T, D, sezione_generale, 0, "numero vetture", "vetture", "", true, false, {"numero vetture"}, true, "vetture del treno", vetture},
    {tipo_riga::velocita, T, D, sezione_vel_limite, 5, "velocità", "velocit", "", true, false, {"velocita"}, true, "velocità limite da questa posizione in poi, in km/h", velocita},
    {tipo_riga::aderenza, T, D, sezione_aderenze, 4, "aderenza", "aderenza", "", true, false, {"aderenza"}, true, "aderenza da questa posizione in poi", aderenza},
    {tipo_riga::orologio, T, D, sezione_generale, 3, "orologio", "orologio", "", true, false, {"orologio"}, true, "ora di partenza del treno", orologio},
    {tipo_riga::sabbia, T, D, sezione_generale, 2, "sabbia", "sabbia", "", true, false, {"sabbia"}, true, "sabbia a bordo", sabbia},
    {tipo_riga::segnale, T, D, sezione_segnali, 8, "segnale", "segnale", "", true, false, {"segnale"}, true, "segnale: codici ai due lati e tempo", segnale},
    {tipo_riga::rallentamento, T, D, sezione_rallentamenti, 7, "rallentamento", "rallentamento", "", true, false, {"rallentamento"}, true, "rallentamento del treno", rallentamento},
    {tipo_riga::abbattimento, T, D, sezione_codici, 9, "abbattimento", "abbattimento", "", true, false, {"abbattimento"}, true, "abbattimento dei codici", abbattimento},
    {tipo_riga::stazione, T, D, sezione_stazioni, 6, "stazione", "stazione", "", true, false, {"stazione"}, true, "stazione: voce generale e celle della sua area", stazione},
};
// clang-format on
static_assert(std::size(righe) == numero_tipi_riga);

// Runs at compile time over every entry and requires that entry i has kind i; riga_del_tipo
// depends on this to index the table directly, so moving a row out of enum order breaks the build.
constexpr bool in_ordine() {
    for (std::size_t i = 0; i < std::size(righe); ++i) {
        if (static_cast<std::size_t>(righe[i].tipo) != i) {
            return false;
        }
    }
    return true;
}
static_assert(in_ordine(), "the table lists the kinds in tipo_riga order");

// The section headers that sezioni_del_file hands out for each file; both lists start with
// sezione_generale and end with sezione_fine.
constexpr std::string_view sezioni_linea[] = {
    sezione_generale, sezione_curve,       sezione_pendenze, sezione_montagne,
    sezione_cartelli, sezione_indicazioni, sezione_fine};
constexpr std::string_view sezioni_treno[] = {
    sezione_generale,      sezione_aderenze, sezione_vel_limite, sezione_stazioni,
    sezione_rallentamenti, sezione_segnali,  sezione_codici,     sezione_fine};

}  // namespace

// The whole table in tipo_riga order, which differs from the order in which the rows are written
// in a file; righe_come_scritte gives that second order.
std::span<const riga_formato> righe_formato() {
    return righe;
}

// Plain indexing with no bounds check, so tipo must be one of the numero_tipi_riga kinds; the
// in_ordine assertion guarantees that the entry found has that same kind.
const riga_formato& riga_del_tipo(tipo_riga tipo) {
    return righe[static_cast<std::size_t>(tipo)];
}

// Keeps one file's rows and sorts them by posto; within each file the posto values are all
// different, so the order is fixed even though std::sort is not stable.
std::vector<const riga_formato*> righe_come_scritte(file_sorgente file) {
    std::vector<const riga_formato*> elenco;
    for (const riga_formato& r : righe) {
        if (r.file == file) {
            elenco.push_back(&r);
        }
    }
    // For the line file this gives lunghezza (0), progressiva uno, due and tre (1 to 3), the three
    // backgrounds (4 to 6), ripetizione (7), curva (8), pendenza (9), montagna (10), indicatori
    // (11) and cartello (12).
    std::sort(elenco.begin(), elenco.end(),
              [](const riga_formato* a, const riga_formato* b) { return a->posto < b->posto; });
    return elenco;
}

// tipi is a bitmask, and a row is kept when its bit_del_tipo bit is set in it; the result keeps
// table order, and a mask of 0 gives an empty list.
std::vector<const riga_formato*> righe_dei_tipi(uint32_t tipi) {
    std::vector<const riga_formato*> elenco;
    for (const riga_formato& r : righe) {
        if ((tipi & bit_del_tipo(r.tipo)) != 0) {
            elenco.push_back(&r);
        }
    }
    return elenco;
}

// A row is recognized when the field contains both its chiave and its anche word as substrings;
// for example, "progressiva chilometrica due" holds "due" and "progressiva", while "sfondo due"
// lacks "progressiva", so it matches only sfondo_due.
bool riconosce(const riga_formato& riga, std::string_view campo, bool piano) {
    // Rows flagged solo_con_piano are never recognized when piano is false, whatever the field
    // holds.
    if (riga.solo_con_piano && !piano) {
        return false;
    }
    // An empty word always holds, so a row with an empty anche is decided by chiave alone;
    // maiuscole_ignorate picks between case-insensitive and exact containment.
    const auto tiene = [&](std::string_view parola) {
        return parola.empty() || (riga.maiuscole_ignorate ? contiene_ignora_maiuscole(campo, parola)
                                                          : contiene(campo, parola));
    };
    // Both words are tested against the same field, and the order in which they are tested does
    // not matter because they are joined by &&.
    return tiene(riga.chiave) && tiene(riga.anche);
}

// Any file other than linea gets the train list.
std::span<const std::string_view> sezioni_del_file(file_sorgente file) {
    if (file == file_sorgente::linea) {
        return sezioni_linea;
    }
    return sezioni_treno;
}

// Returns the bracketed header, with leading blanks dropped and anything after the first ']' cut
// off; for example, "  [curve] x" gives "[curve]".
std::string_view intestazione_della_riga(std::string_view riga) {
    // Only spaces and tabs count as indentation; any other leading character, including '\r',
    // means the line is not a header.
    const std::size_t rientro = riga.find_first_not_of(" \t");
    // A blank line or one whose first visible character is not '[' yields an empty view, which
    // callers can tell apart from a header because a header always starts with '['.
    if (rientro == std::string_view::npos || riga[rientro] != '[') {
        return {};
    }
    // The search starts at the '[' itself, so the first ']' after it closes the header; with no
    // ']' the rest of the line is returned, for example "[curve" from "  [curve".
    const std::size_t chiusa = riga.find(']', rientro);
    // The length chiusa + 1 - rientro includes the ']'; for "  [curve]", rientro 2 and chiusa 8
    // give a length of 7.
    return riga.substr(
        rientro, chiusa == std::string_view::npos ? std::string_view::npos : chiusa + 1 - rientro);
}
