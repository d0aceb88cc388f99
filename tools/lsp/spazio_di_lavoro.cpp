// The workspace: documents, each source's scenario, the checks and their diagnostics.
#include "tools/lsp/spazio_di_lavoro.h"

#include "compactor/compattatore.h"
#include "compactor/diagnostica.h"
#include "compactor/esecuzione.h"
#include "compactor/lettore_campi.h"
#include "compactor/testo.h"
#include "comune/errore_esecuzione.h"
#include "comune/identita.h"
#include "comune/sistema_file.h"
#include "tools/strumento.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

using json = nlohmann::json;

// Turns the file name's UTF-8 form into a byte string, so names compare with the nomi_file helpers
// as plain bytes whatever the platform's path encoding.
std::string nome_di(const std::filesystem::path& file) {
    const std::u8string u8 = file.filename().u8string();
    return std::string(u8.begin(), u8.end());
}

// True only when the name has the wanted kind and a non-empty root, so a name that is nothing but
// the suffix counts as no source.
bool nome_sorgente(const std::string& nome, nomi_file::tipo_file tipo) {
    return nomi_file::tipo_di(nome) == tipo && !nomi_file::radice(nome).empty();
}

namespace {

// The reverse of nome_di: the byte string is handed over as UTF-8, so a name read by nome_di and
// joined back here gives the same file.
std::filesystem::path con_nome(const std::filesystem::path& cartella, const std::string& nome) {
    return cartella / std::filesystem::path(std::u8string(nome.begin(), nome.end()));
}

}  // namespace

// Documents -------------------------------------------------------------------------------

std::filesystem::path spazio_di_lavoro::file_della_richiesta(const json& parametri) const {
    return percorso_da_uri(testo_campo(campo(parametri, "textDocument"), "uri"));
}

// Stores the editor's text in place of any copy kept for this path and only marks the file; the
// check runs later, from verifica_in_sospeso.
void spazio_di_lavoro::apri(const json& parametri) {
    const json& doc = campo(parametri, "textDocument");
    const std::string& uri = testo_campo(doc, "uri");
    const std::filesystem::path file = percorso_da_uri(uri);
    aperti_[file] = documento{uri, testo_sorgente::dall_editor(testo_campo(doc, "text"), unita_)};
    segna(file);
}

void spazio_di_lavoro::cambia(const json& parametri) {
    const std::filesystem::path file = file_della_richiesta(parametri);
    const auto doc = aperti_.find(file);
    const json& cambi = campo(parametri, "contentChanges");
    if (doc == aperti_.end() || !cambi.is_array() || cambi.empty()) {
        throw parametri_errati("didChange di un documento non aperto, o senza cambi");
    }
    // Full sync: the last change holds the whole text.
    doc->second.testo = testo_sorgente::dall_editor(testo_campo(cambi.back(), "text"), unita_);
    // The check is put off, so a burst of edits to one scenario costs one check.
    segna(file);
}

void spazio_di_lavoro::chiudi(const json& parametri) {
    const std::filesystem::path file = file_della_richiesta(parametri);
    // A file that was not open has nothing to clear and nothing to recheck.
    if (aperti_.erase(file) == 0) {
        return;
    }
    // The closed file's diagnostics stay only while a file of its scenario is still open
    // (the line file of an open train file, or the reverse): it is checked again from the
    // disk. Once nothing of the scenario is open, all of its diagnostics go.
    const std::optional<coppie> c = coppie_di(file);
    // The closed file heads the list, so its entries are cleared even when coppie_di finds no
    // scenario for it.
    std::vector<std::filesystem::path> del_scenario = {file};
    if (c) {
        del_scenario.push_back(nomi_file::sorgente_linea(c->cartella, {c->scenario, ""}));
        for (const std::string& t : c->treni) {
            del_scenario.push_back(nomi_file::sorgente_treno(c->cartella, {c->scenario, t}));
        }
    }
    // The closed file is already out of aperti_, so only the other files of its scenario can keep
    // the diagnostics alive.
    const bool serve = std::any_of(del_scenario.begin(), del_scenario.end(),
                                   [&](const auto& f) { return aperti_.count(f) > 0; });
    if (serve) {
        // The next check reads this file from the disk, as the checker would, since the editor's
        // text is gone.
        segna(file);
        return;
    }
    // The scenario is being cleared here, so a check still pending for this file would only
    // publish its entries again.
    in_sospeso_.erase(file);
    for (const std::filesystem::path& f : del_scenario) {
        // An empty list clears the editor's view; pubblica skips files that never had anything
        // shown.
        pubblica(f, {});
    }
}

