// Hover, completion, document symbols, quick fixes and the compacting command.
#include "tools/lsp/funzioni.h"

#include "compactor/compattatore.h"
#include "compactor/esecuzione.h"
#include "compactor/leggibile.h"
#include "compactor/righe_formato.h"
#include "compactor/testo.h"
#include "comune/identita.h"
#include "comune/sistema_file.h"
#include "tools/strumento.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <vector>

using json = nlohmann::json;

namespace {

// The section a line stands in: the header of the last line above it that opens with one,
// in lower case.
std::string sezione_della_riga(const testo_sorgente& t, int riga) {
    // Starts at `riga` itself, so a header on that line counts; with no header at or above it the
    // result is empty, which completamento takes as no filter.
    for (int r = riga; r >= 1; --r) {
        const std::string_view intestazione = intestazione_della_riga(t.riga(r));
        if (!intestazione.empty()) {
            std::string s(intestazione);
            for (char& c : s) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return s;
        }
    }
    return "";
}

// A cell's fields as mostra names them, those at zero left out and those with a unit also
// in it, then its object.
std::string campi_cella(const cella& c) {
    std::string campi;
    // A generic lambda, because the value's type differs from field to field.
    per_ogni_campo(c, [&campi](std::string_view nome, auto valore, const misura& come) {
        if (valore != 0) {
            campi +=
                (campi.empty() ? "" : " ") + std::string(nome) + "=" + valore_e_unita(valore, come);
        }
    });
    if (campi.empty()) {
        // An all-zero cell shows as "(vuota)" and gets no object name.
        return "(vuota)";
    }
    const std::string oggetto(nome_tipo_cella(c.tipo));
    // The object's name is added only when nome_tipo_cella gives one.
    return oggetto.empty() ? campi : campi + " (" + oggetto + ")";
}

// A general record's fields as mostra lists them, inside a markdown code span (which a
// backtick in a name would end).
std::string campi_voce_in_codice(const voce& v) {
    std::string campi = campi_voce(v);
    std::replace(campi.begin(), campi.end(), '`', '?');
    return campi.empty() ? "(vuota)" : campi;
}

// The value field of a row at `colonna` of its kind `tipo`: a keyword that passed several
// kinds' tests read their columns one kind after the other.
const riga_nel_file::campo* campo_di(const riga_nel_file& letta, tipo_riga tipo,
                                     std::size_t colonna) {
    // `primo` becomes the index of the kind's first column: if a kind with 3 columns comes before
    // the station kind, station column 16 is campi[19]. A kind not among `tipi` gets the sum of
    // every kind's columns.
    std::size_t primo = 0;
    for (const riga_formato* r : righe_dei_tipi(letta.tipi)) {
        if (r->tipo == tipo) {
            break;
        }
        primo += r->colonne.size();
    }
    // A row that ended before that column gives nullptr, not an out-of-range read.
    return primo + colonna < letta.campi.size() ? &letta.campi[primo + colonna] : nullptr;
}

// A curve: the stretch of the plan it draws, from its start and length fields.
std::string tratto_della_curva(const riga_nel_file& letta) {
    // std::stoll throws on a field that isn't a number or doesn't fit; the catch turns that into
    // no stretch line. The caller checks that both fields exist.
    try {
        // Bounded, so that the sum cannot overflow whatever the row says.
        const long long inizio = std::stoll(letta.campi[0].byte);
        const long long lunghezza = std::stoll(letta.campi[1].byte);
        if (std::llabs(inizio) < 1000000000000LL && std::llabs(lunghezza) < 1000000000000LL) {
            // For a start of 1200 and a length of 300 this gives "da 1200 m a 1500 m".
            return "\nTratto del piano: da " + std::to_string(inizio) + " m a " +
                   std::to_string(inizio + lunghezza) + " m\n";
        }
    } catch (const std::exception&) {
    }
    return "";
}

// A row as the reading took it: each kind's meaning and its columns with their values.
std::string descrivi_riga(const riga_nel_file& letta) {
    std::string markdown;
    // A single counter runs across all kinds, so each kind's columns take the fields after the
    // previous kind's columns, the same layout campo_di counts.
    std::size_t campo = 0;
    for (const riga_formato* r : righe_dei_tipi(letta.tipi)) {
        markdown += "**" + std::string(r->nome) + "** (" + std::string(r->sezione) +
                    "): " + std::string(r->significato) + "\n\n";
        for (const colonna_riga& c : r->colonne) {
            const std::string unita = c.unita.empty() ? "" : " (" + std::string(c.unita) + ")";
            const std::string valore = campo < letta.campi.size()
                                           ? "`" + testo_utf8(letta.campi[campo].byte) + "`"
                                           : std::string("(manca)");
            markdown += "- " + std::string(c.nome) + unita + ": " + valore + "\n";
            ++campo;
        }
        if (r->tipo == tipo_riga::curva && letta.campi.size() >= 2) {
            markdown += tratto_della_curva(letta);
        }
    }
    return markdown;
}

// A completion item for one way of writing a row kind: the keyword, then its columns as
// placeholders where the editor takes snippets.
json voce_di_completamento(const riga_formato& r, std::string_view forma, bool snippet) {
    std::string colonne;
    for (const colonna_riga& c : r.colonne) {
        colonne += ", " + std::string(c.nome);
    }
    json voce = {{"label", std::string(forma)},
                 {"kind", 14},
                 {"detail", std::string(forma) + colonne},
                 {"documentation", std::string(r.significato)}};
    if (snippet) {
        std::string testo = std::string(forma);
        int n = 1;
        for (const colonna_riga& c : r.colonne) {
            // With columns a and b, forma "X" becomes "X,  ${1:a}, ${2:b}": two spaces before the
            // first placeholder, one before each of the others.
            testo +=
                (n == 1 ? ",  ${" : ", ${") + std::to_string(n) + ":" + std::string(c.nome) + "}";
            ++n;
        }
        voce["insertText"] = testo;
        // Format 2 marks the text as a snippet; 1 below marks plain text.
        voce["insertTextFormat"] = 2;
    } else {
        voce["insertText"] = std::string(forma) + ",  ";
        voce["insertTextFormat"] = 1;
    }
    return voce;
}

// A station row as a symbol under its section: its name field, its position as detail.
json simbolo_stazione(const riga_nel_file& stazione, json intorno) {
    // The name is read from station column 16 and the position from column 0, through campo_di so
    // that earlier kinds' columns are skipped.
    const auto* campo_nome = campo_di(stazione, tipo_riga::stazione, 16);
    const auto* posizione = campo_di(stazione, tipo_riga::stazione, 0);
    std::string nome = campo_nome != nullptr ? testo_utf8(campo_nome->byte) : std::string();
    if (nome.empty()) {
        nome = "stazione";
    }
    return {{"name", nome},
            {"detail", (posizione != nullptr ? posizione->byte : std::string("?")) + " m"},
            {"kind", 20},
            {"range", intorno},
            {"selectionRange", intorno}};
}

}  // namespace

