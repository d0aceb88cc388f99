// The checker's list: the compactor's run in memory, then the reading that goes on after
// problems, merged.
#include "compactor/controllo.h"

#include "compactor/diagnostica.h"
#include "compactor/problemi.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <tuple>

namespace {

// Sorting group from a path: an empty path gives 2, a path equal to `linea` gives 0, and any other
// path gives 1.
int gruppo_del_file(const std::filesystem::path& file, const std::filesystem::path& linea) {
    return file.empty() ? 2 : file == linea ? 0 : 1;
}

// Builds a problem's full entry. The message gets ": " and the reason appended when a reason is
// recorded. A problem with no origin takes row INT_MAX, so it sorts after every located entry of
// its group. A code without a description is named "problema_sconosciuto". `ordine`,
// `del_compattatore` and `in_vigore` are left at 0/false here; `fai` overwrites them.
segnalazione da_problema(const problema_registrato& p, const std::filesystem::path& linea) {
    const descrizione_problema* d = descrivi_problema(numero(p.codice));
    std::string testo_messaggio = messaggio(p);
    if (!p.motivo.empty()) {
        testo_messaggio += ": " + p.motivo;
    }
    return {gruppo_del_file(p.file, linea),
            p.origine ? p.origine->luogo.riga : INT_MAX,
            p.origine ? p.origine->luogo.colonna : 0,
            0,
            true,
            descrivi(p),
            p.file,
            p.origine,
            numero(p.codice),
            d != nullptr ? std::string(d->nome) : std::string("problema_sconosciuto"),
            p.posizione,
            std::move(testo_messaggio),
            p.cella,
            false,
            false,
            p.lettura_fermata,
            p.sostituzione,
            p.correlati};
}

// A failed header check always goes to group 3, after all file groups. Its file is the origin's,
// or empty with no origin. Its cell comes from the first related note only.
segnalazione da_intestazione(const intestazione_fallita& f) {
    const std::string messaggio = messaggio_intestazione(f.controllo());
    return {3,
            f.origine ? f.origine->luogo.riga : INT_MAX,
            f.origine ? f.origine->luogo.colonna : 0,
            0,
            true,
            descrivi(f),
            f.origine ? f.origine->file : std::filesystem::path(),
            f.origine,
            f.numero,
            "controllo_intestazione",
            std::nullopt,
            messaggio,
            // The guarded slot's cell, when a row wrote it.
            f.correlati.empty() ? std::nullopt : f.correlati.front().cella,
            false,
            false,
            std::nullopt,
            {},
            f.correlati};
}

// Unlike a problem, a warning with no origin takes row 0, so it sorts before every located entry
// of its group. It carries no code, position or cell.
segnalazione da_avviso(const avviso_registrato& a, const std::filesystem::path& linea) {
    return {gruppo_del_file(a.file, linea),
            a.origine ? a.origine->luogo.riga : 0,
            a.origine ? a.origine->luogo.colonna : 0,
            0,
            false,
            descrivi(a),
            a.file,
            a.origine,
            std::nullopt,
            std::string(nome_avviso(a.tipo)),
            std::nullopt,
            a.testo,
            std::nullopt,
            false,
            false,
            std::nullopt,
            a.sostituzione,
            a.correlati};
}

// Two entries are the same problem when code, place, position and failing cell agree.
struct chiave_problema {
    int32_t codice;
    // Index from `ripetuti`'s `indice_file`: 0 for linea_, 1 for treno_, then other paths in the
    // order met. Equal paths share one index.
    int file;  // an index among the paths met
    int riga;
    int colonna;
    std::optional<int32_t> posizione;
    std::optional<int32_t> cella;
    // Index of the candidate. It orders equal keys but is never part of equality.
    uint32_t candidato;  // in the order the entries come

    // The key fields without `candidato`. Comparing these decides whether two entries repeat each
    // other.
    auto campi() const { return std::tie(codice, file, riga, colonna, posizione, cella); }
};

// Orders only by file and then line, ignoring column. All writes of rows whose keyword is on one
// line therefore form one equal range. The stable_sort in `controlla_elenco` and the equal_range
// in `scritto_dalla_riga` must both use this order.
bool prima_per_riga(const scrittura_della_riga& x, const scrittura_della_riga& y) {
    return std::tie(x.riga.file, x.riga.luogo.riga) < std::tie(y.riga.file, y.riga.luogo.riga);
}

}  // namespace