void spazio_di_lavoro::file_osservati(const json& parametri) {
    const json& cambi = campo(parametri, "changes");
    if (!cambi.is_array()) {
        throw parametri_errati("\"changes\" non è un elenco");
    }
    // Open files are skipped: their editor text, not the disk's, is what the checker reads.
    for (const json& c : cambi) {
        const std::filesystem::path file = percorso_da_uri(testo_campo(c, "uri"));
        if (aperti_.count(file) == 0) {
            segna(file);
        }
    }
}

// Scenarios -------------------------------------------------------------------------------

bool spazio_di_lavoro::esiste(const std::filesystem::path& file) const {
    std::error_code codice;
    // An open file exists even when it is not yet on disk; the error_code overload turns a failing
    // lookup into false instead of an exception.
    return aperti_.count(file) > 0 || std::filesystem::is_regular_file(file, codice);
}

std::optional<std::string> spazio_di_lavoro::scenario_del_treno(
    const std::filesystem::path& cartella, const std::string& nome) const {
    if (!nome_sorgente(nome, nomi_file::tipo_file::sorgente_treno)) {
        return std::nullopt;
    }
    const std::string base = nomi_file::radice(nome);
    // The longest SCENARIO whose line file is there; the last '_' when none is. Neither
    // SCENARIO nor TRENO is empty.
    const auto intera = [](const identita_scenario& l) {
        return !l.nome_scenario.empty() && !l.numero_treno.empty();
    };
    // First pass: only a split whose scenario already has a line file, open or on disk; for root
    // a_b_c with a line file for a alone, the scenario is a.
    std::optional<identita_scenario> coppia =
        nomi_file::abbina(base, [&](const identita_scenario& l) {
            return intera(l) &&
                   esiste(con_nome(
                       cartella, l.nome_scenario + std::string(nomi_file::finale_sorgente_linea)));
        });
    if (!coppia) {
        // Second pass, when no line file matches: any split with both parts non-empty, so a train
        // edited before its line file exists still gets a scenario.
        coppia = nomi_file::abbina(base, intera);
    }
    if (!coppia) {
        return std::nullopt;
    }
    return coppia->nome_scenario;
}

std::optional<coppie> spazio_di_lavoro::coppie_di(const std::filesystem::path& file) const {
    const std::filesystem::path cartella = file.parent_path();
    const std::string nome = nome_di(file);
    coppie c{cartella, "", {}};
    const bool linea = nome_sorgente(nome, nomi_file::tipo_file::sorgente_linea);
    // A line file names its scenario directly; a train file needs scenario_del_treno, which looks
    // at the folder's line files.
    if (linea) {
        c.scenario = nomi_file::radice(nome);
    } else if (const auto s = scenario_del_treno(cartella, nome)) {
        c.scenario = *s;
    } else {
        return std::nullopt;
    }
    // Every train of the scenario: on disk, and open in the editor.
    std::set<std::string> treni;
    const std::string inizio = c.scenario + nomi_file::separatore_treno;
    const auto considera = [&](const std::string& n) {
        if (nomi_file::tipo_di(n) != nomi_file::tipo_file::sorgente_treno) {
            return;
        }
        const std::string radice = nomi_file::radice(n);
        // The root must be longer than the prefix, so the train name is never empty, and the
        // train's own scenario must match: with line files for a and a_b, a_b_c belongs to a_b and
        // is left out of a's trains.
        if (radice.size() > inizio.size() && radice.starts_with(inizio) &&
            scenario_del_treno(cartella, n) == c.scenario) {
            treni.insert(radice.substr(inizio.size()));
        }
    };
    std::error_code codice;
    // A folder that cannot be read or iterated just stops the scan, leaving the open files as the
    // only trains found.
    for (std::filesystem::directory_iterator it(cartella, codice), fine; !codice && it != fine;
         it.increment(codice)) {
        considera(nome_di(it->path()));
    }
    // Open files of the same folder count too, so a new train not yet saved is checked with its
    // scenario.
    for (const auto& [f, d] : aperti_) {
        if (f.parent_path() == cartella) {
            considera(nome_di(f));
        }
    }
    if (!linea) {
        // The edited train itself, even when its name is not yet on disk.
        treni.insert(nomi_file::radice(nome).substr(inizio.size()));
    }
    // The set keeps the trains sorted and once each, whether found on disk, open, or both.
    c.treni.assign(treni.begin(), treni.end());
    return c;
}