// Hover -----------------------------------------------------------------------------------

const riga_nel_file* funzioni_lsp::riga_letta_a(const std::filesystem::path& file, int riga,
                                                std::size_t colonna) const {
    const scritture_file* scritture = spazio_.scritture(file);
    if (scritture == nullptr) {
        return nullptr;
    }
    const riga_nel_file* trovata = nullptr;
    // Rows are scanned in order and a later match replaces an earlier one. On the cursor's own
    // line, a row starting after `colonna` is taken only if nothing was found yet. With rows at
    // bytes 0 and 20 and the cursor at byte 10, the first is kept; at byte 25, the second.
    for (const auto& r : scritture->righe) {
        if (r.riga <= riga && riga <= r.ultima_riga() &&
            (trovata == nullptr || r.riga < riga || r.colonna <= colonna)) {
            trovata = &r;
        }
    }
    return trovata;
}

std::string funzioni_lsp::detto_della_riga(const std::filesystem::path& file, int riga) const {
    const std::vector<diagnostica>* pubblicate = spazio_.pubblicate(file);
    // No published diagnostics for the file means nothing to say.
    if (pubblicate == nullptr) {
        return "";
    }
    // First whether the compactor ever reads the row.
    std::string markdown;
    for (const diagnostica& d : *pubblicate) {
        // A righe_non_lette diagnostic on an earlier line marks where the compactor stopped; each
        // one found adds its own notice.
        if (d.voce.nome == "righe_non_lette" && d.riga < riga) {
            markdown +=
                "**Il compattatore non arriva a questa riga**: smette di leggere alla riga " +
                std::to_string(d.riga) +
                ". Qui sotto, quello che ne fa la lettura che prosegue.\n\n";
        }
    }
    for (const diagnostica& d : *pubblicate) {
        // Only diagnostics on this exact line that are flagged as problems are quoted.
        if (d.riga == riga && d.voce.problema) {
            markdown += "**Riga rifiutata**: " + d.messaggio + "\n\n";
        }
    }
    return markdown;
}