// Takes ownership of both runs. The paths, the entries and the write log are filled afterwards by
// `controlla_elenco`.
elenco_controllo::elenco_controllo(std::unique_ptr<compattatore> compattazione,
                                   std::unique_ptr<compattatore> lettura)
    : compattazione_(std::move(compattazione)), lettura_(std::move(lettura)) {}
elenco_controllo::elenco_controllo(elenco_controllo&&) noexcept = default;
elenco_controllo& elenco_controllo::operator=(elenco_controllo&&) noexcept = default;
elenco_controllo::~elenco_controllo() = default;

// The returned reference stays valid while the list lives: a record's own path, the members
// linea_/treno_ for warnings, or a static empty path. `scorri` keeps pointers to it while it runs.
const std::filesystem::path& elenco_controllo::file_della_voce(const voce& v) const {
    static const std::filesystem::path nessuno;
    const compattatore& c = v.del_compattatore ? *compattazione_ : *lettura_;
    switch (v.da) {
        case fonte::problema: return c.problemi[v.indice].file;
        case fonte::intestazione:
            return c.intestazione->origine ? c.intestazione->origine->file : nessuno;
        case fonte::avviso:
            return c.avvisi[v.indice].file == file_sorgente::treno ? treno_ : linea_;
    }
    return nessuno;
}

// Picks the run the entry belongs to and builds from its record. A warning goes through
// `avviso_di` to turn the kept warning into a recorded one. The three fields set afterwards come
// from the `voce`, since the builders leave them at defaults.
segnalazione elenco_controllo::fai(const voce& v) const {
    const compattatore& c = v.del_compattatore ? *compattazione_ : *lettura_;
    segnalazione s = v.da == fonte::problema ? da_problema(c.problemi[v.indice], linea_)
                     : v.da == fonte::intestazione
                         ? da_intestazione(*c.intestazione)
                         : da_avviso(c.avviso_di(c.avvisi[v.indice]), linea_);
    s.ordine = v.ordine;
    s.del_compattatore = v.del_compattatore;
    s.in_vigore = v.in_vigore;
    return s;
}

std::span<const scrittura_della_riga> elenco_controllo::scritto_dalla_riga(file_sorgente file,
                                                                           int riga) const {
    // Probe with only file and line set, as `prima_per_riga` looks at nothing else.
    scrittura_della_riga cercata{};
    cercata.riga.file = file;
    cercata.riga.luogo.riga = riga;
    // Relies on scritture_ being sorted by `prima_per_riga`. A line with no writes gives an empty
    // span.
    const auto [da, a] =
        std::equal_range(scritture_.begin(), scritture_.end(), cercata, prima_per_riga);
    return {da, a};
}

namespace {

// Shared by cells and records. Writes whose author names no source file, such as the compactor's
// own header values, are skipped.
template <typename Elementi>
std::vector<autore_scrittura> scrittori(const Elementi& elementi, std::size_t i) {
    std::vector<autore_scrittura> autori;
    elementi.per_ogni_scrittura(i, [&](const auto& s) {
        // Only compares against the last author kept, so consecutive repeats collapse but A, B, A
        // keeps all three.
        const bool stesso = !autori.empty() && autori.back().regola == s.autore.regola &&
                            autori.back().riga.file == s.autore.riga.file &&
                            autori.back().riga.luogo.riga == s.autore.riga.luogo.riga &&
                            autori.back().riga.luogo.colonna == s.autore.riga.luogo.colonna;
        if (s.autore.riga.file != file_sorgente::nessuno && !stesso) {
            autori.push_back(s.autore);
        }
    });
    // The result runs opposite to `per_ogni_scrittura`'s order. For example, a walk yielding A, A,
    // B returns B, A.
    std::reverse(autori.begin(), autori.end());
    return autori;
}

}  // namespace

// Cells and records are both looked up in the reading run, never in the compactor's run.
std::vector<autore_scrittura> elenco_controllo::scrittori_della_cella(std::size_t i) const {
    return scrittori(lettura_->celle, i);
}

std::vector<autore_scrittura> elenco_controllo::scrittori_della_voce(std::size_t v) const {
    return scrittori(lettura_->voci, v);
}

// Precondition: `i` < size(). The entry is built anew on each call.
segnalazione elenco_controllo::operator[](std::size_t i) const {
    return fai(voci_[i]);
}