// Texts -----------------------------------------------------------------------------------

const testo_sorgente* spazio_di_lavoro::testo_di(const std::filesystem::path& file) const {
    // The editor's text wins over the disk's; the disk copy exists only for files read by the last
    // check, and nullptr means neither.
    if (const auto it = aperti_.find(file); it != aperti_.end()) {
        return &it->second.testo;
    }
    if (const auto it = dal_disco_.find(file); it != dal_disco_.end()) {
        return &it->second;
    }
    return nullptr;
}

std::optional<std::string> spazio_di_lavoro::carica(const std::filesystem::path& file) {
    // An open file's stale disk copy is dropped, so testo_di cannot later answer from it.
    if (const auto it = aperti_.find(file); it != aperti_.end()) {
        dal_disco_.erase(file);
        return it->second.testo.bytes();
    }
    std::error_code codice;
    // A path that is no regular file is missing for the checker and leaves no disk copy behind.
    if (!std::filesystem::is_regular_file(file, codice)) {
        dal_disco_.erase(file);
        return std::nullopt;
    }
    try {
        std::string bytes = leggi_file_intero(file);
        dal_disco_[file] = testo_sorgente::dal_disco(bytes, unita_);
        return bytes;
    } catch (const errore_esecuzione& e) {
        // A read failure is logged, and the file is handed to the checker as missing.
        canale_.registra(e.what());
        dal_disco_.erase(file);
        return std::nullopt;
    }
}

json spazio_di_lavoro::intervallo(const std::filesystem::path& file, int riga, std::size_t da,
                                  std::size_t a) const {
    const testo_sorgente* t = testo_di(file);
    const int r = std::max(riga, 1);
    const auto posizione = [&](std::size_t colonna) {
        return json{{"line", r - 1},
                    {"character", t != nullptr ? t->carattere(r, colonna) : colonna}};
    };
    return {{"start", posizione(da)}, {"end", posizione(a)}};
}

std::string spazio_di_lavoro::uri_di(const std::filesystem::path& file) const {
    // An open file keeps the exact URI the editor sent, so its notifications match the editor's
    // document.
    if (const auto it = aperti_.find(file); it != aperti_.end()) {
        return it->second.uri;
    }
    return uri_da_percorso(file);
}

const std::vector<diagnostica>* spazio_di_lavoro::pubblicate(
    const std::filesystem::path& file) const {
    const auto it = pubblicate_.find(file);
    return it == pubblicate_.end() ? nullptr : &it->second;
}

const scritture_file* spazio_di_lavoro::scritture(const std::filesystem::path& file) const {
    const auto it = scritture_.find(file);
    return it == scritture_.end() ? nullptr : &it->second;
}

// Checks ----------------------------------------------------------------------------------

// The entries of one check, by file: only the scenario's own files, and the line file's
// once, whichever train found them.
class spazio_di_lavoro::raccolta {
public:
    // Every file of the scenario gets a list up front, even an empty one, so verifica publishes
    // for files with no entries and clears what they showed before.
    raccolta(std::filesystem::path linea, const std::vector<std::filesystem::path>& treni)
        : linea_(std::move(linea)) {
        per_file_[linea_];
        for (const auto& f : treni) {
            per_file_[f];
        }
    }
    const std::filesystem::path& linea() const { return linea_; }
    // Where an entry of `file` with text `testo` goes; nullptr when it is left out, with
    // `solo_linea` those of the trains too.
    std::vector<diagnostica>* elenco_per(const std::filesystem::path& file,
                                         const std::string& testo, bool solo_linea) {
        const auto it = per_file_.find(file);
        // Entries of files outside the scenario are dropped; in a run without a train, only the
        // line file's are kept.
        if (it == per_file_.end() || (solo_linea && file != linea_)) {
            return nullptr;
        }
        // Each train's run reads the line file again, so the line's entries are kept once by text:
        // when two trains report the same line warning, the second gets nullptr.
        if (file == linea_ && !gia_sulla_linea_.insert(testo).second) {
            return nullptr;
        }
        return &it->second;
    }
    std::map<std::filesystem::path, std::vector<diagnostica>>& per_file() { return per_file_; }

private:
    std::filesystem::path linea_;
    std::map<std::filesystem::path, std::vector<diagnostica>> per_file_;
    std::set<std::string> gia_sulla_linea_;
};