std::string funzioni_lsp::scritto_dalla_riga(const std::filesystem::path& file, int riga) const {
    const scritture_file* scritture = spazio_.scritture(file);
    if (scritture == nullptr) {
        return {};
    }
    // The cells and records as the model holds them at the end of the run, a long list cut.
    constexpr std::size_t massimo = 10;
    std::string voci;
    for (const auto& v : scritture->voci) {
        if (v.riga == riga) {
            voci += "- voce " + std::to_string(v.indice) + ": `" + campi_voce_in_codice(v.valore) +
                    "`\n";
        }
    }
    std::string celle;
    std::size_t quante = 0;
    for (const auto& c : scritture->celle) {
        if (c.riga != riga) {
            continue;
        }
        if (++quante <= massimo) {
            // Each cell covers 50 m from index × 50, so cell 7 is 350 – 400 m; int64_t keeps the
            // product from overflowing for large indices.
            celle += "- cella " + std::to_string(c.indice) + " (" +
                     std::to_string(int64_t{c.indice} * 50) + " – " +
                     std::to_string(int64_t{c.indice} * 50 + 50) + " m): `" +
                     campi_cella(c.valore) + "`\n";
        }
    }
    // With 13 cells, 10 are listed and the line says "altre 3"; the heading still gives the full
    // count of 13.
    if (quante > massimo) {
        celle += "- … altre " + std::to_string(quante - massimo) + " celle\n";
    }
    std::string testo;
    if (!voci.empty()) {
        testo += "\nRecord generali che la riga scrive:\n" + voci;
    }
    if (!celle.empty()) {
        testo += "\nCelle che la riga scrive (" + std::to_string(quante) + "):\n" + celle;
    }
    return testo;
}

json funzioni_lsp::hover(const json& parametri) const {
    const std::filesystem::path file = spazio_.file_della_richiesta(parametri);
    const testo_sorgente* t = spazio_.testo_di(file);
    if (t == nullptr) {
        // A null result tells the editor there is no hover.
        return nullptr;
    }
    const json& posizione = campo(parametri, "position");
    // The protocol counts lines from 0; the source text counts from 1.
    const int riga = static_cast<int>(numero_campo(posizione, "line")) + 1;
    const std::string_view testo = t->riga(riga);
    std::string markdown = detto_della_riga(file, riga);
    const riga_nel_file* letta =
        riga_letta_a(file, riga, t->colonna(riga, numero_campo(posizione, "character")));
    if (letta == nullptr) {
        // With no row read and nothing said about the line, there is no hover. Otherwise the
        // diagnostics' text is shown even without a row.
        if (markdown.empty()) {
            return nullptr;
        }
    } else {
        markdown += descrivi_riga(*letta);
    }
    // A row that spans several lines reports what it wrote from its keyword's line, since writes
    // are recorded on that line.
    markdown += scritto_dalla_riga(file, letta != nullptr ? letta->riga : riga);
    return {{"contents", {{"kind", "markdown"}, {"value", markdown}}},
            {"range", spazio_.intervallo(file, riga, 0, testo.size())}};
}

// Completion and symbols ------------------------------------------------------------------

