// The proposed sources confirmed by compacting them again in memory. The train rows are
// settled here: which points of value 180 are the walk's and which the authors' is told by
// compacting again, round by round.
#include "tools/decompila/conferma.h"

#include "compactor/regole_memorie.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace decompilazione {

compattazione compatta_in_prova(const identita_scenario& identita, const std::string& linea,
                                const std::string& treno, bool senza_linea) {
    richiesta q;
    q.identita = identita;
    q.testi = sorgenti_in_memoria{linea, treno};
    q.uscita = uscita_compatta::nessuna;
    q.costruisci_piano = !senza_linea;
    compattazione r{esegui(q)};
    if (r.e.intestazione) {
        r.intestazione = r.e.intestazione->numero;
    } else if (r.modello().celle.empty()) {
        r.intestazione = -1;
    }
    return r;
}

namespace {

bool punto_del_cammino(const cella& c) {
    return c.tipo == tipo_cella::abbattimento_con_valore && c.valore1 == valore_punto_del_cammino;
}

// Whether the first difference a lies further along the grid than b (none is furthest).
bool dopo(std::optional<std::size_t> a, std::optional<std::size_t> b) {
    return !a ? b.has_value() : b && *a > *b;
}

// The walk's points among the train rows. Every cell of value 180 is first left to the walk.
// Where the walk of the proposed sources leaves such a cell free, that point was an author's
// row. Where it places one on a cell the input has free, its points went elsewhere because
// an earlier point left to it was an author's: that one becomes a row, and the rows added
// just before it for the walk's sake go again. Each round fixes the first difference along
// the grid, as the walk goes.
class ricerca_del_cammino {
public:
    ricerca_del_cammino(proposta& p, const file_compatti_decodificati& compatti,
                        const identita_scenario& identita, bool senza_linea,
                        const std::string& linea)
        : p_(p),
          compatti_(compatti),
          identita_(identita),
          senza_linea_(senza_linea),
          linea_(linea) {}

    void esegui();

    std::set<std::size_t> da_scrivere;  // the points of value 180 written as rows
    compattazione ultima;               // the compaction of the rows as they stand

private:
    compattazione compatta(const std::set<std::size_t>& righe) {
        return compatta_in_prova(identita_, linea_, p_.treno(righe), senza_linea_);
    }
    std::optional<std::size_t> prima_differenza(const compattazione& prova) const;
    std::vector<std::size_t> candidati(std::size_t i) const;
    bool prendi_il_migliore(std::size_t i);
    bool ripiega(std::size_t i);

