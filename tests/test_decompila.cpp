// compattatore decompila: compact files back to sources that compact to the same bytes,
// over the carried scenario, the benchmark routes and seeded generated scenarios; what
// cannot be expressed is refused, or with --parziale listed; no half sources.
#include "bench/generatore.h"
#include "compactor/formato.h"
#include "compactor/righe_formato.h"
#include "comune/cartella_temporanea.h"
#include "comune/errore_esecuzione.h"
#include "comune/sistema_file.h"
#include "scenario_text/testi_scenario.h"
#include "tests/aiuti.h"
#include "tools/decompila/decompila.h"
#include "tools/strumento.h"
#include "writers/dati.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

const identita_scenario id = identita_predefinita();

struct tre_file {
    std::string linea, voci, celle;
    bool operator==(const tre_file&) const = default;
};

tre_file leggi_compatti(const std::filesystem::path& cartella, bool con_linea = true) {
    return {con_linea ? leggi_file_intero(nomi_file::linea_compatta(cartella, id)) : "",
            leggi_file_intero(nomi_file::voci_compatte(cartella, id)),
            leggi_file_intero(nomi_file::celle_compatte(cartella, id))};
}

struct compattazione {
    int stato;
    std::string errori;
};

compattazione compatta(const std::filesystem::path& cartella, bool senza_linea = false) {
    std::ostringstream uscita, errori;
    const int stato = compatta_scenario(cartella, id, senza_linea, uscita, errori);
    return {stato, errori.str()};
}

// The problem codes of compatta's report, in order: "problema N" of each line.
std::vector<std::string> codici_problemi(const std::string& errori) {
    std::vector<std::string> codici;
    std::size_t p = 0;
    while ((p = errori.find("problema ", p)) != std::string::npos) {
        const std::size_t fine = errori.find_first_not_of("0123456789", p + 9);
        codici.push_back(errori.substr(p, fine - p));
        p = fine;
    }
    return codici;
}

struct decompilazione {
    int stato;
    std::string errori;
};

decompilazione decompila(const std::filesystem::path& da, const std::filesystem::path& a,
                         opzioni_decompila opzioni = {}) {
    std::ostringstream uscita, errori;
    const int stato = decompila_scenario(da, id, a, opzioni, uscita, errori);
    return {stato, errori.str()};
}