json funzioni_lsp::completamento(const json& parametri) const {
    const std::filesystem::path file = spazio_.file_della_richiesta(parametri);
    const testo_sorgente* t = spazio_.testo_di(file);
    // Line-source files get the line row kinds and sections, any other file the train ones.
    const bool linea = nome_sorgente(nome_di(file), nomi_file::tipo_file::sorgente_linea);
    const json& posizione = campo(parametri, "position");
    const int riga = static_cast<int>(numero_campo(posizione, "line")) + 1;
    // The section is taken from the line above the cursor. Without the file's text there is no
    // section, so every kind is offered.
    const std::string sezione = t != nullptr ? sezione_della_riga(*t, riga - 1) : std::string();
    json voci = json::array();
    const file_sorgente quale = linea ? file_sorgente::linea : file_sorgente::treno;
    for (const riga_formato* r : righe_come_scritte(quale)) {
        // The header is lowered before this comparison, so a kind matches only if its sezione is
        // in lower case.
        if (!sezione.empty() && r->sezione != sezione) {
            continue;
        }
        for (const std::string_view forma : r->forme) {
            if (!forma.empty()) {
                voci.push_back(voce_di_completamento(*r, forma, snippet));
            }
        }
    }
    for (const std::string_view s : sezioni_del_file(quale)) {
        // Section names are always offered, with kind 9 (Module), whatever the filter.
        voci.push_back({{"label", std::string(s)}, {"kind", 9}, {"detail", "sezione"}});
    }
    // isIncomplete false lets the editor filter this list itself as the user types, without asking
    // again.
    return {{"isIncomplete", false}, {"items", voci}};
}

json funzioni_lsp::simboli(const json& parametri) const {
    const std::filesystem::path file = spazio_.file_della_richiesta(parametri);
    const testo_sorgente* t = spazio_.testo_di(file);
    json elenco = json::array();
    if (t == nullptr) {
        return elenco;
    }
    // The station rows by their keyword's line, as the last check read them.
    std::map<int, std::vector<const riga_nel_file*>> stazioni;
    if (const scritture_file* scritture = spazio_.scritture(file)) {
        for (const riga_nel_file& r : scritture->righe) {
            if ((r.tipi & bit_del_tipo(tipo_riga::stazione)) != 0) {
                stazioni[r.riga].push_back(&r);
            }
        }
    }
    // `sezione` points into `elenco`. It stays valid because chiudi_sezione runs before the next
    // push_back and the pointer is reset right after it; children go into the section's own array,
    // not into `elenco`.
    json* sezione = nullptr;
    int inizio_sezione = 0;
    // A section's range runs from its header line to `ultima`. The end line is rewritten as ultima
    // - 1 to turn the 1-based line into the protocol's 0-based one, and the end character is that
    // line's length.
    const auto chiudi_sezione = [&](int ultima) {
        if (sezione != nullptr) {
            (*sezione)["range"] =
                spazio_.intervallo(file, inizio_sezione, 0, t->riga(ultima).size());
            (*sezione)["range"]["end"]["line"] = ultima - 1;
        }
    };
    for (int r = 1; r <= t->righe(); ++r) {
        std::string_view testo = t->riga(r);
        if (const std::string_view intestazione = intestazione_della_riga(testo);
            !intestazione.empty()) {
            // The previous section ends on the line just above this header.
            chiudi_sezione(r - 1);
            // The header is a view into the line, so its offset gives its indent and the selection
            // covers only the header text.
            const auto rientro = static_cast<std::size_t>(intestazione.data() - testo.data());
            const json intorno =
                spazio_.intervallo(file, r, rientro, rientro + intestazione.size());
            elenco.push_back({{"name", testo_utf8(intestazione)},
                              {"kind", 3},
                              {"range", intorno},
                              {"selectionRange", intorno},
                              {"children", json::array()}});
            sezione = &elenco.back();
            inizio_sezione = r;
            continue;
        }
        // Station rows above the first header are not listed.
        if (sezione == nullptr) {
            continue;
        }
        for (const riga_nel_file* stazione : stazioni[r]) {
            (*sezione)["children"].push_back(
                simbolo_stazione(*stazione, spazio_.intervallo(file, r, 0, testo.size())));
        }
    }
    // The last section runs to the end of the file; with no header at all this does nothing.
    chiudi_sezione(t->righe());
    return elenco;
}

// Quick fixes and the command -------------------------------------------------------------

