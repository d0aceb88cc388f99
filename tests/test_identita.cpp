// File names read back: what a name is, the identity it carries, and the pairing of a
// train source with the line sources beside it.
#include "comune/identita.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using nomi_file::tipo_file;

// Every name that the builders form is read back as the same file of the same identity.
TEST(NomiFile, OgniNomeFormatoSiRilegge) {
    struct caso {
        std::filesystem::path (*forma)(const std::filesystem::path&, const identita_scenario&);
        tipo_file tipo;
        bool del_treno;
    };
    const caso casi[] = {
        {nomi_file::sorgente_linea, tipo_file::sorgente_linea, false},
        {nomi_file::sorgente_treno, tipo_file::sorgente_treno, true},
        {nomi_file::linea_compatta, tipo_file::linea_compatta, false},
        {nomi_file::voci_compatte, tipo_file::voci_compatte, true},
        {nomi_file::celle_compatte, tipo_file::celle_compatte, true},
    };
    for (const identita_scenario& id :
         {identita_predefinita(), identita_scenario{"A_B", "C_1"}, identita_scenario{"x", "0"}}) {
        for (const caso& c : casi) {
            const std::string nome = c.forma("cartella", id).filename().string();
            SCOPED_TRACE(nome);
            EXPECT_EQ(nomi_file::tipo_di(nome), c.tipo);
            EXPECT_EQ(nomi_file::radice(nome),
                      c.del_treno ? id.nome_scenario + "_" + id.numero_treno : id.nome_scenario);
        }
    }
}

TEST(NomiFile, TipoERadiceDalFinale) {
    struct caso {
        const char* nome;
        tipo_file tipo;
        const char* radice;
    };
    const caso casi[] = {
        {"Orvesa_Cusvana_linea.txt", tipo_file::sorgente_linea, "Orvesa_Cusvana"},
        {"Orvesa_Cusvana_5927-.txt", tipo_file::sorgente_treno, "Orvesa_Cusvana_5927"},
        {"Orvesa_Cusvana_linea.dat", tipo_file::linea_compatta, "Orvesa_Cusvana"},
        {"Orvesa_Cusvana_5927.dat", tipo_file::celle_compatte, "Orvesa_Cusvana_5927"},
        {"Orvesa_Cusvana_5927.sim", tipo_file::voci_compatte, "Orvesa_Cusvana_5927"},
        // The ending alone is enough; an empty part is for the caller to refuse.
        {"_linea.txt", tipo_file::sorgente_linea, ""},
        {"-.txt", tipo_file::sorgente_treno, ""},
        {"_linea.dat", tipo_file::linea_compatta, ""},
        // The other files of a run, and near misses, are none of them.
        {"Orvesa_Cusvana_5927_note.txt", tipo_file::altro, "Orvesa_Cusvana_5927_note.txt"},
        {"Orvesa_Cusvana_5927_scheda_treno.txt", tipo_file::altro,
         "Orvesa_Cusvana_5927_scheda_treno.txt"},
        {"S-linea.txt", tipo_file::altro, "S-linea.txt"},
        {"S_LINEA.TXT", tipo_file::altro, "S_LINEA.TXT"},
        {"S_linea.txt.bak", tipo_file::altro, "S_linea.txt.bak"},
        {"S_5-.txt~", tipo_file::altro, "S_5-.txt~"},
        {"", tipo_file::altro, ""},
    };
    for (const caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(nomi_file::tipo_di(c.nome), c.tipo);
        EXPECT_EQ(nomi_file::radice(c.nome), c.radice);
    }
}

// A train source's radice against the line sources beside it: the longest SCENARIO
// that has one wins.
TEST(NomiFile, AbbinaIlTrenoAllaLineaPiuLunga) {
    struct caso {
        const char* radice;
        std::set<std::string> linee;
        std::optional<identita_scenario> coppia;
    };
    const caso casi[] = {
        {"Orvesa_Cusvana_5927", {"Orvesa_Cusvana"}, identita_scenario{"Orvesa_Cusvana", "5927"}},
        {"A_B_C", {"A", "A_B"}, identita_scenario{"A_B", "C"}},
        {"A_B_C", {"A"}, identita_scenario{"A", "B_C"}},
        {"A_B_C", {"A_B_C", "B"}, std::nullopt},
        {"A_B_C", {}, std::nullopt},
        {"A__B", {"A", "A_"}, identita_scenario{"A_", "B"}},
        {"AB", {"A"}, std::nullopt},
        // Readings with an empty part are offered too.
        {"A_", {"A"}, identita_scenario{"A", ""}},
        {"_5", {""}, identita_scenario{"", "5"}},
    };
    for (const caso& c : casi) {
        SCOPED_TRACE(c.radice);
        const std::optional<identita_scenario> coppia = nomi_file::abbina(
            c.radice,
            [&](const identita_scenario& l) { return c.linee.contains(l.nome_scenario); });
        ASSERT_EQ(coppia.has_value(), c.coppia.has_value());
        if (coppia) {
            EXPECT_EQ(coppia->nome_scenario, c.coppia->nome_scenario);
            EXPECT_EQ(coppia->numero_treno, c.coppia->numero_treno);
        }
    }
}

// Every reading is offered once, the longest SCENARIO first, and the first accepted ends
// the search.
TEST(NomiFile, AbbinaOffreOgniLetturaUnaVolta) {
    std::vector<std::string> offerte;
    const auto coppia = nomi_file::abbina("_A_B_", [&](const identita_scenario& l) {
        offerte.push_back(l.nome_scenario + "|" + l.numero_treno);
        return false;
    });
    EXPECT_FALSE(coppia);
    EXPECT_EQ(offerte, (std::vector<std::string>{"_A_B|", "_A|B_", "|A_B_"}));
    offerte.clear();
    nomi_file::abbina("A_B_C", [&](const identita_scenario& l) {
        offerte.push_back(l.nome_scenario);
        return l.nome_scenario == "A_B";
    });
    EXPECT_EQ(offerte, (std::vector<std::string>{"A_B"}));
}

}  // namespace
