// The line source proposed from the compact files: the general rows from the records 81-86,
// the curves from the plan, the gradients, mountains and signs from the cells.
#include "compactor/compattatore.h"
#include "compactor/curva.h"
#include "compactor/righe_formato.h"
#include "tools/decompila/proposta.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <variant>

namespace decompilazione {

namespace {

// An element of the model for writing: through its writer where the model has one.
template <typename Elementi>
auto& scrivibile(Elementi& elementi, std::size_t i) {
    if constexpr (requires { elementi.scrivi(i); }) {
        return elementi.scrivi(i);
    } else {
        return elementi[i];
    }
}

// The chainage records 81-83 as their rows gave them: the 100 m of a decreasing stretch
// taken off.
std::array<voce, 3> progressive_lette(const std::vector<voce>& v) {
    std::array<voce, 3> letti{};
    for (int i = 0; i < 3; ++i) {
        letti[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(81 + i)];
        voce& r = letti[static_cast<std::size_t>(i)];
        if (r.dato3 == 1) {
            r.dato2 = static_cast<int32_t>(static_cast<uint32_t>(r.dato2) - 100u);
        }
    }
    return letti;
}

// The assignment of the three records to the rows "tre", "due" and "uno" (ordine[row] =
// record) that the compactor's ordering puts back in their place; the order of the carried
// rows, "uno" the first stretch, when it fits.
std::optional<std::array<int, 3>> ordine_progressive(const std::array<voce, 3>& letti,
                                                     const std::vector<voce>& v,
                                                     const identita_scenario& id) {
    std::array<int, 3> ordine = {0, 1, 2};
    std::optional<std::array<int, 3>> trovato;
    compattatore prova(cartelle_compattatore{}, id);
    do {
        for (int r = 0; r < 3; ++r) {
            scrivibile(prova.voci, static_cast<std::size_t>(81 + r)) =
                letti[static_cast<std::size_t>(ordine[static_cast<std::size_t>(r)])];
        }
        prova.progressive_ordina();
        bool uguali = true;
        for (int r = 81; r <= 83; ++r) {
            const voce& a = prova.voci[static_cast<std::size_t>(r)];
            const voce& b = v[static_cast<std::size_t>(r)];
            uguali = uguali && a.dato1 == b.dato1 && a.dato2 == b.dato2 && a.dato3 == b.dato3;
        }
        if (uguali) {
            trovato = ordine;
            if (ordine == std::array<int, 3>{2, 0, 1} || ordine == std::array<int, 3>{2, 1, 0}) {
                break;
            }
        }
    } while (std::next_permutation(ordine.begin(), ordine.end()));
    return trovato;
}

// Whether the plan's values da..a (in file order) are all Doubles, from its runs of one type.
bool tutti_doppi(const tabella_piano& piano, std::size_t da, std::size_t a) {
    const auto& tratti = piano.tratti();
    for (std::size_t k = 0; k < tratti.size(); ++k) {
        const std::size_t inizio = tratti[k].inizio;
        const std::size_t fine =
            k + 1 < tratti.size() ? tratti[k + 1].inizio - 1 : piano.numero_valori() - 1;
        if (fine >= da && inizio <= a && tratti[k].tipo != tabella_piano::tipo_valore::doppio) {
            return false;
        }
    }
    return true;
}

// The computed points of the plan as pairs of Doubles. Where they are all Doubles, as a
// compactor writes them, they are read straight from the table.
class punti_calcolati {
public:
    explicit punti_calcolati(const tabella_piano& piano)
        : piano_(piano),
          diretti_(piano.size() >= 4 && tutti_doppi(piano, 2, piano.size() - 3) &&
                   tutti_doppi(piano, piano.size() + 2, piano.size() + piano.size() - 3)) {}