void spazio_di_lavoro::verifica_in_sospeso() {
    std::set<std::filesystem::path> file;
    // The pending set is emptied first, so files marked while these checks run wait for the next
    // call.
    file.swap(in_sospeso_);
    // One check per scenario, however many of its files changed.
    std::set<std::pair<std::filesystem::path, std::string>> fatti;
    for (const std::filesystem::path& f : file) {
        const std::optional<coppie> c = coppie_di(f);
        if (!c) {
            continue;
        }
        // The first file of a scenario triggers its check; its other changed files are covered by
        // that same check.
        if (fatti.insert({c->cartella, c->scenario}).second) {
            try {
                verifica(*c);
            } catch (const std::exception& e) {
                canale_.registra(f.string() + ": " + e.what());
            }
        }
    }
}

void spazio_di_lavoro::verifica(const coppie& c) {
    const std::filesystem::path linea =
        nomi_file::sorgente_linea(c.cartella, identita_scenario{c.scenario, ""});
    std::vector<std::filesystem::path> file_treni;
    for (const std::string& t : c.treni) {
        file_treni.push_back(nomi_file::sorgente_treno(c.cartella, {c.scenario, t}));
    }
    // The files as the checker reads them: the editor's text where it is open, the disk's
    // otherwise; a file that is neither is missing for the checker too.
    std::map<std::filesystem::path, std::string> sorgenti;
    const auto leggi = [&](const std::filesystem::path& f) {
        if (std::optional<std::string> bytes = carica(f)) {
            sorgenti[f] = std::move(*bytes);
        }
    };
    // The line file is loaded before the trains, and each file is loaded once here, then shared by
    // every train's run.
    leggi(linea);
    std::for_each(file_treni.begin(), file_treni.end(), leggi);
    raccolta elenco(linea, file_treni);
    bool linea_letta = false;
    // This check's writes replace the last one's, file by file.
    scritture_.erase(linea);
    for (const auto& f : file_treni) {
        scritture_.erase(f);
    }
    // Without trains the checker still runs once, with an empty train, so the line file gets its
    // own entries.
    if (c.treni.empty()) {
        // A line file with no train yet: its own entries only.
        controlla_treno(c, "", sorgenti, elenco, linea_letta);
    }
    for (const std::string& t : c.treni) {
        controlla_treno(c, t, sorgenti, elenco, linea_letta);
    }
    for (auto& [f, diagnostiche] : elenco.per_file()) {
        // Files neither open nor on disk are skipped: the trains found only by name get no list
        // published.
        if (!esiste(f)) {
            continue;
        }
        if (const auto it = aperti_.find(f); it != aperti_.end()) {
            // Characters lost in the editor's conversion are only known for open documents.
            aggiungi_caratteri_persi(it->second, diagnostiche);
        }
        pubblica(f, std::move(diagnostiche));
    }
}

void spazio_di_lavoro::controlla_treno(const coppie& c, const std::string& treno,
                                       const std::map<std::filesystem::path, std::string>& sorgenti,
                                       raccolta& elenco, bool& linea_letta) {
    // An empty train means the line file's own run, whose entries may land only on the line file.
    const bool solo_linea = treno.empty();
    const std::filesystem::path& linea = elenco.linea();
    const std::filesystem::path file_treno =
        treno.empty() ? std::filesystem::path()
                      : nomi_file::sorgente_treno(c.cartella, {c.scenario, treno});
    // A file missing from sorgenti, including the empty path of a run without a train, reaches the
    // checker as absent.
    const auto bytes = [&](const std::filesystem::path& f) -> std::optional<std::string> {
        const auto it = sorgenti.find(f);
        return it == sorgenti.end() ? std::nullopt : std::optional(it->second);
    };
    ::richiesta r;
    r.cartella = c.cartella;
    r.identita = {c.scenario, treno};
    r.testi = sorgenti_in_memoria{bytes(linea), bytes(file_treno)};
    r.modo = modo_lettura::controllo;
    const ::esito e = ::esegui(r);
    // A failed run is logged and adds no entries; the other trains still run.
    if (e.fallimento) {
        canale_.registra(e.fallimento->what());
        return;
    }
    const auto aggiungi = [&](const segnalazione& s) {
        // An entry goes to the file of its origin, else to its own file, else to the line file.
        std::filesystem::path f = s.origine ? s.origine->file : s.file;
        if (f.empty()) {
            f = linea;
        }
        if (auto* dove = elenco.elenco_per(f, s.testo, solo_linea)) {
            dove->push_back(da_segnalazione(s, f));
        }
    };
    // Past the limit of controlla, a file's further entries are one line on its first row.
    const auto tagliate = [&](const segnalazioni_tagliate& t) {
        segnalazione s;
        s.file = t.file.empty() ? linea : t.file;
        s.problema = false;
        s.nome = "segnalazioni_non_mostrate";
        s.testo = messaggio_tagliate(t);
        if (auto* dove = elenco.elenco_per(s.file, s.testo, solo_linea)) {
            diagnostica d;
            d.voce = s;
            // Riga 1 with da and a at 0 puts the count at the start of the file's first line.
            d.riga = 1;
            d.messaggio = s.testo;
            dove->push_back(std::move(d));
        }
    };
    e.controllo->visita(limite_per_file_, aggiungi, tagliate);
    // The line's rows are kept from the first run only; every later run reads the line file again
    // and would add its rows a second time.
    scritture_file* della_linea = linea_letta ? nullptr : &scritture_[linea];
    linea_letta = true;
    conserva_letture(*e.controllo, della_linea,
                     file_treno.empty() ? nullptr : &scritture_[file_treno]);
}

