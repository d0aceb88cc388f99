// The controlla command: the checker's list of a scenario's sources (every problem the
// compactor records, what reading on after each finds besides, and the warnings), as text
// for a person or as JSON lines for an editor or CI. It writes nothing.
#include "compactor/controllo.h"
#include "compactor/diagnostica.h"
#include "compactor/esecuzione.h"
#include "compactor/testo.h"
#include "comune/errore_esecuzione.h"
#include "comune/identita.h"
#include "comune/stato_uscita.h"
#include "tools/controlla_json.h"
#include "tools/strumento.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>

using json = nlohmann::ordered_json;

// Key order is fixed because ordered_json keeps insertion order. An entry with no origin gets null
// for riga, colonna, colonna_fine, testo_riga and sostituzione, but it keeps every key.
json oggetto_segnalazione(const segnalazione& s) {
    // Works for any value that tests as bool and dereferences, such as an optional: its content
    // when set, JSON null otherwise.
    const auto o_null = [](const auto& v) { return v ? json(*v) : json(); };
    const std::optional<origine_problema>& o = s.origine;
    json sostituzione;
    // A replacement needs both an origin and non-empty text. It spans the origin's row from its
    // start column to colonna_fine. Otherwise sostituzione stays a default json, which is null.
    if (o && !s.sostituzione.empty()) {
        sostituzione = {{"inizio", o->luogo.colonna},
                        {"fine", o->colonna_fine()},
                        {"testo", testo_utf8(s.sostituzione)}};
    }
    json oggetto = {{"file", s.file.empty() ? json() : json(s.file.string())},
                    {"riga", o ? json(o->luogo.riga) : json()},
                    {"colonna", o ? json(o->luogo.colonna) : json()},
                    {"colonna_fine", o ? json(o->colonna_fine()) : json()},
                    {"gravita", s.problema ? "problema" : "avviso"},
                    {"codice", o_null(s.codice)},
                    {"nome", s.nome},
                    {"posizione", o_null(s.posizione)},
                    {"messaggio", s.messaggio},
                    {"testo_riga", o ? json(testo_utf8(o->testo_riga)) : json()},
                    {"sostituzione", std::move(sostituzione)}};
    // correlati is always an array, empty when there are no notes. Each note takes its file from
    // its own origin, which can differ from the entry's file.
    json correlati = json::array();
    for (const nota_correlata& n : s.correlati) {
        const std::optional<origine_problema>& c = n.origine;
        correlati.push_back({{"file", c ? json(c->file.string()) : json()},
                             {"riga", c ? json(c->luogo.riga) : json()},
                             {"colonna", c ? json(c->luogo.colonna) : json()},
                             {"cella", o_null(n.cella)},
                             {"messaggio", messaggio(n)}});
    }
    oggetto["correlati"] = std::move(correlati);
    // Only problems gain these three keys. A warning lacks them altogether rather than carrying
    // nulls.
    if (s.problema) {
        oggetto["cella"] = o_null(s.cella);
        oggetto["compattatore"] = s.del_compattatore;
        oggetto["in_vigore"] = s.in_vigore;
    }
    return oggetto;
}

namespace {

// For example, quanti(1, "problema", "problemi") gives "1 problema", and quanti(0, ...) gives "0
// problemi".
std::string quanti(std::size_t n, const char* uno, const char* molti) {
    return std::to_string(n) + " " + (n == 1 ? uno : molti);
}

}  // namespace

// Runs the compactor in check mode. A failure that stopped the run is rethrown here, with nothing
// written first, so callers only ever receive a list.
std::shared_ptr<const elenco_controllo> controlla_elenco(const std::filesystem::path& cartella,
                                                        const identita_scenario& identita,
                                                        bool senza_linea) {
    richiesta r;
    r.cartella = cartella;
    r.identita = identita;
    r.costruisci_piano = !senza_linea;
    r.modo = modo_lettura::controllo;
    const esito e = esegui(r);
    if (e.fallimento) {
        throw *e.fallimento;
    }
    return e.controllo;
}

std::vector<segnalazione> controlla_sorgenti(const std::filesystem::path& cartella,
                                             const identita_scenario& identita, bool senza_linea) {
    return controlla_elenco(cartella, identita, senza_linea)->tutte();
}

