// Problems that concern a second row, each with the notes that name it: the cell taken and
// what holds it, the previous station, the sign text in a station's slot, a reserved slot of
// the header. Every expected place and text is worked out from the stores' and the walk's
// rules in the comments: a signal at p metres takes cell p / 50 + 1, a slowdown at x its
// start cell x / 50 + 1, its end cell (x + l) / 50 + 1 and its advance cell
// (x - 1200) / 50 + 1; cell c covers c × 50 to c × 50 + 50 m.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace casi_correlati {

// A note as every front end shows it: the row it points at and what it says there.
struct nota_attesa {
    bool nel_treno;
    int riga;
    int colonna;
    std::optional<int32_t> cella;
    std::string messaggio;   // with the walk's clause when the walk placed the point
    std::string testo_riga;  // the line it points at
    bool dal_cammino = false;
};

struct caso {
    const char* nome;
    std::string linea;
    std::string treno;
    int32_t codice;
    bool nel_treno;  // the file of the problem's own row
    int riga;
    int colonna;
    std::optional<int32_t> cella;
    std::vector<nota_attesa> note;
};

inline std::string cella(int c) {
    return "la cella " + std::to_string(c) + " (" + std::to_string(c * 50) + "–" +
           std::to_string(c * 50 + 50) + " m) ha già: ";
}

inline std::string segnale(int metri) {
    return "segnale, " + std::to_string(metri) + ", 1, 4, 0, 0, 0, 0, 0, 0, 0, 0";
}