void spazio_di_lavoro::conserva_letture(const elenco_controllo& elenco, scritture_file* della_linea,
                                        scritture_file* del_treno) {
    const compattatore& modello = elenco.lettura();
    // Returns where a source's reading goes: nullptr for the line after the first run, for the
    // train in a run without one, and for any other source.
    const auto scritture_di = [&](file_sorgente quale) {
        return quale == file_sorgente::linea   ? della_linea
               : quale == file_sorgente::treno ? del_treno
                                               : nullptr;
    };
    // The rows with their fields, and the lines that hold a row's keyword.
    std::set<std::pair<file_sorgente, int>> righe_chiave;
    for (const compattatore::riga_letta& r : modello.righe_lette) {
        scritture_file* dove = scritture_di(r.chiave.file);
        if (dove == nullptr) {
            continue;
        }
        riga_nel_file letta{
            r.chiave.luogo.riga, static_cast<std::size_t>(r.chiave.luogo.colonna - 1), r.tipi, {}};
        for (const campo_letto& c : r.campi) {
            std::string_view byte = modello.testo_del_campo(r.chiave.file, c);
            // Trailing blanks are cut so a field's text matches what the row holds, not the
            // padding before the next comma.
            while (!byte.empty() && byte.back() == ' ') {
                byte.remove_suffix(1);
            }
            letta.campi.push_back({c.luogo.riga, std::string(byte)});
        }
        dove->righe.push_back(std::move(letta));
        // The set keeps each keyword line once, so a line holding several rows asks the checker
        // for its writes only once.
        righe_chiave.insert({r.chiave.file, r.chiave.luogo.riga});
    }
    // What the rows of each such line wrote, as the checker answers for them.
    for (const auto& [quale, riga] : righe_chiave) {
        // Only lines whose target was non-null went into the set, so the pointer is never null
        // here.
        scritture_file& dove = *scritture_di(quale);
        for (const scrittura_della_riga& s : elenco.scritto_dalla_riga(quale, riga)) {
            if (s.voce) {
                // An index past the model's records or cells is skipped rather than read.
                if (s.indice < modello.voci.size()) {
                    dove.voci.push_back({riga, s.indice, modello.voci[s.indice]});
                }
            } else if (s.indice < modello.celle.size()) {
                dove.celle.push_back({riga, s.indice, modello.celle[s.indice]});
            }
        }
    }
}

void spazio_di_lavoro::aggiungi_caratteri_persi(const documento& doc,
                                                std::vector<diagnostica>& elenco) const {
    // Each character the editor's text could not turn into Windows-1252 becomes a one-column
    // warning.
    for (const carattere_perso& p : doc.testo.persi()) {
        diagnostica d;
        d.voce.problema = false;
        d.voce.nome = "carattere_non_rappresentabile";
        d.riga = p.riga;
        d.da = p.colonna;
        d.a = p.colonna + 1;
        char punto[16];
        // At least four hex digits: code point 233 gives "U+00E9"; sixteen bytes hold any 32-bit
        // value.
        std::snprintf(punto, sizeof punto, "U+%04X", static_cast<unsigned>(p.punto));
        d.messaggio = std::string("avviso: il carattere ") + punto +
                      " non esiste in Windows-1252: il compattatore legge \"?\"";
        elenco.push_back(std::move(d));
    }
    // The new warnings are interleaved by row, then start; the stable sort keeps equal entries in
    // the order they came.
    std::stable_sort(elenco.begin(), elenco.end(), [](const auto& x, const auto& y) {
        return x.riga < y.riga || (x.riga == y.riga && x.da < y.da);
    });
}