    // False when the point i is not a pair of Doubles.
    bool leggi(std::size_t i, coppia& p) const {
        if (diretti_) {
            p = coppia{piano_.valori()[i], piano_.valori()[piano_.size() + i]};
            return true;
        }
        const punto_piano q = piano_[i];
        const double* x = std::get_if<double>(&q.x);
        const double* y = std::get_if<double>(&q.y);
        if (x == nullptr || y == nullptr) {
            return false;
        }
        p = coppia{*x, *y};
        return true;
    }

private:
    const tabella_piano& piano_;
    bool diretti_;
};

constexpr int nessun_grado = 99;

// The signed degree (0 straight on) that takes the point p1, after p2, to p, computed as
// the compactor computes it: the degree under way first, then straight on, then 1 to 6
// rightwards before leftwards; nessun_grado when none does.
int grado_del_passo(coppia p1, coppia p2, coppia p, int corrente) {
    auto passo = [&](int grado) {
        if (grado == 0) {
            return p1 + (p1 - p2);
        }
        const double k = grado < 0 ? -curvatura_del_grado(-grado) : curvatura_del_grado(grado);
        return punto_dopo(p1, p2, coppia{k, -k});
    };
    if (corrente != 0 && stessi_bit(passo(corrente), p)) {
        return corrente;
    }
    if (stessi_bit(passo(0), p)) {
        return 0;
    }
    for (int g = 1; g <= 6; ++g) {
        for (int segno : {1, -1}) {
            if (stessi_bit(passo(segno * g), p)) {
                return segno * g;
            }
        }
    }
    return nessun_grado;
}

}  // namespace

std::string proposta::linea() {
    testo_sorgente t;
    generale_linea(t);
    if (!senza_linea_) {
        t.riga(sezione_curve);
        curve(t);
    }
    t.riga(sezione_pendenze);
    pendenze(t);
    t.riga(sezione_montagne);
    montagne(t);
    t.riga(sezione_cartelli);
    indicatori_vmax(t);
    t.riga(sezione_indicazioni);
    indicazioni(t);
    t.riga(sezione_fine);
    return t.byte;
}

void proposta::generale_linea(testo_sorgente& t) {
    const auto& v = f_.voci;
    t.riga(sezione_generale);
    t.riga(formatta("lunghezza percorso,    %d", v[84].dato2));
    progressive(t);
    t.riga(formatta("sfondo uno,    %d", v[85].dato1));
    t.riga(formatta("sfondo due,    %d", v[85].dato3));
    t.riga(formatta("sfondo tre,    %d", v[85].dato2));
    ripetizione_segnali(t);
}

void proposta::progressive(testo_sorgente& t) {
    const std::array<voce, 3> letti = progressive_lette(f_.voci);
    std::optional<std::array<int, 3>> trovato = ordine_progressive(letti, f_.voci, id_);
    if (!trovato) {
        non_esprimibile.push_back(nome_voci_ +
                                  ": record 81-83: nessuna riga \"progressiva chilometrica\" "
                                  "dà questo ordine dei tre tratti");
        trovato = std::array<int, 3>{0, 1, 2};
    }
    const char* nomi[3] = {"tre", "due", "uno"};
    for (int r = 2; r >= 0; --r) {
        const voce& x = letti[static_cast<std::size_t>((*trovato)[static_cast<std::size_t>(r)])];
        t.riga(formatta("progressiva chilometrica %s,    %d,    %d,    %d", nomi[r], x.dato1,
                        x.dato2, x.dato3));
    }
}

void proposta::ripetizione_segnali(testo_sorgente& t) {
    const voce& r = f_.voci[86];
    int codici = r.dato3;
    if (r.dato3 == 0 && r.dato2 == 0) {
        codici = 4;
    } else if ((r.dato3 != 4 && r.dato3 != 9) || r.dato2 == 0) {
        non_esprimibile.push_back(nome_voci_ + ": record 86: ripetizione segnali con " +
                                  std::to_string(r.dato3) + " codici e seconda posizione " +
                                  std::to_string(r.dato2) +
                                  ": la riga dà 4 o 9 codici, o 0 "
                                  "con la seconda posizione 0");
    }
    t.riga(formatta("ripetizione segnali %d codici,    %d    ,%d", codici, r.dato1, r.dato2));
}

// Curves from the plan: each point is the straight step or the turn of one degree after the
// two before it; a run of points turning alike is one curve row.
void proposta::curve(testo_sorgente& t) {
    const tabella_piano& piano = *f_.piano;
    const std::size_t ultimo = piano.size() - 3;  // the last computed point
    const punti_calcolati punti(piano);
    coppia p2 = {0, 0};
    coppia p1 = {0, 1};
    int corrente = 0;  // signed degree of the run under way, 0 on a straight stretch
    std::size_t inizio = 0;
    auto chiudi = [&](std::size_t fine) {
        if (corrente != 0) {
            t.riga(formatta("curva%c%d,  %zu , %zu ", corrente < 0 ? 's' : 'd', std::abs(corrente),
                            inizio - 1, fine - inizio + 1));
        }
    };
    for (std::size_t i = 2; i <= ultimo && piano.size() >= 4; ++i) {
        coppia p;
        if (!punti.leggi(i, p)) {
            punto_non_calcolato(i);
            break;
        }
        const int trovato = grado_del_passo(p1, p2, p, corrente);
        if (trovato == nessun_grado) {
            non_esprimibile.push_back(
                nome_piano_ + ": punto " + std::to_string(i) +
                ": non segue dai due punti prima né in rettilineo né in curva di grado 1-6");
            break;
        }
        if (trovato != corrente) {
            chiudi(i - 1);
            corrente = trovato;
            inizio = i;
        }
        p2 = p1;
        p1 = p;
    }
    chiudi(ultimo);
}

// A computed point that is not a pair of Doubles.
void proposta::punto_non_calcolato(std::size_t i) {
    const punto_piano q = (*f_.piano)[i];
    if (std::holds_alternative<std::monostate>(q.x) &&
        std::holds_alternative<std::monostate>(q.y)) {
        // A run whose line phase ended on a problem leaves the rest of the plan empty and
        // the train source unread; any of several problems does that, and the files do not
        // say which.
        non_esprimibile.push_back(
            nome_piano_ + ": punto " + std::to_string(i) +
            ": vuoto: la lettura della linea si è fermata qui su un problema (come un "
            "cartello su una cella occupata, una curva senza grado o un valore "
            "illeggibile), e i file compatti non dicono quale; nessuna sorgente letta "
            "fino in fondo lascia vuoto un punto calcolato");
    } else {
        non_esprimibile.push_back(nome_piano_ + ": punto " + std::to_string(i) +
                                  ": non è un numero Double, come ogni punto calcolato");
    }
}

void proposta::pendenze(testo_sorgente& t) {
    const std::size_t ultima = static_cast<std::size_t>(n_celle_ - 3);
    uint8_t in_vigore = 100;
    for (std::size_t i = 0; i <= ultima; ++i) {
        if (f_.celle[i].pendenza != in_vigore) {
            in_vigore = f_.celle[i].pendenza;
            t.riga(formatta("pendenza,  %zu , %d ", 50 * i, int{in_vigore} - 100));
        }
    }
}

void proposta::indicatori_vmax(testo_sorgente& t) {
    for (std::size_t i = 1; i < f_.celle.size(); ++i) {
        const cella c = oggetto(i);
        if (c.tipo != tipo_cella::indicatore_v_max) {
            continue;
        }
        // valore = d / 5 + s x 20: s from the hundreds' share, d from the rest.
        std::array<std::string, 3> s, d;
        const int16_t valori[3] = {c.valore1, c.valore2, c.valore3};
        for (int k = 0; k < 3; ++k) {
            const int64_t vs = divisione_intera(valori[k], 20);
            const int64_t vd = 5 * (valori[k] - 20 * vs);
            s[static_cast<std::size_t>(k)] = std::to_string(vs);
            d[static_cast<std::size_t>(k)] = vd == 0 ? "" : std::to_string(vd);
        }
        const int64_t ss = divisione_intera(c.valore4, 10);
        const int64_t sd = c.valore4 - 10 * ss;
        t.riga(formatta("indicatori_vmax,  %zu,  %s,  %s,  %s,  %lld,  %s,  %s,  %s,  %lld",
                        50 * (i - 1), s[0].c_str(), s[1].c_str(), s[2].c_str(),
                        static_cast<long long>(ss), d[0].c_str(), d[1].c_str(), d[2].c_str(),
                        static_cast<long long>(sd)));
    }
}

// The sign texts take the records from 80 down, one a sign in route order.
void proposta::indicazioni(testo_sorgente& t) {
    std::map<int, std::size_t, std::greater<>> per_posto;  // slot -> cell, 80 first
    for (std::size_t i = 1; i < f_.celle.size(); ++i) {
        const cella c = oggetto(i);
        if (c.tipo == tipo_cella::cartello_indicatore) {
            if (c.valore1 < 0 || c.valore1 > 80 || per_posto.count(c.valore1) != 0) {
                non_esprimibile.push_back(dove_cella(i) +
                                          ": cartello indicatore con il testo "
                                          "nel record " +
                                          std::to_string(c.valore1) +
                                          ", che nessun altro cartello può avere");
                continue;
            }
            per_posto[c.valore1] = i;
        }
    }
    int atteso = 80;
    for (const auto& [posto, i] : per_posto) {
        if (posto != atteso) {
            non_esprimibile.push_back(dove_cella(i) +
                                      ": cartello indicatore con il testo nel "
                                      "record " +
                                      std::to_string(posto) +
                                      ", ma i testi "
                                      "prendono i record dall'80 in giù senza salti (atteso " +
                                      std::to_string(atteso) + ")");
        }
        --atteso;
        const auto testo = campo_testo(f_.voci[static_cast<std::size_t>(posto)].nome);
        if (!testo) {
            non_esprimibile.push_back(nome_voci_ + ": record " + std::to_string(posto) +
                                      ": il testo del cartello contiene virgolette e un "
                                      "carattere che ne chiede l'uso");
            continue;
        }
        t.riga(formatta("cartello_indicatore,  %zu,   ", 50 * (i - 1)) + *testo);
    }
}

}  // namespace decompilazione