// Rows per keyword of a source: the first field of each row, lower case, digits dropped
// (every curve degree and direction is one kind).
std::map<std::string, int> righe_per_tipo(const std::string& testo) {
    std::map<std::string, int> conto;
    std::istringstream righe(testo);
    std::string riga;
    while (std::getline(righe, riga)) {
        const std::size_t virgola = riga.find(',');
        if (virgola == std::string::npos || riga.find('-') < virgola) {
            continue;
        }
        std::string chiave;
        for (char c : riga.substr(0, virgola)) {
            if (c != ' ' && (c < '0' || c > '9')) {
                chiave += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        if (chiave.starts_with("curva")) {
            chiave = "curva";
        }
        ++conto[chiave];
    }
    return conto;
}

int con_problemi = 0;     // runs of the round trip whose first compaction recorded a problem
int stessi_problemi = 0;  // of those, the ones whose decompiled sources record the same

// compact -> decompile -> compact: the same bytes.
// Returns the decompiled sources, empty when the test failed.
std::pair<std::string, std::string> giro_completo(const std::string& linea,
                                                  const std::string& treno, const std::string& nome,
                                                  bool senza_linea = false) {
    const cartella_temporanea prima, dopo;
    scrivi_tutto(nomi_file::sorgente_linea(prima.percorso(), id), linea);
    scrivi_tutto(nomi_file::sorgente_treno(prima.percorso(), id), treno);
    const compattazione c1 = compatta(prima.percorso(), senza_linea);
    if (c1.stato != 0 && c1.stato != 3) {
        ADD_FAILURE() << nome << ": le sorgenti non si compattano\n" << c1.errori;
        return {};
    }
    opzioni_decompila opzioni;
    opzioni.senza_linea = senza_linea;
    const decompilazione d = decompila(prima.percorso(), dopo.percorso(), opzioni);
    EXPECT_EQ(d.stato, 0) << nome << "\n" << d.errori;
    if (d.stato != 0) {
        return {};
    }
    const compattazione c2 = compatta(dopo.percorso(), senza_linea);
    // A clean run gives clean sources. The problems these runs record are the walk's, which
    // the grid shows, and the sources record them again; but where an author's point of
    // value 180 stands on a cell the walk found taken, and would have taken itself, the same
    // files come from a run without that problem, and the sources are those: a problem may
    // be left out, never added.
    if (c1.stato == 0) {
        EXPECT_EQ(c2.stato, 0) << nome << "\n" << c2.errori;
    } else {
        ++con_problemi;
        const std::vector<std::string> a = codici_problemi(c1.errori);
        const std::vector<std::string> b = codici_problemi(c2.errori);
        if (a == b) {
            ++stessi_problemi;
        }
        std::size_t k = 0;
        for (const std::string& codice : a) {
            k += k < b.size() && b[k] == codice ? 1 : 0;
        }
        EXPECT_EQ(k, b.size()) << nome << "\n" << c1.errori << "\n" << c2.errori;
    }
    const bool uguali = leggi_compatti(prima.percorso(), !senza_linea) ==
                        leggi_compatti(dopo.percorso(), !senza_linea);
    EXPECT_TRUE(uguali) << nome;
    if (!uguali) {
        return {};
    }
    return {leggi_file_intero(nomi_file::sorgente_linea(dopo.percorso(), id)),
            leggi_file_intero(nomi_file::sorgente_treno(dopo.percorso(), id))};
}

// The section headers of a source, in order.
std::vector<std::string> intestazioni(const std::string& testo) {
    std::vector<std::string> elenco;
    std::istringstream righe(testo);
    std::string riga;
    while (std::getline(righe, riga)) {
        if (riga.starts_with('[')) {
            elenco.push_back(riga.substr(0, riga.find('\r')));
        }
    }
    return elenco;
}

std::vector<std::string> sezioni(file_sorgente file) {
    const std::span<const std::string_view> s = sezioni_del_file(file);
    return {s.begin(), s.end()};
}

std::string testo_portato(std::span<const std::string_view> righe) {
    return testo_di(righe);
}

TEST(Decompila, ScenarioPortatoStesseRighePerTipoEZeroAvvisi) {
    const std::string linea = testo_portato(righe_linea());
    const std::string treno = testo_portato(righe_treno());
    const auto [l, t] = giro_completo(linea, treno, "portato");
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(righe_per_tipo(l), righe_per_tipo(linea));
    EXPECT_EQ(righe_per_tipo(t), righe_per_tipo(treno));
    // Every section of each file, in the order completion and the outline know them.
    EXPECT_EQ(intestazioni(l), sezioni(file_sorgente::linea));
    EXPECT_EQ(intestazioni(t), sezioni(file_sorgente::treno));
    // An author's text: CR LF on every line, the checker finds nothing to say.
    for (const std::string* s : {&l, &t}) {
        for (std::size_t p = s->find('\n'); p != std::string::npos; p = s->find('\n', p + 1)) {
            ASSERT_TRUE(p > 0 && (*s)[p - 1] == '\r');
        }
    }
    const cartella_temporanea c;
    scrivi_tutto(nomi_file::sorgente_linea(c.percorso(), id), l);
    scrivi_tutto(nomi_file::sorgente_treno(c.percorso(), id), t);
    std::ostringstream rapporto;
    EXPECT_EQ(controlla_scenario(c.percorso(), id, {}, rapporto), 0);
    EXPECT_EQ(rapporto.str(), "0 problemi, 0 avvisi\n");
}

TEST(Decompila, ScenarioPortatoSenzaLinea) {
    const auto [l, t] = giro_completo(testo_portato(righe_linea()), testo_portato(righe_treno()),
                                      "senza linea", true);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.find("curva"), std::string::npos);
}

TEST(Decompila, PercorsiDeiBenchmark) {
    for (int km : {101, 250, 1000}) {
        const sorgenti_generate s = genera_sorgenti(righe_linea(), righe_treno(), km * 1000);
        const auto [l, t] = giro_completo(s.linea, s.treno, std::to_string(km) + " km");
        ASSERT_FALSE(l.empty()) << km;
        for (const auto& [chiave, n] : righe_per_tipo(l + t)) {
            EXPECT_LE(n, righe_per_tipo(s.linea + s.treno)[chiave]) << km << " km, " << chiave;
        }
    }
}

// Seeded scenarios that cover every row kind: curves of every degree and direction, back
// to back, over coordinates that cross powers of two; gradients; mountains close together;
// signs; stations of every kind; slowdowns whose cells the walk completes; signals and
// "abbattimento" points; now and then an empty section.
class generatore_scenari {
public:
    explicit generatore_scenari(uint32_t seme) : caso_(seme) {}

    std::pair<std::string, std::string> genera() {
        lunghezza_ = 50 * tra(60, 800) + (tra(0, 3) == 0 ? tra(1, 49) : 0);
        n_celle_ = static_cast<int>(std::nearbyint((lunghezza_ + 7000) / 50.0));
        occupate_.assign(static_cast<std::size_t>(n_celle_) + 2, false);
        occupate_[0] = occupate_[1] = occupate_[2] = true;
        std::string treno_stazioni = stazioni();
        return {linea(), treno(treno_stazioni)};
    }

private:
    int tra(int a, int b) {
        return a + static_cast<int>(caso_() % static_cast<uint32_t>(b - a + 1));
    }
    bool raro(int su) { return tra(1, su) == 1; }
    static std::string r(std::initializer_list<std::string> campi) {
        std::string s;
        for (const std::string& c : campi) {
            s += s.empty() ? c : ", " + c;
        }
        return s + "\r\n";
    }
    static std::string n(int64_t v) { return std::to_string(v); }
    // A free cell at or after `da`, taken; -1 when none is left before `a`.
    int prendi(int da, int a) {
        for (int c = std::max(da, 3); c <= std::min(a, n_celle_ - 3); ++c) {
            if (!occupate_[static_cast<std::size_t>(c)]) {
                occupate_[static_cast<std::size_t>(c)] = true;
                return c;
            }
        }
        return -1;
    }
    bool libere(std::initializer_list<int> celle) {
        for (int c : celle) {
            if (c < 3 || c > n_celle_ - 3 || occupate_[static_cast<std::size_t>(c)]) {
                return false;
            }
        }
        return true;
    }
    void occupa(std::initializer_list<int> celle) {
        for (int c : celle) {
            occupate_[static_cast<std::size_t>(c)] = true;
        }
    }

    std::string linea() {
        std::string s = "[generale]\r\n" + r({"lunghezza percorso", n(lunghezza_)});
        for (const char* nome : {"uno", "due", "tre"}) {
            const bool vuoto = raro(3);
            s += r({std::string("progressiva chilometrica ") + nome,
                    n(vuoto ? 0 : 50 * tra(0, lunghezza_ / 50)), n(vuoto ? 0 : 50 * tra(0, 4000)),
                    n(vuoto ? 0 : tra(0, 1))});
        }
        s += r({"sfondo uno", n(tra(0, 3))}) + r({"sfondo due", n(tra(0, 70000))}) +
             r({"sfondo tre", n(tra(0, 70000))});
        s += r({std::string("ripetizione segnali ") + (raro(2) ? "4" : "9") + " codici",
                n(50 * tra(0, 100)), n(raro(3) ? 0 : 50 * tra(1, 100))});
        s += "[curve]\r\n";
        if (!raro(10)) {
            int p = tra(0, 500);
            while (true) {
                const int lung = tra(1, 1500);
                if (p + lung > lunghezza_) {
                    break;
                }
                s +=
                    r({std::string("curva") + (raro(2) ? "s" : "d") + n(tra(1, 6)), n(p), n(lung)});
                p += lung + (raro(4) ? 0 : tra(1, 3000));
            }
        }
        s += "[pendenze]\r\n- quota iniziale\r\n";
        for (int p = tra(0, 2000); p < lunghezza_ && !raro(15); p += tra(1, 4000)) {
            s += r({"pendenza", n(p), n(raro(20) ? tra(-200, 300) : tra(-30, 30))});
        }
        s += "[montagne]\r\n";
        for (int p = tra(0, 3000), k = 0; p < lunghezza_ - 1000 && k < 40 && !raro(20); ++k) {
            const int fine = p + tra(0, 40) * 50 + (raro(5) ? 25 : 0);
            s += r({"montagna", n(p), n(fine), n(raro(4) ? tra(1, 10) : tra(11, 20))});
            p = fine + (raro(3) ? 50 * tra(0, 3) : tra(200, 3000));
        }
        s += "[cartelli]\r\n";
        for (int k = tra(0, 12); k > 0; --k) {
            const int c = prendi(tra(3, n_celle_ - 3), n_celle_);
            if (c > 0) {
                s += "indicatori_vmax,  " + n(50 * (c - 1)) + ",  " + n(5 * tra(6, 30)) + ",  " +
                     n(5 * tra(6, 30)) + ",  " + n(5 * tra(6, 30)) + ",  " + n(tra(0, 3)) + ",  " +
                     (raro(2) ? "" : n(5 * tra(0, 30))) + ",  ,  ,  " + n(tra(0, 3)) + "\r\n";
            }
        }
        s += "[indicazioni]\r\n";
        const char* testi[] = {"(Galleria Capo)( 150 m.  )", "( Viadotto )(  20 m. )",
                               "\" Bivio, Nord\"", "(A)(B)(C)"};
        for (int k = tra(0, 8); k > 0; --k) {
            const int c = prendi(tra(3, n_celle_ - 3), n_celle_);
            if (c > 0) {
                s +=
                    "cartello_indicatore,  " + n(50 * (c - 1)) + ",   " + testi[tra(0, 3)] + "\r\n";
            }
        }
        return s + "[fine]\r\n";
    }

    // Stations first, so that their stop cells are kept from every other object.
    std::string stazioni() {
        std::string s;
        const int tipi[] = {2, 4, 6, 12, 22, 25, 27, 28, 5, 7, 8, 1, 30};
        int fine_precedente = -100000;
        for (int k = 1; k <= 20 && !raro(8); ++k) {
            const int tipo = k == 1 && raro(2) ? 2 : tipi[tra(0, 12)];
            const int lung = 100 * tra(1, 8);
            const int oltre = raro(3) ? 1 : 0;
            int inizio_rel = 0, fine_rel = 0;  // the extent around the position
            if (tipo == 5 || tipo == 6) {
                inizio_rel = -lung;
                fine_rel = 150;
            } else if (tipo == 7 || tipo == 8) {
                inizio_rel = -lung;
                fine_rel = lung;
            } else {
                inizio_rel = -lung / 2;
                fine_rel = lung / 2 + (oltre != 0 ? 50 : 0);
            }
            const int p =
                50 * ((std::max(fine_precedente + 350 - inizio_rel, 300) + 49) / 50 + tra(0, 60));
            if (p + 800 > 50 * n_celle_ - 100 || p + fine_rel > lunghezza_) {
                break;
            }
            const int fermata = (p + fine_rel) / 50 - 1;
            if (tipo < 25) {
                occupa({fermata});
            }
            fine_precedente = p + fine_rel;
            const int orario = tra(0, 86399);
            const bool ferma = tipo < 25 || raro(2);
            s += "stazione, " + n(p) + ", " + n(tipo) + ", " + n(lung) + ", " + n(tra(0, 2)) +
                 ", " + n(tra(0, 1)) + ", " + n(oltre) + ", " + n(tra(0, 4)) + "," + n(tra(0, 1)) +
                 "," + n(tra(0, 1)) + ", " + n(tra(0, 2)) + "," + n(tra(0, 1)) + "," +
                 n(tra(0, 1)) + ", " + n(ferma ? 30 * tra(0, 2) : 0) + ", " +
                 n(ferma ? orario / 3600 : 0) + "," + n(ferma ? orario / 60 % 60 : 0) + "," +
                 n(ferma ? orario % 60 : 0) + ", STAZIONE " + n(k) + "\r\n";
        }
        return s;
    }

    std::string treno(const std::string& righe_stazioni) {
        std::string s = "[generale]\r\n" + r({"numero vetture", n(tra(1, 12))}) +
                        r({"percentuale massa frenata", n(tra(50, 150))}) +
                        r({"sabbia", n(tra(0, 500))}) + "orologio,    " + n(tra(0, 23)) + "  " +
                        n(tra(0, 59)) + "  " + n(tra(0, 59)) + " \r\n";
        s += "[aderenze]\r\n";
        for (int p = raro(3) ? tra(1, 3000) : 0; p < lunghezza_ && !raro(10); p += tra(50, 6000)) {
            s += r({"aderenza", n(p), n(raro(10) ? tra(0, 300) : tra(60, 100))});
        }
        s += "[vel_limite]\r\n";
        for (int p = raro(3) ? tra(1, 3000) : 0; p < lunghezza_ && !raro(10); p += tra(50, 6000)) {
            s += r({"velocita", n(p), n(raro(5) ? tra(0, 1275) : 5 * tra(4, 40))});
        }
        s += "[stazioni]\r\n" + righe_stazioni;
        s += "[rallentamenti]\r\n";
        for (int k = tra(0, 6); k > 0; --k) {
            const int inizio = tra(25, n_celle_ - 40);  // the walk reaches 20 cells back
            const int x = 50 * (inizio - 1) + (raro(4) ? 25 : 0);
            const int s_cella = static_cast<int>(std::nearbyint(x / 50.0 + 1));
            const int lung = 50 * tra(0, 30) + (raro(8) ? 25 : 0);
            const int e_cella = static_cast<int>(std::nearbyint((x + lung) / 50.0 + 1));
            const int w = static_cast<int>(std::nearbyint((x - 1200) / 50.0 + 1));
            const int a = static_cast<int>(std::nearbyint((x - 1200) / 50.0));
            const bool avviso = x > 1500;
            const int f_ta = avviso && a < w && raro(2) ? 1 : 0;
            if (!libere({s_cella, e_cella}) || (avviso && !libere({w})) ||
                (f_ta != 0 && !libere({a, a - 1, a - 2, a - 3}))) {
                continue;
            }
            occupa({s_cella, e_cella});
            if (avviso) {
                occupa({w});
            }
            if (f_ta != 0) {
                occupa({a, a - 1, a - 2, a - 3});
            }
            const int v = raro(3) ? tra(110, 160) : tra(10, 109);
            s += r({"rallentamento", n(x), n(v), n(lung), n(tra(0, 2)), n(f_ta),
                    n(raro(2) ? 0 : tra(1, 5))});
        }
        s += "[segnali]\r\n";
        for (int k = tra(0, 25); k > 0; --k) {
            const int c = prendi(tra(3, n_celle_ - 3), n_celle_);
            if (c > 0) {
                const int sx = raro(3) ? tra(0, 3) : tra(1, 2);
                const int dx = raro(2) ? 0 : tra(0, 3);
                s += r({"segnale", n(50 * (c - 1)), n(sx), n(tra(0, 9)), n(tra(0, 9)), n(tra(0, 9)),
                        n(tra(0, 3)), n(dx), n(tra(0, 9)), n(tra(0, 9)), n(tra(0, 9)),
                        n(raro(3) ? tra(0, 300) : 0)});
            }
        }
        for (int k = tra(0, 6); k > 0; --k) {
            const int c = prendi(tra(3, n_celle_ - 3), n_celle_);
            if (c > 0) {
                s += r({"abbattimento", n(50 * c), n(raro(3) ? 180 : tra(-5, 400))});
            }
        }
        if (raro(4)) {
            s += "[codici]\r\n";
        }
        return s + "[fine]\r\n";
    }

    std::mt19937 caso_;
    int lunghezza_ = 0;
    int n_celle_ = 0;
    std::vector<bool> occupate_;
};

// A sample here; DECOMPILA_SCENARI=N runs N scenarios (the long run). The sample also takes
// seed 225, overlapping slowdowns where an author's point on the cell the walk tried first
// moves every later point along the slowdown, and seed 423, an author's point of value 180
// on a cell the walk found taken (problem 12), which the files cannot tell from the walk's.
TEST(Decompila, ScenariGeneratiStessiByteENonPiuRighe) {
    const char* quanti = std::getenv("DECOMPILA_SCENARI");
    const int n = quanti != nullptr ? std::atoi(quanti) : 40;
    int identici = 0;
    const char* solo = std::getenv("DECOMPILA_SEME");
    std::vector<int> semi;
    for (int seme = solo ? std::atoi(solo) : 1; seme <= (solo ? std::atoi(solo) : n); ++seme) {
        semi.push_back(seme);
    }
    for (const int seme : {225, 423}) {
        if (solo == nullptr && seme > n) {
            semi.push_back(seme);
        }
    }
    for (const int seme : semi) {
        generatore_scenari g(static_cast<uint32_t>(seme));
        const auto [linea, treno] = g.genera();
        if (const char* cartella = std::getenv("DECOMPILA_CARTELLA")) {
            scrivi_tutto(nomi_file::sorgente_linea(cartella, id), linea);
            scrivi_tutto(nomi_file::sorgente_treno(cartella, id), treno);
        }
        const auto [l, t] = giro_completo(linea, treno, "seme " + std::to_string(seme));
        if (l.empty()) {
            ADD_FAILURE() << "seme " << seme << "\n" << linea << treno;
            continue;
        }
        ++identici;
        auto generate = righe_per_tipo(linea + treno);
        for (const auto& [chiave, righe] : righe_per_tipo(l + t)) {
            EXPECT_LE(righe, generate[chiave]) << "seme " << seme << ", " << chiave;
        }
    }
    std::cout << identici << " scenari generati su " << semi.size() << " identici dopo il giro ("
              << con_problemi << " da corse con un problema, " << stessi_problemi
              << " con gli stessi problemi registrati)\n";
}

// Runs that recorded a problem. Where the compact files show it (a value no clean row
// gives, a station record the reader left half-filled or too close to the one before, a
// grid the walk cannot complete), the decompiled sources give the same bytes and record the
// same problems. Where a refused row left nothing behind (a signal, a slowdown or a point on
// a taken cell, a position beyond the grid, a value the reader cannot take), the files are
// those of a clean run of the rows before it: the decompiled sources give the same bytes and
// record no problem, as nothing in the files says which row was refused. Where the line
// source was left unread (the train's rows missing, the plan not completed), the files do
// not say which problem stopped it: refused, the plan's point named.
TEST(Decompila, CorseConUnProblema) {
    enum class atteso { stessi_problemi, nessun_problema, rifiuto };
    struct modifica {
        const char* nome;
        bool del_treno;
        std::vector<std::pair<std::string, std::string>> sostituzioni;
        atteso esito;
        const char* codice;        // the problem of the first compaction, in force last
        const char* rifiuto = "";  // what the refusal says
    };
    const std::string fine_treno = "[codici]";
    // clang-format off
    const modifica modifiche[] = {
        {"progressiva non multipla di 50", false, {{"98250,    213400", "98260,    213400"}},
         atteso::stessi_problemi, "problema 2"},
        {"stazione lunga 450 m", true, {{"6900, 12,  400,", "6900, 12,  450,"}},
         atteso::stessi_problemi, "problema 9"},
        {"stazione non multipla di 50", true, {{"6900, 12,  400,", "6925, 12,  400,"}},
         atteso::stessi_problemi, "problema 8"},
        // The station that stops the reader follows a signal row: decompiled, it comes last.
        {"stazione troppo vicina, dopo un segnale", true,
         {{"10650, 22,  500,", "7500, 22,  500,"},
          {"[stazioni]", "segnale,   98650,   2, 3, 4,  0, 0,    2,  2,1,0, 0\r\n[stazioni]"}},
         atteso::stessi_problemi, "problema 22"},
        {"fermata nei primi 100 m", true, {{"0,  2,  700,", "0,  2,  200,"}},
         atteso::stessi_problemi, "problema 24"},
        {"troppe stazioni", true,
         {{"CUSVANA S.M.N.", "CUSVANA S.M.N.\r\nstazione,  101400, 27,  200,  1, 0, 0,  1,1,0,  "
                             "1,0,0,    0,   0, 0, 0, OLTRE"}},
         atteso::stessi_problemi, "problema 10"},
        {"segnale davanti all'avviso senza cella libera", true,
         {{fine_treno, "abbattimento,    4450,   0\r\nabbattimento,    4500,   0\r\n"
                       "rallentamento,  6000,  60,  200,  1,  0,  0\r\n" +
                           fine_treno}},
         atteso::stessi_problemi, "problema 11"},
        {"rallentamento senza celle libere prima", true,
         {{fine_treno, "abbattimento,   69700,   0\r\nabbattimento,   69750,   0\r\n"
                       "abbattimento,   69800,   0\r\nrallentamento,  70000,  120,  500,  1,  0,  "
                       "0\r\n" +
                           fine_treno}},
         atteso::stessi_problemi, "problema 12"},
        {"rallentamento senza celle libere lungo", true,
         {{fine_treno, "abbattimento,   50400,   0\r\nabbattimento,   50450,   0\r\n"
                       "abbattimento,   50500,   0\r\nrallentamento,  50000,  30,  1000,  1,  0,  "
                       "0\r\n" +
                           fine_treno}},
         atteso::stessi_problemi, "problema 13"},
        {"rallentamento senza cella di fine", true,
         {{fine_treno, "rallentamento,  99000,  30,  0,  1,  0,  0\r\n" + fine_treno}},
         atteso::stessi_problemi, "problema 14"},
        {"segnale sul cartello", true, {{"segnale,    5250,", "segnale,     800,"}},
         atteso::nessun_problema, "problema 16"},
        // The slowdown's cells before its advance cell take the cell of a later signal.
        {"segnale su una cella del rallentamento", true,
         {{"[rallentamenti]", "[rallentamenti]\r\nrallentamento,  6500,  30,  400,  1,  1,  0"}},
         atteso::nessun_problema, "problema 16"},
        {"posizione oltre la griglia", false, {{"pendenza,  100200 ,-2 ", "pendenza,  110000 ,-2 "}},
         atteso::nessun_problema, "problema 15"},
        {"abbattimento sul segnale", true, {{fine_treno, "abbattimento,    4550,   0\r\n" + fine_treno}},
         atteso::nessun_problema, "problema 7"},
        {"inizio del rallentamento sulla fermata", true,
         {{"[rallentamenti]", "[rallentamenti]\r\nrallentamento,  7000,  30,  400,  1,  0,  0"}},
         atteso::nessun_problema, "problema 18"},
        {"celle prima dell'avviso occupate", true,
         {{"[rallentamenti]", "[rallentamenti]\r\nrallentamento,  8250,  30,  100,  1,  1,  0"}},
         atteso::nessun_problema, "problema 20"},
        {"valore illeggibile nel treno", true, {{"sabbia,    300", "sabbia,    x"}},
         atteso::nessun_problema, "problema 25"},
        {"cartello su una cella occupata", false,
         {{"[indicazioni]", "[indicazioni]\r\ncartello_indicatore,  800,   (X)"}}, atteso::rifiuto,
         "problema 6", "_linea.dat: punto "},
        {"curva senza grado", false, {{"curvas5,  700 , 700 ", "curvas9,  700 , 700 "}},
         atteso::rifiuto, "problema 103", "_linea.dat: punto "},
        {"ripetizione senza 4 o 9 codici", false,
         {{"ripetizione segnali 4 codici", "ripetizione segnali codici"}}, atteso::rifiuto,
         "problema 5", "_linea.dat: punto "},
        {"lunghezza oltre 1000000 m", false,
         {{"lunghezza percorso,    101000",
           "lunghezza percorso,    101000\r\nlunghezza percorso,    2000000"}},
         atteso::rifiuto, "problema 1", ".sim: record 84: "},
    };
    // clang-format on
    for (const modifica& m : modifiche) {
        std::string linea = testo_portato(righe_linea());
        std::string treno = testo_portato(righe_treno());
        std::string& testo = m.del_treno ? treno : linea;
        for (const auto& [da, a] : m.sostituzioni) {
            ASSERT_NE(testo.find(da), std::string::npos) << m.nome;
            testo.replace(testo.find(da), da.size(), a);
        }
        const cartella_temporanea prima, dopo;
        scrivi_tutto(nomi_file::sorgente_linea(prima.percorso(), id), linea);
        scrivi_tutto(nomi_file::sorgente_treno(prima.percorso(), id), treno);
        const compattazione c1 = compatta(prima.percorso());
        ASSERT_EQ(c1.stato, 3) << m.nome;
        ASSERT_FALSE(codici_problemi(c1.errori).empty());
        EXPECT_EQ(codici_problemi(c1.errori).back(), m.codice) << m.nome << "\n" << c1.errori;
        const decompilazione d = decompila(prima.percorso(), dopo.percorso());
        if (m.esito == atteso::rifiuto) {
            EXPECT_EQ(d.stato, 1) << m.nome << "\n" << d.errori;
            EXPECT_NE(d.errori.find(m.rifiuto), std::string::npos) << m.nome << "\n" << d.errori;
            EXPECT_FALSE(std::filesystem::exists(nomi_file::sorgente_linea(dopo.percorso(), id)));
            continue;
        }
        ASSERT_EQ(d.stato, 0) << m.nome << "\n" << d.errori;
        const compattazione c2 = compatta(dopo.percorso());
        EXPECT_EQ(leggi_compatti(prima.percorso()), leggi_compatti(dopo.percorso())) << m.nome;
        if (m.esito == atteso::stessi_problemi) {
            EXPECT_EQ(codici_problemi(c2.errori), codici_problemi(c1.errori)) << m.nome << "\n"
                                                                              << c2.errori;
        } else {
            EXPECT_EQ(c2.stato, 0) << m.nome << "\n" << c2.errori;
        }
    }
}

// A cell no row makes, and a plan point off every curve: refused with the cell or point
// named and nothing written; with --parziale written, and their compaction differs from
// the input only in what was listed.
TEST(Decompila, NonEsprimibileRifiutatoOParziale) {
    const cartella_temporanea prima;
    scrivi_testi_scenario(prima.percorso(), id);
    ASSERT_EQ(compatta(prima.percorso()).stato, 0);
    std::string celle = leggi_file_intero(nomi_file::celle_compatte(prima.percorso(), id));
    celle[500 * formato::byte_cella] = 9;  // cell 500: a kind no source gives
    scrivi_tutto(nomi_file::celle_compatte(prima.percorso(), id), celle);
    std::string piano = leggi_file_intero(nomi_file::linea_compatta(prima.percorso(), id));
    const std::size_t punto = 4 + 4 + 10 * (5000 - 2) + 2;  // x of point 5000, after its code
    piano[punto + 3] = static_cast<char>(piano[punto + 3] ^ 1);
    scrivi_tutto(nomi_file::linea_compatta(prima.percorso(), id), piano);

    const cartella_temporanea dopo;
    const decompilazione rifiuto = decompila(prima.percorso(), dopo.percorso() / "nuova");
    EXPECT_EQ(rifiuto.stato, 1);
    EXPECT_NE(rifiuto.errori.find("_5927.dat: cella 500 (25000 m): tipo 9"), std::string::npos)
        << rifiuto.errori;
    EXPECT_NE(rifiuto.errori.find("_linea.dat: punto 5000: non segue"), std::string::npos)
        << rifiuto.errori;
    EXPECT_FALSE(std::filesystem::exists(dopo.percorso() / "nuova"));

    opzioni_decompila parziale;
    parziale.parziale = true;
    const decompilazione d = decompila(prima.percorso(), dopo.percorso() / "nuova", parziale);
    ASSERT_EQ(d.stato, 3) << d.errori;
    const std::filesystem::path nuova = dopo.percorso() / "nuova";
    compatta(nuova);
    const tre_file a = leggi_compatti(prima.percorso());
    const tre_file b = leggi_compatti(nuova);
    EXPECT_EQ(a.voci, b.voci);
    ASSERT_EQ(a.celle.size(), b.celle.size());
    for (std::size_t i = 0; i < a.celle.size() / formato::byte_cella; ++i) {
        if (a.celle.substr(i * 15, 15) != b.celle.substr(i * 15, 15)) {
            EXPECT_NE(d.errori.find(": cella " + std::to_string(i) + " ("), std::string::npos)
                << "cella " << i << " diversa ma non elencata";
        }
    }
    // The plan from point 5000 on is off: listed as far as the list goes.
    EXPECT_NE(d.errori.find("_linea.dat: punto 5000, x"), std::string::npos) << d.errori;
}

// Both sources or neither, an existing source kept unless --sovrascrivi, and the command
// line's errors.
TEST(Decompila, NessunaSorgenteAMetaESovrascrivi) {
    const cartella_temporanea c;
    scrivi_testi_scenario(c.percorso(), id);
    ASSERT_EQ(compatta(c.percorso()).stato, 0);
    const std::string treno_prima = "non toccare\r\n";
    scrivi_tutto(nomi_file::sorgente_treno(c.percorso(), id), treno_prima);
    std::filesystem::remove(nomi_file::sorgente_linea(c.percorso(), id));
    try {
        decompila(c.percorso(), c.percorso());
        ADD_FAILURE() << "una sorgente esistente è stata sostituita";
    } catch (const errore_esecuzione& e) {
        EXPECT_EQ(e.file(), nomi_file::sorgente_treno(c.percorso(), id));
    }
    EXPECT_FALSE(std::filesystem::exists(nomi_file::sorgente_linea(c.percorso(), id)));
    EXPECT_EQ(leggi_file_intero(nomi_file::sorgente_treno(c.percorso(), id)), treno_prima);

    opzioni_decompila sovrascrivi;
    sovrascrivi.sovrascrivi = true;
    EXPECT_EQ(decompila(c.percorso(), c.percorso(), sovrascrivi).stato, 0);
    EXPECT_NE(leggi_file_intero(nomi_file::sorgente_treno(c.percorso(), id)), treno_prima);
    for (const auto& voce : std::filesystem::directory_iterator(c.percorso())) {
        EXPECT_FALSE(nome_temporaneo(voce.path().filename().string())) << voce.path();
    }

    EXPECT_EQ(esegui(PERCORSO_COMPATTATORE, {"decompila", c.percorso().string()}).stato, 64);
    EXPECT_EQ(esegui(PERCORSO_COMPATTATORE,
                     {"decompila", "--di-piu", c.percorso().string(), "Orvesa_Cusvana", "5927"})
                  .stato,
              64);
    const esito_processo esistenti = esegui(
        PERCORSO_COMPATTATORE, {"decompila", c.percorso().string(), "Orvesa_Cusvana", "5927"});
    EXPECT_EQ(esistenti.stato, 1);
    EXPECT_NE(esistenti.errori.find("esiste già"), std::string::npos) << esistenti.errori;
}

}  // namespace