std::vector<segnalazione> elenco_controllo::tutte() const {
    std::vector<segnalazione> elenco;
    elenco.reserve(voci_.size());
    for (const voce& v : voci_) {
        elenco.push_back(fai(v));
    }
    return elenco;
}

// Problems and header checks take their text from the full entry. Warnings are built more cheaply
// where possible.
std::string elenco_controllo::testo(const voce& v) const {
    if (v.da != fonte::avviso) {
        return fai(v).testo;
    }
    // A warning's text from its parts: no path made, the row's stretch taken from the source
    // text the reading kept.
    const avviso_conservato& a = lettura_->avvisi[v.indice];
    // A warning that compares with an earlier row needs the note that `fai` adds, so it takes the
    // full path.
    if (a.precedente.file != file_sorgente::nessuno) {
        return fai(v).testo;  // with the note on the row it compares with
    }
    // Uses the display forms prepared in `controlla_elenco`, not the raw paths.
    const std::string& file = a.file == file_sorgente::treno ? treno_mostrata_ : linea_mostrata_;
    if (!a.ha_luogo) {
        return descrivi_avviso(file, nullptr, lettura_->testo_di(a));
    }
    // The origin is built from the line text the reading kept, without making a path.
    const origine_problema o =
        origine_problema::della_riga({}, a.luogo, lettura_->riga_di({a.file, a.luogo}));
    return descrivi_avviso(file, &o, lettura_->testo_di(a));
}

void elenco_controllo::visita(
    std::size_t limite, const std::function<void(const segnalazione&)>& mostra,
    const std::function<void(const segnalazioni_tagliate&)>& tagliate) const {
    // Each shown entry is built in full. Cut entries are never built.
    scorri(
        limite, [&](const voce& v) { mostra(fai(v)); }, tagliate);
}

void elenco_controllo::visita_testi(
    std::size_t limite, const std::function<void(const std::string&)>& mostra,
    const std::function<void(const segnalazioni_tagliate&)>& tagliate) const {
    // Only each entry's text is built, through `testo`.
    scorri(
        limite, [&](const voce& v) { mostra(testo(v)); }, tagliate);
}

void elenco_controllo::scorri(
    std::size_t limite, const std::function<void(const voce&)>& mostra,
    const std::function<void(const segnalazioni_tagliate&)>& tagliate) const {
    // The entries of one file sort together within their group: the counts of a group's
    // files are told once the group is over.
    struct conto {
        const std::filesystem::path* file;
        std::size_t mostrate = 0;
        segnalazioni_tagliate tagliate;
    };
    // One count per file within the current group, in the order the files were first met.
    std::vector<conto> conti;
    int gruppo = -1;
    // Reports every file of the finished group that had entries cut, then starts afresh. Since
    // voci_ is sorted by group first, each group is visited in one stretch.
    const auto chiudi = [&] {
        for (const conto& c : conti) {
            if (c.tagliate.problemi + c.tagliate.avvisi > 0) {
                tagliate(c.tagliate);
            }
        }
        conti.clear();
    };
    for (const voce& v : voci_) {
        if (v.gruppo != gruppo) {
            chiudi();
            gruppo = v.gruppo;
        }
        const std::filesystem::path& file = file_della_voce(v);
        auto c = std::find_if(conti.begin(), conti.end(),
                              [&](const conto& c) { return c.file == &file || *c.file == file; });
        if (c == conti.end()) {
            // The `segnalazioni_tagliate` is set up with the file and the limit, so `tagliate`
            // receives both.
            conti.push_back({&file, 0, {file, 0, 0, limite}});
            c = std::prev(conti.end());
        }
        // The compactor's own entries are always shown and also count toward `mostrate`. For
        // example, with limit 2 and rows r1, c1, r2 (c1 the compactor's), r2 is cut.
        if (limite == 0 || c->mostrate < limite || v.del_compattatore) {
            c->mostrate += 1;
            mostra(v);
        } else {
            (v.da == fonte::avviso ? c->tagliate.avvisi : c->tagliate.problemi) += 1;
        }
    }
    chiudi();
}