inline std::vector<caso> tutti() {
    const std::string generale = "[generale]\nlunghezza percorso, 5000\n";
    const std::string linea_vuota = generale + "[fine]\n";
    const std::string treno_vuoto = "[generale]\n[fine]\n";
    const std::string vmax = "indicatori_vmax,  800,  85,  90,  90,  0,  ,  ,  ,  0";
    const std::string cartello = "cartello_indicatore,  800, X";
    const auto treno = [](const std::vector<std::string>& righe) {
        std::string testo = "[generale]\n";
        for (const std::string& r : righe) {
            testo += r + "\n";
        }
        return testo + "[fine]\n";
    };
    const std::string sign_vmax = cella(17) + "cartello velocità massima";
    const std::string stazione_uno =
        "stazione, 1000, 30, 400, 0, 0, 0, 0,0,0, 0,0,0, 0, 10,0,0, UNO";

    std::vector<caso> casi = {
        // 800 m: cell 17 for both the speed sign and the indicator sign.
        {"6: an indicator sign on a speed sign",
         generale + "[cartelli]\n" + vmax + "\n[indicazioni]\n" + cartello + "\n[fine]\n",
         treno_vuoto,
         6,
         false,
         6,
         23,
         17,
         {{false, 4, 19, 17, sign_vmax, vmax}}},
        {"21: a speed sign on an indicator sign",
         generale + "[cartelli]\n" + cartello + "\n" + vmax + "\n[fine]\n",
         treno_vuoto,
         21,
         false,
         5,
         19,
         17,
         {{false, 4, 23, 17, cella(17) + "cartello indicatore", cartello}}},
        {"16: a signal on the line file's speed sign",
         generale + "[cartelli]\n" + vmax + "\n[fine]\n",
         treno({segnale(800)}),
         16,
         true,
         2,
         10,
         17,
         {{false, 4, 19, 17, sign_vmax, vmax}}},
        // An "abbattimento" at p takes cell p / 50: 850 m is cell 17, the signal's.
        {"7: an abbattimento on a signal",
         linea_vuota,
         treno({segnale(800), "abbattimento, 850, 0"}),
         7,
         true,
         3,
         15,
         17,
         {{true, 2, 10, 17, cella(17) + "segnale", segnale(800)}}},
        // The slowdown at 3000 m, 200 m long: advance cell 37, start 61, end 65.
        {"17: the advance cell on a signal",
         linea_vuota,
         treno({segnale(1800), "rallentamento, 3000, 30, 200, 1, 0, 0"}),
         17,
         true,
         3,
         16,
         37,
         {{true, 2, 10, 37, cella(37) + "segnale", segnale(1800)}}},
        {"18: the start cell on a signal",
         linea_vuota,
         treno({segnale(3000), "rallentamento, 3000, 30, 200, 1, 0, 0"}),
         18,
         true,
         3,
         16,
         61,
         {{true, 2, 10, 61, cella(61) + "segnale", segnale(3000)}}},
        {"19: the end cell on a signal",
         linea_vuota,
         treno({segnale(3200), "rallentamento, 3000, 30, 200, 1, 0, 0"}),
         19,
         true,
         3,
         16,
         65,
         {{true, 2, 10, 65, cella(65) + "segnale", segnale(3200)}}},
        // The four cells before the advance cell 37 are 36 to 33: the signal at 1700 m is
        // in 35, the first of them taken.
        {"20: a cell before the advance cell on a signal",
         linea_vuota,
         treno({segnale(1700), "rallentamento, 3000, 30, 200, 1, 1, 0"}),
         20,
         true,
         3,
         16,
         35,
         {{true, 2, 10, 35, cella(35) + "segnale", segnale(1700)}}},
        // Kind 30 is centred and has no stop cell: the first station covers 800 to 1200 m,
        // the second begins at 1300, less than 350 m after. The record is written before
        // the position is read: the note stands at the row's keyword.
        {"22: the previous station",
         linea_vuota,
         treno({stazione_uno, "stazione, 1500, 30, 400, 0, 0, 0, 0,0,0, 0,0,0, 0, 10,5,0, DUE"}),
         22,
         true,
         3,
         11,
         std::nullopt,
         {{true, 2, 1, std::nullopt, "la stazione precedente finisce a 1200 m", stazione_uno}}},
        // The walk: an advance cell 37 looks back at the signals in 36 to 17. The signal in
        // 30 (1450 m) has signals in 29 and 28 before it and no point there.
        {"11: the cells before a signal before an advance cell",
         linea_vuota,
         treno({segnale(1450), segnale(1400), segnale(1350),
                "rallentamento, 3000, 150, 200, 1, 0, 0"}),
         11,
         true,
         2,
         10,
         29,
         {{true, 3, 10, 29, cella(29) + "segnale", segnale(1400)},
          {true, 4, 10, 28, cella(28) + "segnale", segnale(1350)}}},
        // Start cell 61: the first distance tries 56, 55 and 54, all signals.
        {"12: the cells before a slowdown's start",
         linea_vuota,
         treno({segnale(2750), segnale(2700), segnale(2650),
                "rallentamento, 3000, 150, 200, 1, 0, 0"}),
         12,
         true,
         5,
         16,
         56,
         {{true, 2, 10, 56, cella(56) + "segnale", segnale(2750)},
          {true, 3, 10, 55, cella(55) + "segnale", segnale(2700)},
          {true, 4, 10, 54, cella(54) + "segnale", segnale(2650)}}},
        // A slow slowdown from cell 61 to 81: its first point goes 8 cells on, into 69, else
        // 68, else 70; all three are signals.
        {"13: the cells along a slow slowdown",
         linea_vuota,
         treno({segnale(3400), segnale(3350), segnale(3450),
                "rallentamento, 3000, 30, 1000, 1, 0, 0"}),
         13,
         true,
         5,
         16,
         69,
         {{true, 2, 10, 69, cella(69) + "segnale", segnale(3400)},
          {true, 3, 10, 68, cella(68) + "segnale", segnale(3350)},
          {true, 4, 10, 70, cella(70) + "segnale", segnale(3450)}}},
        // Two fast slowdowns from cells 61 and 63. The walk reaches 61 first and puts its
        // point 5 cells before, in 56; the second's first distance then finds signals in 58
        // and 57 and that point in 56.
        {"12: a point the walk placed for another slowdown",
         linea_vuota,
         treno({segnale(2850), segnale(2800), "rallentamento, 3000, 150, 200, 1, 0, 0",
                "rallentamento, 3100, 150, 400, 1, 0, 0"}),
         12,
         true,
         5,
         16,
         58,
         {{true, 2, 10, 58, cella(58) + "segnale", segnale(2850)},
          {true, 3, 10, 57, cella(57) + "segnale", segnale(2800)},
          {true, 4, 16, 56,
           cella(56) + "abbattimento con valore, punto messo dal cammino per il rallentamento "
                       "di riga 4",
           "rallentamento, 3000, 150, 200, 1, 0, 0", true}}},
        // A slowdown starting in cell 8 tries 3, 2 and 1 for its first point: with signals in
        // 3 and 2 the point, of value 180, goes into cell 1, whose valore1 is reserved.
        {"1250: the walk's point in cell 1",
         linea_vuota,
         treno({segnale(100), segnale(50), "rallentamento, 350, 150, 200, 1, 0, 0"}),
         1250,
         true,
         4,
         16,
         1,
         {{true, 4, 16, 1,
           "la cella 1 (50–100 m) ha valore1 180, punto messo dal cammino per il rallentamento "
           "di riga 4",
           "rallentamento, 350, 150, 200, 1, 0, 0", true}}},
        // A signal at 0 m is in cell 1: its s2 of 5 makes valore2 50, which is reserved.
        {"1251: a signal's value in cell 1",
         linea_vuota,
         treno({"segnale, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0"}),
         1251,
         true,
         2,
         10,
         1,
         {{true, 2, 10, 1, "la cella 1 (50–100 m) ha valore2 50",
           "segnale, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0"}}},
    };
    // 80 indicator signs fill the slots 80 down to 1: the first station finds its slot, 1,
    // holding the last sign's text.
    std::string segni = generale + "[indicazioni]\n";
    for (int i = 0; i < 80; ++i) {
        segni += "cartello_indicatore, " + std::to_string(1000 + 50 * i) + ", T" +
                 std::to_string(i) + "\n";
    }
    casi.push_back({"10: the signs' texts in the stations' slots",
                    segni + "[fine]\n",
                    treno({stazione_uno}),
                    10,
                    true,
                    2,
                    1,
                    std::nullopt,
                    {{false, 83, 22, std::nullopt,
                      "il record 1 tiene già il testo di un cartello indicatore, \"T79\"",
                      "cartello_indicatore, 4950, T79"}}});
    return casi;
}

}  // namespace casi_correlati