json funzioni_lsp::azioni(const json& parametri) const {
    const std::filesystem::path file = spazio_.file_della_richiesta(parametri);
    const json& intorno = campo(parametri, "range");
    // Both ends are made 1-based and compared inclusively, so every diagnostic on any line the
    // range touches counts.
    const int da = static_cast<int>(numero_campo(campo(intorno, "start"), "line")) + 1;
    const int a = static_cast<int>(numero_campo(campo(intorno, "end"), "line")) + 1;
    json elenco = json::array();
    const std::vector<diagnostica>* pubblicate = spazio_.pubblicate(file);
    if (pubblicate == nullptr) {
        return elenco;
    }
    for (const diagnostica& d : *pubblicate) {
        // Only diagnostics that carry a replacement text become quick fixes.
        if (d.sostituzione.empty() || d.riga < da || d.riga > a) {
            continue;
        }
        // The edit replaces exactly the range the diagnostic was published with.
        json modifica = {{"range", d.lsp["range"]}, {"newText", d.sostituzione}};
        elenco.push_back(
            {{"title", "sostituisci con \"" + d.sostituzione + "\""},
             {"kind", "quickfix"},
             {"diagnostics", json::array({d.lsp})},
             {"isPreferred", true},
             {"edit", {{"changes", {{spazio_.uri_di(file), json::array({modifica})}}}}}});
    }
    return elenco;
}

void funzioni_lsp::salvato(const json& parametri) {
    const std::filesystem::path file = spazio_.file_della_richiesta(parametri);
    if (!compatta_al_salvataggio) {
        return;
    }
    std::string esito;
    compatta(file, esito);
    if (!esito.empty()) {
        // Type 3 is an informational message; esegui_comando uses 2, a warning, when compacting
        // failed.
        canale_.notifica("window/showMessage", {{"type", 3}, {"message", esito}});
    }
}

json funzioni_lsp::esegui_comando(const json& parametri) {
    if (testo_campo(parametri, "command") != nome_comando_compatta) {
        throw parametri_errati("comando sconosciuto");
    }
    // Missing arguments default to an empty array, which the next check rejects.
    const json argomenti = parametri.value("arguments", json::array());
    if (!argomenti.is_array() || argomenti.empty() || !argomenti[0].is_string()) {
        throw parametri_errati("il comando vuole l'indirizzo di un file sorgente");
    }
    std::string esito;
    // The first argument is a document URI, turned into a path here.
    const bool fatto = compatta(percorso_da_uri(argomenti[0].get<std::string>()), esito);
    canale_.notifica("window/showMessage", {{"type", fatto ? 3 : 2}, {"message", esito}});
    return {{"compattato", fatto}, {"messaggio", esito}};
}

bool funzioni_lsp::compatta(const std::filesystem::path& file, std::string& esito) {
    // No pair means the file is not a source of a scenario.
    const std::optional<coppie> c = spazio_.coppie_di(file);
    if (!c) {
        esito = nome_di(file) + ": non è un file sorgente di uno scenario";
        return false;
    }
    // Never waiting for the lock: the editor would hang while another run writes. The
    // lock is held for all the scenario's trains.
    const blocco_cartella blocco(c->cartella, blocco_cartella::senza_attesa{});
    if (blocco.occupata()) {
        esito = c->cartella.string() +
                ": un'altra esecuzione sta scrivendo nella cartella: compattazione saltata";
        return false;
    }
    ::richiesta r;
    r.cartella = c->cartella;
    r.identita.nome_scenario = c->scenario;
    // Tells the run the lock is already held here, so it does not try to take it again.
    r.blocco = blocco_richiesto::gia_preso;
    bool tutto = true;
    std::string testo;
    for (const ::esito& e : ::esegui_scenario(r, c->treni)) {
        // A failed run comes first, then a header error with no file written, then a problem code;
        // only when none applies is the train simply "compattato".
        const std::string stato =
            e.fallimento ? std::string(e.fallimento->what())
            : e.intestazione
                ? "Errore n. " + std::to_string(e.intestazione->numero) + ", nessun file scritto"
            : e.codice_errore != 0 ? "compattato con il problema " + std::to_string(e.codice_errore)
                                   : "compattato";
        // Success needs every train to end with stato_uscita::fatto.
        tutto = tutto && e.stato == stato_uscita::fatto;
        testo += c->scenario + " " + e.identita.numero_treno + ": " + stato + "\n";
    }
    esito = c->treni.empty() ? c->scenario + ": nessun treno da compattare" : testo;
    // A scenario with no trains counts as a failure, with its own message.
    return tutto && !c->treni.empty();
}