    proposta& p_;
    const file_compatti_decodificati& compatti_;
    const identita_scenario& identita_;
    bool senza_linea_;
    const std::string& linea_;
    // A bound on the compactions tried, so that hostile files end in a refusal in good time.
    int prove_rimaste_ = 400;
};

void ricerca_del_cammino::esegui() {
    ultima = compatta(da_scrivere);
    for (int giro = 0; giro < 64 && ultima.intestazione == 0 && prove_rimaste_ > 0; ++giro) {
        const std::optional<std::size_t> differenza = prima_differenza(ultima);
        if (!differenza) {
            break;
        }
        if (prendi_il_migliore(*differenza)) {
            continue;
        }
        if (!ripiega(*differenza)) {
            break;
        }
        ultima = compatta(da_scrivere);
    }
}

// The first cell along the grid where the walk's points of a compaction and of the input
// part; none when they agree up to the shorter grid.
std::optional<std::size_t> ricerca_del_cammino::prima_differenza(const compattazione& prova) const {
    if (prova.intestazione != 0) {
        return std::size_t{0};
    }
    const std::vector<cella>& ottenute = prova.modello().celle.tutti();
    for (std::size_t i = 2; i < ottenute.size() && i < compatti_.celle.size(); ++i) {
        if (punto_del_cammino(ottenute[i]) != punto_del_cammino(compatti_.celle[i])) {
            return i;
        }
    }
    return std::nullopt;
}

// The input's point at i is an author's row, or the walk's points went elsewhere because an
// author's point stood where the walk tried first, up to 20 cells before (the walk's
// look-back) and its shifts carried on along the slowdown.
std::vector<std::size_t> ricerca_del_cammino::candidati(std::size_t i) const {
    std::vector<std::size_t> trovati;
    if (punto_del_cammino(compatti_.celle[i]) && da_scrivere.count(i) == 0) {
        trovati.push_back(i);
    }
    for (std::size_t distanza = 1; distanza <= 20; ++distanza) {
        for (const std::size_t j : {i - distanza, i + distanza}) {
            if (j >= 2 && j < compatti_.celle.size() && (j < i || distanza <= 2) &&
                da_scrivere.count(j) == 0 && p_.abbattimenti_del_cammino.count(j) != 0) {
                trovati.push_back(j);
            }
        }
    }
    return trovati;
}

// Of the candidates for the difference at i, the one made a row that lets the walk agree
// furthest along the grid, when that is further than i; false when none is.
bool ricerca_del_cammino::prendi_il_migliore(std::size_t i) {
    std::optional<compattazione> migliore;
    std::optional<std::size_t> migliore_differenza;
    std::size_t scelto = 0;
    for (const std::size_t c : candidati(i)) {
        if (--prove_rimaste_ < 0) {
            break;
        }
        std::set<std::size_t> prova_s = da_scrivere;
        prova_s.insert(c);
        compattazione prova_r = compatta(prova_s);
        const std::optional<std::size_t> d = prima_differenza(prova_r);
        if (!migliore || dopo(d, migliore_differenza)) {
            migliore_differenza = d;
            migliore = std::move(prova_r);
            scelto = c;
        }
        if (!d) {
            break;
        }
    }
    if (migliore && dopo(migliore_differenza, i)) {
        da_scrivere.insert(scelto);
        ultima = std::move(*migliore);
        return true;
    }
    return false;
}

// No single candidate helps: the point at i becomes a row, or else the last point before i
// left to the walk does and the rows added after it go again; false when neither can.
bool ricerca_del_cammino::ripiega(std::size_t i) {
    if (punto_del_cammino(compatti_.celle[i])) {
        if (da_scrivere.count(i) != 0) {
            return false;
        }
        da_scrivere.insert(i);
        return true;
    }
    const auto prima =
        std::find_if(p_.abbattimenti_del_cammino.rbegin(), p_.abbattimenti_del_cammino.rend(),
                     [&](std::size_t z) { return z < i && da_scrivere.count(z) == 0; });
    if (prima == p_.abbattimenti_del_cammino.rend()) {
        return false;
    }
    const std::size_t z = *prima;
    da_scrivere.erase(da_scrivere.lower_bound(z > 20 ? z - 20 : 0), da_scrivere.upper_bound(i));
    da_scrivere.insert(z);
    return true;
}

// The train rows proposed by `p` with the line source `esito.linea`, confirmed by compacting
// them; the messages of the rows as finally proposed.
void conferma(proposta& p, const file_compatti_decodificati& compatti,
              const identita_scenario& identita, bool senza_linea, esito_decompila& esito) {
    ricerca_del_cammino ricerca(p, compatti, identita, senza_linea, esito.linea);
    ricerca.esegui();
    esito.treno = p.treno(ricerca.da_scrivere);
    esito.differenze = p.non_esprimibile;
    esito.differenze.insert(esito.differenze.end(), p.messaggi_treno().begin(),
                            p.messaggi_treno().end());
    const std::vector<std::string> diverse = differenze(ricerca.ultima, compatti, p);
    esito.differenze.insert(esito.differenze.end(), diverse.begin(), diverse.end());
    if (ricerca.ultima.intestazione >= 0) {
        esito.problemi = problemi_registrati(ricerca.ultima.e.problemi);
    }
}

}  // namespace

}  // namespace decompilazione

esito_decompila decompila_file(const file_compatti_decodificati& compatti,
                               const identita_scenario& identita, bool senza_linea) {
    using namespace decompilazione;
    esito_decompila esito;
    if (compatti.voci.size() != numero_voci || compatti.celle.size() < 3) {
        esito.differenze.push_back(nomi_file::celle_compatte("", identita).filename().string() +
                                   ": meno di tre celle: nessun percorso ne ha così poche");
        return esito;
    }
    proposta p(compatti, identita, senza_linea);
    if (!p.controlla_struttura()) {
        esito.differenze = p.non_esprimibile;
        return esito;
    }
    esito.linea = p.linea();
    conferma(p, compatti, identita, senza_linea, esito);
    if (!esito.differenze.empty()) {
        // The reader may have stopped on the last station row, as it does on a station too
        // close to the one before, in the last free record, ending within the first 100 m,
        // or refused for its position or length: that stop put back, where it gives the
        // input, stands; else the rows in their sections say what differs.
        const std::string nelle_sezioni = p.treno({});
        p.fermata_alla_stazione(true);
        if (p.treno({}) != nelle_sezioni) {
            esito_decompila fermata;
            fermata.linea = esito.linea;
            conferma(p, compatti, identita, senza_linea, fermata);
            if (fermata.differenze.empty()) {
                return fermata;
            }
        }
    }
    return esito;
}