// dump(-1) gives one line per object. The replace handler substitutes invalid UTF-8 instead of
// throwing, so one bad byte in a name or message does not stop the output. The text form adds no
// line end of its own.
void scrivi_segnalazione(const segnalazione& s, formato_controllo formato, std::ostream& uscita) {
    if (formato == formato_controllo::json) {
        uscita << oggetto_segnalazione(s).dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    } else {
        uscita << s.testo;
    }
}

// For example, with 2 problems, 1 warning and a limit of 50: "3 segnalazioni in più non mostrate
// (2 problemi, 1 avviso): se ne mostrano 50 per file, --limite=0 le mostra tutte".
std::string messaggio_tagliate(const segnalazioni_tagliate& t) {
    const std::size_t n = t.problemi + t.avvisi;
    return std::to_string(n) +
           (n == 1 ? " segnalazione in più non mostrata ("
                   : " segnalazioni in più non mostrate (") +
           quanti(t.problemi, "problema", "problemi") + ", " +
           quanti(t.avvisi, "avviso", "avvisi") + "): se ne mostrano " + std::to_string(t.limite) +
           " per file, --limite=0 le mostra tutte";
}

// An empty path gives no prefix. Otherwise control bytes are stripped from the name before it
// reaches the terminal.
std::string testo_tagliate(const segnalazioni_tagliate& t) {
    const std::string file =
        t.file.empty() ? std::string() : senza_controlli(t.file.string(), false) + ": ";
    return file + messaggio_tagliate(t) + "\n";
}

// Shares an entry's keys up to testo_riga, with null where a position means nothing, so a consumer
// reads both alike. gravita "limite" tells it apart, and the three counts follow; there is no
// correlati key.
json oggetto_tagliate(const segnalazioni_tagliate& t) {
    return {{"file", t.file.empty() ? json() : json(t.file.string())},
            {"riga", json()},
            {"colonna", json()},
            {"colonna_fine", json()},
            {"gravita", "limite"},
            {"codice", json()},
            {"nome", "segnalazioni_non_mostrate"},
            {"posizione", json()},
            {"messaggio", messaggio_tagliate(t)},
            {"testo_riga", json()},
            {"problemi", t.problemi},
            {"avvisi", t.avvisi},
            {"limite", t.limite}};
}

void scrivi_tagliate(const segnalazioni_tagliate& t, formato_controllo formato,
                     std::ostream& uscita) {
    if (formato == formato_controllo::testo) {
        uscita << testo_tagliate(t);
        return;
    }
    uscita << oggetto_tagliate(t).dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

std::string riassunto_controllo(std::size_t problemi, std::size_t avvisi) {
    return quanti(problemi, "problema", "problemi") + ", " + quanti(avvisi, "avviso", "avvisi");
}

// The list calls back once per entry shown and once per file cut at the limit. The summary line is
// always written last, after every callback.
int controlla_scenario(const std::filesystem::path& cartella, const identita_scenario& identita,
                       const opzioni_controllo& opzioni, std::ostream& uscita) {
    const std::shared_ptr<const elenco_controllo> lista =
        controlla_elenco(cartella, identita, opzioni.senza_linea);
    const elenco_controllo& elenco = *lista;
    const auto tagliate = [&](const segnalazioni_tagliate& t) {
        scrivi_tagliate(t, opzioni.formato, uscita);
    };
    if (opzioni.formato == formato_controllo::testo) {
        elenco.visita_testi(
            opzioni.limite, [&](const std::string& testo) { uscita << testo; }, tagliate);
    } else {
        elenco.visita(
            opzioni.limite,
            [&](const segnalazione& s) { scrivi_segnalazione(s, opzioni.formato, uscita); },
            tagliate);
    }
    // The summary and the status count every entry, those left out too.
    const std::size_t problemi = elenco.problemi();
    const std::size_t avvisi = elenco.avvisi();
    if (opzioni.formato == formato_controllo::testo) {
        uscita << riassunto_controllo(problemi, avvisi) << "\n";
    } else {
        // In JSON the summary is its own final line. It holds only numbers, so the default dump is
        // enough.
        uscita << json{{"riepilogo", {{"problemi", problemi}, {"avvisi", avvisi}}}}.dump() << "\n";
    }
    // A problem always fails the run. Warnings do so only with avvisi_come_problemi: 0 problems
    // and 2 warnings return fatto unless that option is set.
    const bool da_segnalare = problemi > 0 || (opzioni.avvisi_come_problemi && avvisi > 0);
    return da_segnalare ? stato_uscita::problema_registrato : stato_uscita::fatto;
}