// Diagnostics -----------------------------------------------------------------------------

diagnostica spazio_di_lavoro::da_segnalazione(const segnalazione& s,
                                              const std::filesystem::path& file) const {
    diagnostica d;
    d.voce = s;
    if (s.problema) {
        // A problem without a code is headed with code 0.
        d.messaggio = testa_problema(s.codice.value_or(0), s.posizione) + ": " + s.messaggio;
    } else {
        d.messaggio = "avviso: " + s.messaggio;
    }
    // Without an origin the entry keeps riga 0 and an empty range, so it covers the whole file.
    if (!s.origine) {
        return d;
    }
    d.riga = s.origine->luogo.riga;
    const testo_sorgente* t = testo_di(file);
    const std::string_view riga = t != nullptr ? t->riga(d.riga) : std::string_view();
    // The field: from its first byte to the comma or the line end, blanks after it left out.
    d.da = static_cast<std::size_t>(std::max(s.origine->luogo.colonna - 1, 0));
    d.da = std::min(d.da, riga.size());
    const std::size_t a = fine_del_campo(riga, d.da);
    d.a = a;
    // The checker's suggested replacement is the fix: a misspelt keyword, a station's
    // position or length on its step.
    if (!s.sostituzione.empty() && a > d.da) {
        d.sostituzione = s.sostituzione;
    }
    return d;
}

json spazio_di_lavoro::lsp_di(const diagnostica& d, const std::filesystem::path& file) const {
    // Problems go out as errors (severity 1), the others as warnings (2).
    json lsp = {{"range", intervallo(file, d.riga, d.da, d.a)},
                {"severity", d.voce.problema ? 1 : 2},
                {"source", "compattatore"},
                {"message", d.messaggio}};
    // A numeric code when the entry has one, its name otherwise.
    if (d.voce.codice) {
        lsp["code"] = *d.voce.codice;
    } else {
        lsp["code"] = d.voce.nome;
    }
    // The other rows it concerns, each at its field; a note with no row joins the message.
    json correlati = json::array();
    const auto correlato = [&](const origine_problema& n, std::string messaggio) {
        // A related row's range runs from its field to the line's end; without a text for that
        // file, the range is empty.
        const std::string_view riga =
            testo_di(n.file) != nullptr ? testo_di(n.file)->riga(n.luogo.riga) : std::string_view();
        const std::size_t da =
            std::min(static_cast<std::size_t>(std::max(n.luogo.colonna - 1, 0)), riga.size());
        correlati.push_back({{"location",
                              {{"uri", uri_di(n.file)},
                               {"range", intervallo(n.file, n.luogo.riga, da, riga.size())}}},
                             {"message", std::move(messaggio)}});
    };
    for (const nota_correlata& n : d.voce.correlati) {
        if (n.origine) {
            correlato(*n.origine, messaggio(n));
        } else {
            // A note with no row cannot be linked to a place, so it is appended to the message.
            lsp["message"] = lsp["message"].get<std::string>() + "\nnota: " + messaggio(n);
        }
    }
    if (d.voce.nota) {
        correlato(*d.voce.nota, "nota: la lettura del file del treno si è fermata a questa riga");
    }
    if (!correlati.empty()) {
        lsp["relatedInformation"] = std::move(correlati);
    }
    return lsp;
}

void spazio_di_lavoro::pubblica(const std::filesystem::path& file,
                                std::vector<diagnostica> elenco) {
    json diagnostiche = json::array();
    for (diagnostica& d : elenco) {
        // The LSP form is kept on each entry, so it stays with the list stored in pubblicate_.
        d.lsp = lsp_di(d, file);
        diagnostiche.push_back(d.lsp);
    }
    const bool prima = pubblicate_.count(file) > 0;
    // No entries, nothing published before, and not open: sending an empty list would clear
    // nothing.
    if (elenco.empty() && !prima && aperti_.count(file) == 0) {
        return;  // nothing was shown for it: nothing to clear
    }
    json parametri = {{"uri", uri_di(file)}, {"diagnostics", std::move(diagnostiche)}};
    canale_.notifica("textDocument/publishDiagnostics", std::move(parametri));
    // An empty list is sent but not stored, so the next empty publish for a closed file is
    // skipped.
    if (elenco.empty()) {
        pubblicate_.erase(file);
    } else {
        pubblicate_[file] = std::move(elenco);
    }
}