// Candidates in recorded order: the compactor's problems, then its header check, then the
// reading's problems, then its header check, then its warnings. `indice` is the position in the
// run's own vector; `ordine` is filled later.
std::vector<elenco_controllo::voce> elenco_controllo::candidati(
    std::size_t& indice_in_vigore) const {
    const compattatore& c = *compattazione_;
    const compattatore& l = *lettura_;
    // The entries as they come: the compactor's problems and header check, then those of
    // the reading on, then its warnings.
    std::vector<voce> candidati;
    // At most one header check per run, hence + 2.
    candidati.reserve(c.problemi.size() + l.problemi.size() + l.avvisi.size() + 2);
    const auto aggiungi_problema = [&](const problema_registrato& p, uint32_t k,
                                       bool del_compattatore) {
        // Row and group follow the same rules as `da_problema`, so the sort in `raccogli_voci`
        // agrees with the built entries.
        candidati.push_back({p.origine ? p.origine->luogo.riga : INT_MAX,
                             p.origine ? p.origine->luogo.colonna : 0, k, 0,
                             static_cast<uint8_t>(gruppo_del_file(p.file, linea_)), fonte::problema,
                             del_compattatore, false});
    };
    const auto aggiungi_intestazione = [&](const intestazione_fallita& f, bool del_compattatore) {
        candidati.push_back({f.origine ? f.origine->luogo.riga : INT_MAX,
                             f.origine ? f.origine->luogo.colonna : 0, 0, 0, 3, fonte::intestazione,
                             del_compattatore, false});
    };
    for (std::size_t k = 0; k < c.problemi.size(); ++k) {
        aggiungi_problema(c.problemi[k], static_cast<uint32_t>(k), true);
    }
    // Only a run that writes the compact files leaves its code in them: not one without a
    // grid, nor one whose header check fails.
    const problema_registrato* in_vigore = c.problema_in_vigore();
    const bool scrive = !c.celle.empty() && !c.intestazione;
    // SIZE_MAX means no entry is marked.
    indice_in_vigore = in_vigore != nullptr && scrive
                           ? static_cast<std::size_t>(in_vigore - c.problemi.data())
                           : SIZE_MAX;
    if (c.intestazione) {
        aggiungi_intestazione(*c.intestazione, true);
    }
    for (std::size_t k = 0; k < l.problemi.size(); ++k) {
        aggiungi_problema(l.problemi[k], static_cast<uint32_t>(k), false);
    }
    if (l.intestazione) {
        aggiungi_intestazione(*l.intestazione, false);
    }
    for (std::size_t k = 0; k < l.avvisi.size(); ++k) {
        const avviso_conservato& a = l.avvisi[k];
        // Group 0 for the line file and 1 otherwise. A warning with no place takes row 0, as in
        // `da_avviso`.
        candidati.push_back({a.ha_luogo ? a.luogo.riga : 0, a.ha_luogo ? a.luogo.colonna : 0,
                             static_cast<uint32_t>(k), 0,
                             static_cast<uint8_t>(a.file == file_sorgente::linea ? 0 : 1),
                             fonte::avviso, false, false});
    }
    return candidati;
}

std::vector<bool> elenco_controllo::ripetuti(const std::vector<voce>& candidati) const {
    // A problem already listed is left out: the first of those with one key stays.
    std::vector<const std::filesystem::path*> percorsi{&linea_, &treno_};
    const auto indice_file = [&](const std::filesystem::path& f) {
        for (std::size_t i = 0; i < percorsi.size(); ++i) {
            if (*percorsi[i] == f) {
                return static_cast<int>(i);
            }
        }
        percorsi.push_back(&f);
        return static_cast<int>(percorsi.size() - 1);
    };
    std::vector<chiave_problema> chiavi;
    for (std::size_t k = 0; k < candidati.size(); ++k) {
        const voce& v = candidati[k];
        // Warnings are never treated as repeats.
        if (v.da == fonte::avviso) {
            continue;
        }
        const compattatore& r = v.del_compattatore ? *compattazione_ : *lettura_;
        if (v.da == fonte::problema) {
            const problema_registrato& p = r.problemi[v.indice];
            chiavi.push_back({numero(p.codice), indice_file(p.file), v.riga, v.colonna, p.posizione,
                              p.cella, static_cast<uint32_t>(k)});
        } else {
            // A header check's key has no position or cell, so two checks repeat when their number
            // and place agree.
            chiavi.push_back({r.intestazione->numero, indice_file(file_della_voce(v)), v.riga,
                              v.colonna, std::nullopt, std::nullopt, static_cast<uint32_t>(k)});
        }
    }
    // Equal keys end up adjacent, ordered by candidate index. The earliest candidate therefore
    // stays and every later one is flagged. For example, a problem found at candidate 2 by the
    // compactor and at 7 by the reading gets 7 flagged, keeping the compactor's copy.
    std::sort(chiavi.begin(), chiavi.end(), [](const chiave_problema& x, const chiave_problema& y) {
        return std::tuple_cat(x.campi(), std::tie(x.candidato)) <
               std::tuple_cat(y.campi(), std::tie(y.candidato));
    });
    std::vector<bool> ripetuto(candidati.size(), false);
    for (std::size_t i = 1; i < chiavi.size(); ++i) {
        if (chiavi[i].campi() == chiavi[i - 1].campi()) {
            ripetuto[chiavi[i].candidato] = true;
        }
    }
    return ripetuto;
}

