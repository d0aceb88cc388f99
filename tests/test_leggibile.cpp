// Stored values in an author's words: what mostra, the editor and the page show.
#include "compactor/leggibile.h"

#include <gtest/gtest.h>

// The stored numbers read as worked examples: 18 steps of 5 give 90 km/h, 104 less 100 gives 4 ‰,
// and times in seconds are signed and do not wrap at a day (90000 is 25:00:00, -61 is -00:01:01).
TEST(Leggibile, UnNumeroNellaSuaUnita) {
    struct caso {
        int64_t valore;
        misura come;
        const char* in_unita;
        const char* valore_e_unita;
    };
    const caso casi[] = {
        {18, misure::passi_di_5_kmh, "90 km/h", "18 (90 km/h)"},
        {104, misure::per_mille_piu_100, "4 ‰", "104 (4 ‰)"},
        {85, misure::per_mille_piu_100, "-15 ‰", "85 (-15 ‰)"},
        {80, misure::per_cento, "80 %", "80 %"},
        {62880, misure::orario, "17:28:00", "62880 (17:28:00)"},
        {90000, misure::orario, "25:00:00", "90000 (25:00:00)"},
        {-61, misure::orario, "-00:01:01", "-61 (-00:01:01)"},
        {-3, misure::numero, "-3", "-3"},
    };
    for (const caso& c : casi) {
        EXPECT_EQ(in_unita(c.valore, c.come), c.in_unita) << c.valore;
        // A percentage shows only its reading, "80 %", while the other units put the reading in
        // brackets after the stored number.
        EXPECT_EQ(valore_e_unita(c.valore, c.come), c.valore_e_unita) << c.valore;
    }
}

TEST(Leggibile, OgniCampoHaLaSuaMisuraEOgniTipoIlSuoNome) {
    // These run at compile time, so misura_della_cella must stay usable in a constant expression.
    static_assert(misura_della_cella("velocita_limite").fattore == 5);
    static_assert(misura_della_cella("pendenza").scarto == -100);
    static_assert(misura_della_cella("valore1").unita.empty());

    EXPECT_EQ(nome_tipo_cella(tipo_cella::libera), "");
    EXPECT_EQ(nome_tipo_cella(tipo_cella::segnale), "segnale");
    EXPECT_EQ(nome_tipo_cella(tipo_cella::cartello_indicatore), "cartello indicatore");
    // A free cell has an empty name, and a number outside the known types gets a fixed fallback
    // name instead of failing.
    EXPECT_EQ(nome_tipo_cella(7), "tipo sconosciuto");
}