void elenco_controllo::raccogli_voci() {
    std::size_t indice_in_vigore = SIZE_MAX;
    std::vector<voce> candidati = this->candidati(indice_in_vigore);
    const std::vector<bool> ripetuto = ripetuti(candidati);
    voci_.reserve(candidati.size());
    for (std::size_t k = 0; k < candidati.size(); ++k) {
        if (!ripetuto[k]) {
            voce v = candidati[k];
            // `ordine` is the position among the kept entries, unique, so it breaks every tie in
            // the sort below.
            v.ordine = static_cast<uint32_t>(voci_.size());
            problemi_ += v.da != fonte::avviso;
            voci_.push_back(v);
        }
        // The compactor's problem in force marks the entry that stands for it.
        if (k == indice_in_vigore && !voci_.empty()) {
            voci_.back().in_vigore = true;
        }
    }
    // Frees the candidates before sorting.
    candidati = {};
    // Sorted by group, row and column, with equal places kept in recorded order. `scorri` and the
    // front ends rely on this order.
    std::sort(voci_.begin(), voci_.end(), [](const voce& x, const voce& y) {
        return std::tie(x.gruppo, x.riga, x.colonna, x.ordine) <
               std::tie(y.gruppo, y.riga, y.colonna, y.ordine);
    });
}

elenco_controllo controlla_elenco(const cartelle_compattatore& cartelle,
                                  const identita_scenario& identita, bool senza_linea) {
    // A copy of the folders with the third field set to false; both runs use it.
    const cartelle_compattatore sola_lettura{cartelle.sorgenti, cartelle.uscita, false,
                                             cartelle.sistema};
    // The compactor's own run, with nothing written: what compatta records and shows.
    auto compattazione = std::make_unique<compattatore>(sola_lettura, identita);
    // The same value is passed to both runs: 0 with senza_linea, 1 otherwise.
    int32_t j = senza_linea ? 0 : 1;
    compattazione->compatta_in_memoria(j);
    // Reading on after each problem: what a run would find once each row it stops at
    // were put right.
    auto lettura = std::make_unique<compattatore>(sola_lettura, identita);
    diario_lettura scritture;
    lettura->controlla_percorso(j, &scritture);

    elenco_controllo e(std::move(compattazione), std::move(lettura));
    // Stable, so the writes of one line keep the order the rows were read in, as
    // `scritto_dalla_riga` promises.
    std::stable_sort(scritture.begin(), scritture.end(), prima_per_riga);
    e.scritture_ = std::move(scritture);
    // The paths must be set before `raccogli_voci`, because grouping compares against linea_ and
    // `ripetuti` indexes both paths.
    e.linea_ = nomi_file::sorgente_linea(cartelle.sorgenti, identita);
    e.treno_ = nomi_file::sorgente_treno(cartelle.sorgenti, identita);
    e.linea_mostrata_ = senza_controlli(e.linea_.string(), false);
    e.treno_mostrata_ = senza_controlli(e.treno_.string(), false);
    e.raccogli_voci();
    // Moving is sound here because entries store indices, not pointers into the list.
    return e;
}

std::vector<segnalazione> controlla_sorgenti(const cartelle_compattatore& cartelle,
                                             const identita_scenario& identita, bool senza_linea) {
    // Builds every entry up front, so this costs more than walking the list with a limit.
    return controlla_elenco(cartelle, identita, senza_linea).tutte();
}
