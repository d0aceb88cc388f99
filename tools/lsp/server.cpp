// The language server: dispatch, documents, the checker's list as diagnostics, and the
// features that read a row under the cursor.
#include "tools/lsp/server.h"

#include "compactor/compattatore.h"
#include "compactor/esecuzione.h"
#include "compactor/leggibile.h"
#include "compactor/righe_formato.h"
#include "compactor/testo.h"
#include "comune/errore_esecuzione.h"
#include "comune/identita.h"
#include "comune/processo.h"
#include "comune/sistema_file.h"
#include "tools/lsp/messaggi.h"
#include "tools/strumento.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <system_error>

#ifndef VERSIONE_PROGRAMMI
// Fallback used when the build does not define the version. It appears only in serverInfo.
#define VERSIONE_PROGRAMMI "0"
#endif

namespace {

using json = nlohmann::json;

// The JSON-RPC and protocol error codes the server answers with.
namespace codici {
// -32700 to -32603 are the JSON-RPC 2.0 codes for parse error, invalid request, unknown method,
// invalid params and internal error. -32002 is the protocol's code for a request before
// initialize.
constexpr int json_non_valido = -32700;
constexpr int richiesta_non_valida = -32600;
constexpr int metodo_sconosciuto = -32601;
constexpr int parametri_non_validi = -32602;
constexpr int errore_interno = -32603;
constexpr int non_inizializzato = -32002;
}  // namespace codici

// Offered in executeCommandProvider, and the only command esegui_comando accepts.
constexpr std::string_view nome_comando_compatta = "compattatore.compatta";

// The file name as its UTF-8 bytes in a std::string, so names compare the same whatever the
// platform's path encoding.
std::string nome_di(const std::filesystem::path& file) {
    const std::u8string u8 = file.filename().u8string();
    return std::string(u8.begin(), u8.end());
}

// A source's name as the server takes it: something before the ending, which is
// SCENARIO for the line and SCENARIO_TRENO for a train.
bool nome_sorgente(const std::string& nome, nomi_file::tipo_file tipo) {
    // The ending must be of the asked kind and something must come before it, so a file named only
    // the ending is not a source.
    return nomi_file::tipo_di(nome) == tipo && !nomi_file::radice(nome).empty();
}

bool e_sorgente_linea(const std::filesystem::path& file) {
    return nome_sorgente(nome_di(file), nomi_file::tipo_file::sorgente_linea);
}

// The inverse of nome_di: the UTF-8 bytes of the name become a path inside the folder.
std::filesystem::path con_nome(const std::filesystem::path& cartella, const std::string& nome) {
    return cartella / std::filesystem::path(std::u8string(nome.begin(), nome.end()));
}

// A parameter that the request needs, or the wrong-shape error the caller answers with.
struct parametri_errati : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The returned reference points into oggetto and is valid only while it lives. A non-object or a
// missing key throws parametri_errati, which requests answer as bad params.
const json& campo(const json& oggetto, const char* nome) {
    if (!oggetto.is_object() || !oggetto.contains(nome)) {
        throw parametri_errati(std::string("manca \"") + nome + "\"");
    }
    return oggetto.at(nome);
}

const std::string& testo_campo(const json& oggetto, const char* nome) {
    const json& v = campo(oggetto, nome);
    if (!v.is_string()) {
        throw parametri_errati(std::string("\"") + nome + "\" non è un testo");
    }
    return v.get_ref<const std::string&>();
}

// Unsigned and non-negative integers are accepted, while floats, strings and negatives are
// refused. Values past 32 bits are clamped: 5000000000 gives 4294967295.
uint32_t numero_campo(const json& oggetto, const char* nome) {
    const json& v = campo(oggetto, nome);
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0)) {
        throw parametri_errati(std::string("\"") + nome + "\" non è un numero");
    }
    return static_cast<uint32_t>(
        std::min<unsigned long long>(v.get<unsigned long long>(), 0xFFFFFFFFu));
}

// The section a line stands in: the last "[...]" row above it.
std::string sezione_della_riga(const testo_sorgente& t, int riga) {
    // Walks up from riga to the first line, skipping leading blanks. It returns the header up to
    // and including ']' in lower case, or up to the line end when ']' is missing. Example: "
    // [Stazioni] x" gives "[stazioni]". A riga of 0 or with no header above gives "".
    for (int r = riga; r >= 1; --r) {
        std::string_view testo = t.riga(r);
        while (!testo.empty() && (testo.front() == ' ' || testo.front() == '\t')) {
            testo.remove_prefix(1);
        }
        if (!testo.empty() && testo.front() == '[') {
            const std::size_t chiusa = testo.find(']');
            std::string s(
                testo.substr(0, chiusa == std::string_view::npos ? testo.size() : chiusa + 1));
            for (char& c : s) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return s;
        }
    }
    return "";
}

}  // namespace

server_lsp::server_lsp(std::ostream& uscita, std::ostream& registro, opzioni_lsp opzioni)
    : uscita_(uscita), registro_(registro), opzioni_(opzioni) {}

void server_lsp::registra(std::string_view testo) {
    // std::endl flushes, so each log line is written at once.
    registro_ << "compattatore lsp: " << testo << std::endl;
}

void server_lsp::manda(const json& messaggio) {
    // Compact output. error_handler_t::replace puts U+FFFD in place of invalid UTF-8 instead of
    // throwing, so a stray byte from a source file cannot stop a reply.
    scrivi_messaggio(uscita_, messaggio.dump(-1, ' ', false, json::error_handler_t::replace));
}

void server_lsp::rispondi(const json& id, json risultato) {
    manda({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(risultato)}});
}

// id may be null when the request's id could not be read.
void server_lsp::rispondi_errore(const json& id, int codice, std::string_view messaggio) {
    manda({{"jsonrpc", "2.0"},
           {"id", id},
           {"error", {{"code", codice}, {"message", std::string(messaggio)}}}});
}

void server_lsp::notifica(std::string_view metodo, json parametri) {
    manda({{"jsonrpc", "2.0"}, {"method", std::string(metodo)}, {"params", std::move(parametri)}});
}

// Pending checks run only when no further message is buffered, so a burst of edits is checked once
// after its last message.
int server_lsp::esegui(std::istream& ingresso) {
    lettore_messaggi lettore(ingresso, opzioni_.limite_messaggio);
    for (;;) {
        if (!in_sospeso_.empty() && !lettore.altro_in_attesa()) {
            verifica_in_sospeso();
        }
        messaggio_letto m = lettore.leggi();
        switch (m.cosa) {
            case messaggio_letto::tipo::corpo:
                if (gestisci_corpo(m.corpo)) {
                    return stato_finale();
                }
                break;
            case messaggio_letto::tipo::intestazione_errata:
            // The reader has resynchronised on the next header, so only a log line is written.
            case messaggio_letto::tipo::troppo_lungo: registra(m.errore); break;
            // Input ended inside a message: nothing more can be read.
            case messaggio_letto::tipo::troncato: registra(m.errore); return stato_finale();
            case messaggio_letto::tipo::fine: return stato_finale();
        }
    }
}

bool server_lsp::gestisci_corpo(std::string_view corpo) {
    // The nullptr callback and false flag make parse return a discarded value on bad JSON instead
    // of throwing.
    json messaggio = json::parse(corpo, nullptr, false);
    if (messaggio.is_discarded()) {
        rispondi_errore(nullptr, codici::json_non_valido, "il messaggio non è JSON");
        return false;
    }
    return gestisci(messaggio);
}

// Checks run in order: object, jsonrpc version, method present, method and id types. Notifications
// and requests then split on whether an id was present.
bool server_lsp::gestisci(const json& m) {
    if (!m.is_object()) {
        rispondi_errore(nullptr, codici::richiesta_non_valida, "il messaggio non è un oggetto");
        return false;
    }
    const auto id_it = m.find("id");
    const bool ha_id = id_it != m.end();
    const json id = ha_id ? *id_it : json();
    // Only strings and integers count as ids. A float, object or null id makes a request invalid.
    const bool id_valido = ha_id && (id.is_string() || id.is_number_integer());
    const auto metodo_it = m.find("method");
    const auto versione = m.find("jsonrpc");
    if (versione == m.end() || *versione != "2.0") {
        rispondi_errore(id_valido ? id : json(), codici::richiesta_non_valida,
                        "manca \"jsonrpc\": \"2.0\"");
        return false;
    }
    if (metodo_it == m.end()) {
        // A response to a request of ours (a registration): nothing waits on it.
        if (!ha_id) {
            rispondi_errore(nullptr, codici::richiesta_non_valida, "manca \"method\"");
        }
        return false;
    }
    // A request whose id is present but of the wrong type is refused rather than taken as a
    // notification.
    if (!metodo_it->is_string() || (ha_id && !id_valido)) {
        rispondi_errore(id_valido ? id : json(), codici::richiesta_non_valida,
                        "\"method\" o \"id\" non validi");
        return false;
    }
    const std::string& metodo = metodo_it->get_ref<const std::string&>();
    // Missing params become an empty object, so handlers can look up fields without a null check.
    const json parametri = m.contains("params") ? m.at("params") : json::object();
    if (!ha_id) {
        // exit ends the loop in any state. esegui then returns 0 only after shutdown.
        if (metodo == "exit") {
            return true;
        }
        // Notifications get no reply, so before initialize or after shutdown they are dropped
        // silently.
        if (!inizializzato_ || spento_) {
            return false;
        }
        // Edits in a row are checked once, when no further one waits; anything else sees
        // the checks of the edits before it done.
        if (metodo != "textDocument/didChange") {
            verifica_in_sospeso();
        }
        try {
            notifica_ricevuta(metodo, parametri);
        } catch (const std::exception& e) {
            // A notification has no id to answer, so a failure is only logged.
            registra(metodo + ": " + e.what());
        }
        return false;
    }
    // After shutdown every request is refused, a second shutdown included.
    if (spento_) {
        rispondi_errore(id, codici::richiesta_non_valida, "il server è già stato spento");
        return false;
    }
    if (!inizializzato_ && metodo != "initialize") {
        rispondi_errore(id, codici::non_inizializzato, "il server non è ancora inizializzato");
        return false;
    }
    if (metodo != "initialize") {
        verifica_in_sospeso();
    }
    try {
        json risultato = richiesta(metodo, parametri);
        if (risultato.is_discarded()) {
            rispondi_errore(id, codici::metodo_sconosciuto, "metodo sconosciuto: " + metodo);
        } else {
            rispondi(id, std::move(risultato));
        }
    } catch (const parametri_errati& e) {
        rispondi_errore(id, codici::parametri_non_validi, e.what());
    } catch (const json::exception& e) {
        rispondi_errore(id, codici::parametri_non_validi, e.what());
    } catch (const std::exception& e) {
        registra(metodo + ": " + e.what());
        rispondi_errore(id, codici::errore_interno, e.what());
    }
    return false;
}

json server_lsp::richiesta(const std::string& metodo, const json& parametri) {
    if (metodo == "initialize") {
        if (inizializzato_) {
            // A second initialize is answered as bad params and changes nothing.
            throw parametri_errati("il server è già inizializzato");
        }
        return inizializza(parametri);
    }
    if (metodo == "shutdown") {
        spento_ = true;
        // The null result is the answer shutdown expects. spento_ also turns the final status to
        // 0.
        return nullptr;
    }
    if (metodo == "textDocument/hover") {
        return hover(parametri);
    }
    if (metodo == "textDocument/completion") {
        return completamento(parametri);
    }
    if (metodo == "textDocument/documentSymbol") {
        return simboli(parametri);
    }
    if (metodo == "textDocument/codeAction") {
        return azioni(parametri);
    }
    if (metodo == "workspace/executeCommand") {
        return esegui_comando(parametri);
    }
    // The discarded value tells gestisci to answer with an unknown-method error.
    return json(json::value_t::discarded);
}

void server_lsp::notifica_ricevuta(const std::string& metodo, const json& parametri) {
    if (metodo == "textDocument/didOpen") {
        apri(parametri);
    } else if (metodo == "textDocument/didChange") {
        cambia(parametri);
    } else if (metodo == "textDocument/didClose") {
        chiudi(parametri);
    } else if (metodo == "textDocument/didSave") {
        salvato(parametri);
    } else if (metodo == "workspace/didChangeWatchedFiles") {
        file_osservati(parametri);
    } else if (metodo == "initialized") {
        // Registration is asked for only when the editor said it supports dynamic registration of
        // watched files.
        if (osserva_file_) {
            const json registrazione = {
                {"id", "compattatore-sorgenti"},
                {"method", "workspace/didChangeWatchedFiles"},
                {"registerOptions",
                 {{"watchers",
                   json::array(
                       {{{"globPattern", "**/*" + std::string(nomi_file::finale_sorgente_linea)}},
                        {{"globPattern",
                          "**/*" + std::string(nomi_file::finale_sorgente_treno)}}})}}}};
            // prossimo_id_ gives each request the server sends its own id. The editor's reply
            // comes back without a method and is dropped by gestisci.
            const json m = {{"jsonrpc", "2.0"},
                            {"id", prossimo_id_++},
                            {"method", "client/registerCapability"},
                            {"params", {{"registrations", json::array({registrazione})}}}};
            manda(m);
        }
    }
    // Any other notification ($/cancelRequest, $/setTrace, ...) is left alone.
}

json server_lsp::inizializza(const json& parametri) {
    if (!parametri.is_object()) {
        // A non-object params fails the initialize request, so the server stays uninitialized.
        throw parametri_errati("\"params\" non è un oggetto");
    }
    const json capacita = parametri.value("capabilities", json::object());
    const json codifiche =
        capacita.is_object()
            ? capacita.value("/general/positionEncodings"_json_pointer, json::array())
            : json::array();
    // unita_ is the unit every later document text is built in, and in which columns are turned
    // into editor characters. utf-8 wins if listed anywhere.
    unita_ = unita_colonne::utf16;
    if (codifiche.is_array()) {
        for (const json& c : codifiche) {
            if (c == "utf-8") {
                unita_ = unita_colonne::utf8;
            }
        }
    }
    if (capacita.is_object()) {
        // The comparison with true makes a missing or non-boolean value count as false.
        snippet_ =
            capacita.value("/textDocument/completion/completionItem/snippetSupport"_json_pointer,
                           json(false)) == true;
        osserva_file_ =
            capacita.value("/workspace/didChangeWatchedFiles/dynamicRegistration"_json_pointer,
                           json(false)) == true;
    }
    const auto opzioni = parametri.find("initializationOptions");
    if (opzioni != parametri.end() && opzioni->is_object()) {
        // json::value with a bool default throws a json type error for a present non-boolean
        // value, which is answered as bad params.
        compatta_al_salvataggio_ = opzioni->value("compattaAlSalvataggio", false) == true;
    }
    inizializzato_ = true;
    // change 1 is full sync, matching cambia, which takes the whole text from the last change.
    // Saves come without text, and completion is triggered by '['.
    return {{"capabilities",
             {{"positionEncoding", unita_ == unita_colonne::utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync",
               {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
              {"hoverProvider", true},
              {"completionProvider", {{"triggerCharacters", json::array({"["})}}},
              {"documentSymbolProvider", true},
              {"codeActionProvider", {{"codeActionKinds", json::array({"quickfix"})}}},
              {"executeCommandProvider",
               {{"commands", json::array({std::string(nome_comando_compatta)})}}}}},
            {"serverInfo", {{"name", "compattatore"}, {"version", VERSIONE_PROGRAMMI}}}};
}

// Documents -------------------------------------------------------------------------------

server_lsp::documento* server_lsp::documento_di(const json& parametri,
                                                std::filesystem::path& file) {
    // file is set from the URI even when the document is not open, so callers still get the path
    // of a file known only from disk. A missing textDocument or uri throws.
    const std::string& uri = testo_campo(campo(parametri, "textDocument"), "uri");
    file = percorso_da_uri(uri);
    const auto it = aperti_.find(file);
    return it == aperti_.end() ? nullptr : &it->second;
}

// Documents are keyed by path, and the editor's URI is kept so replies name the file as the editor
// spelt it. Opening the same path again replaces its text.
void server_lsp::apri(const json& parametri) {
    const json& doc = campo(parametri, "textDocument");
    const std::string& uri = testo_campo(doc, "uri");
    const std::filesystem::path file = percorso_da_uri(uri);
    aperti_[file] = documento{uri, testo_sorgente::dall_editor(testo_campo(doc, "text"), unita_)};
    segna(file);
}

void server_lsp::cambia(const json& parametri) {
    std::filesystem::path file;
    documento* doc = documento_di(parametri, file);
    const json& cambi = campo(parametri, "contentChanges");
    // Thrown from a notification, so gestisci only logs it.
    if (doc == nullptr || !cambi.is_array() || cambi.empty()) {
        throw parametri_errati("didChange di un documento non aperto, o senza cambi");
    }
    // Full sync: the last change holds the whole text.
    doc->testo = testo_sorgente::dall_editor(testo_campo(cambi.back(), "text"), unita_);
    // The file is queued, and the check waits until no further message is buffered or another kind
    // of message arrives.
    segna(file);
}

void server_lsp::chiudi(const json& parametri) {
    std::filesystem::path file;
    // Closing a document that is not open does nothing.
    if (documento_di(parametri, file) == nullptr) {
        return;
    }
    aperti_.erase(file);
    // The closed file's diagnostics stay only while a file of its scenario is still open
    // (the line file of an open train file, or the reverse): it is checked again from the
    // disk. Once nothing of the scenario is open, all of its diagnostics go.
    const std::optional<coppie> c = coppie_di(file);
    // The list holds the closed file, the scenario's line file (built with an empty train) and
    // each of its train files.
    std::vector<std::filesystem::path> del_scenario = {file};
    if (c) {
        del_scenario.push_back(nomi_file::sorgente_linea(c->cartella, {c->scenario, ""}));
        for (const std::string& t : c->treni) {
            del_scenario.push_back(nomi_file::sorgente_treno(c->cartella, {c->scenario, t}));
        }
    }
    // The closed file was already erased, so only the scenario's other files can keep it alive.
    const bool serve = std::any_of(del_scenario.begin(), del_scenario.end(),
                                   [&](const auto& f) { return aperti_.count(f) > 0; });
    if (serve) {
        segna(file);
        return;
    }
    // Its pending check is dropped. pubblica with an empty list clears only files that had
    // diagnostics shown or are still open.
    in_sospeso_.erase(file);
    for (const std::filesystem::path& f : del_scenario) {
        pubblica(f, {});
    }
}

void server_lsp::salvato(const json& parametri) {
    std::filesystem::path file;
    // Called only to read the path and to validate the parameters. The file need not be open.
    documento_di(parametri, file);
    if (!compatta_al_salvataggio_) {
        return;
    }
    std::string esito;
    compatta(file, esito);
    if (!esito.empty()) {
        // Type 3 is an information message.
        notifica("window/showMessage", {{"type", 3}, {"message", esito}});
    }
}

// Open files are skipped because the editor's text, not the disk's, is what gets checked for them.
void server_lsp::file_osservati(const json& parametri) {
    const json& cambi = campo(parametri, "changes");
    if (!cambi.is_array()) {
        throw parametri_errati("\"changes\" non è un elenco");
    }
    for (const json& c : cambi) {
        const std::filesystem::path file = percorso_da_uri(testo_campo(c, "uri"));
        // A file that is not open is queued even when it was deleted. Its scenario's check then
        // sees it missing.
        if (aperti_.count(file) == 0) {
            segna(file);
        }
    }
}

bool server_lsp::esiste(const std::filesystem::path& file) const {
    std::error_code codice;
    // An open document counts even when it is not on disk. The error_code overload gives false
    // instead of throwing on an unreadable path.
    return aperti_.count(file) > 0 || std::filesystem::is_regular_file(file, codice);
}

std::optional<std::string> server_lsp::scenario_del_treno(const std::filesystem::path& cartella,
                                                          const std::string& nome) const {
    // Anything not named as a train source has no scenario.
    if (!nome_sorgente(nome, nomi_file::tipo_file::sorgente_treno)) {
        return std::nullopt;
    }
    const std::string base = nomi_file::radice(nome);
    // The longest SCENARIO whose line file is there; the last '_' when none is. Neither
    // SCENARIO nor TRENO is empty.
    const auto intera = [](const identita_scenario& l) {
        return !l.nome_scenario.empty() && !l.numero_treno.empty();
    };
    // The first pass accepts only a split whose line file exists, open or on disk. The second
    // accepts any split with both parts non-empty.
    std::optional<identita_scenario> coppia =
        nomi_file::abbina(base, [&](const identita_scenario& l) {
            return intera(l) &&
                   esiste(con_nome(
                       cartella, l.nome_scenario + std::string(nomi_file::finale_sorgente_linea)));
        });
    if (!coppia) {
        coppia = nomi_file::abbina(base, intera);
    }
    if (!coppia) {
        return std::nullopt;
    }
    return coppia->nome_scenario;
}

// Gives the folder, the scenario and its trains sorted and without duplicates, or nothing for a
// file that is not a source of either kind.
std::optional<server_lsp::coppie> server_lsp::coppie_di(const std::filesystem::path& file) const {
    const std::filesystem::path cartella = file.parent_path();
    const std::string nome = nome_di(file);
    coppie c{cartella, "", {}};
    const bool linea = nome_sorgente(nome, nomi_file::tipo_file::sorgente_linea);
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
    // A train counts only when its root starts with the scenario and separator, has something
    // after them, and resolves back to this scenario. A train that a longer scenario claims is
    // therefore not counted here.
    const auto considera = [&](const std::string& n) {
        if (nomi_file::tipo_di(n) != nomi_file::tipo_file::sorgente_treno) {
            return;
        }
        const std::string radice = nomi_file::radice(n);
        if (radice.size() > inizio.size() && radice.starts_with(inizio) &&
            scenario_del_treno(cartella, n) == c.scenario) {
            treni.insert(radice.substr(inizio.size()));
        }
    };
    std::error_code codice;
    // Iterates with an error_code, so a missing or unreadable folder just contributes no names and
    // the loop stops at the first error.
    for (std::filesystem::directory_iterator it(cartella, codice), fine; !codice && it != fine;
         it.increment(codice)) {
        considera(nome_di(it->path()));
    }
    // Open documents not yet saved to disk are counted too.
    for (const auto& [f, d] : aperti_) {
        if (f.parent_path() == cartella) {
            considera(nome_di(f));
        }
    }
    if (!linea) {
        // The edited train itself, even when its name is not yet on disk.
        treni.insert(nomi_file::radice(nome).substr(inizio.size()));
    }
    c.treni.assign(treni.begin(), treni.end());
    return c;
}

void server_lsp::segna(const std::filesystem::path& file) {
    // A set, so repeated edits of one file queue it once.
    in_sospeso_.insert(file);
}

void server_lsp::verifica_in_sospeso() {
    std::set<std::filesystem::path> file;
    // The queue is swapped out first, so the loop works on a fixed set and in_sospeso_ starts
    // empty.
    file.swap(in_sospeso_);
    // One check per scenario, however many of its files changed.
    std::set<std::pair<std::filesystem::path, std::string>> fatti;
    for (const std::filesystem::path& f : file) {
        // Files that are no longer sources of any scenario are dropped from the queue without a
        // check.
        const std::optional<coppie> c = coppie_di(f);
        if (!c) {
            continue;
        }
        // insert(...).second is true only the first time a folder and scenario pair appears, so a
        // line file and its trains queued together are checked once.
        if (fatti.insert({c->cartella, c->scenario}).second) {
            try {
                // A failure in one scenario is logged and the other scenarios are still checked.
                verifica(*c);
            } catch (const std::exception& e) {
                registra(f.string() + ": " + e.what());
            }
        }
    }
}

const testo_sorgente* server_lsp::testo_di(const std::filesystem::path& file) {
    // The editor's text comes before the disk copy. dal_disco_ is filled only by verifica, so a
    // file never checked answers null.
    if (const auto it = aperti_.find(file); it != aperti_.end()) {
        return &it->second.testo;
    }
    if (const auto it = dal_disco_.find(file); it != dal_disco_.end()) {
        return &it->second;
    }
    return nullptr;
}

void server_lsp::verifica(const coppie& c) {
    const std::filesystem::path linea =
        nomi_file::sorgente_linea(c.cartella, identita_scenario{c.scenario, ""});
    std::vector<std::filesystem::path> file_treni;
    for (const std::string& t : c.treni) {
        file_treni.push_back(nomi_file::sorgente_treno(c.cartella, {c.scenario, t}));
    }
    // The files as the checker reads them: the editor's text where it is open, the disk's
    // otherwise; a file that is neither is missing for the checker too.
    std::map<std::filesystem::path, std::string> sorgenti;
    // Each file's bytes come from the editor if it is open, else from disk. A missing or
    // unreadable file stays out of sorgenti. Any stale disk copy is removed whenever the file is
    // open, missing or unreadable.
    const auto carica = [&](const std::filesystem::path& f) {
        if (const auto it = aperti_.find(f); it != aperti_.end()) {
            sorgenti[f] = it->second.testo.bytes();
            dal_disco_.erase(f);
            return;
        }
        std::error_code codice;
        if (!std::filesystem::is_regular_file(f, codice)) {
            dal_disco_.erase(f);
            return;
        }
        try {
            std::string bytes = leggi_file_intero(f);
            sorgenti[f] = bytes;
            dal_disco_[f] = testo_sorgente::dal_disco(std::move(bytes), unita_);
        } catch (const errore_esecuzione& e) {
            registra(e.what());
            dal_disco_.erase(f);
        }
    };
    carica(linea);
    for (const auto& f : file_treni) {
        carica(f);
    }
    std::map<std::filesystem::path, std::vector<diagnostica>> per_file;
    // Every file of the scenario gets an entry, even an empty one, so publishing clears what an
    // earlier check showed. aggiungi drops entries for files outside this map.
    per_file[linea];
    for (const auto& f : file_treni) {
        per_file[f];
    }
    // Each train's run checks the line file again, so its entries are deduplicated by their text.
    std::set<std::string> gia_sulla_linea;
    std::set<std::filesystem::path> nuove;  // the files whose writes this check has kept
    const auto controlla = [&](const std::string& treno, bool solo_linea) {
        const auto aggiungi = [&](const segnalazione& s) {
            // The entry's origin locates it. Failing that, its file does, and with neither it goes
            // on the line file.
            std::filesystem::path f = s.origine ? s.origine->file : s.file;
            if (f.empty()) {
                f = linea;
            }
            const auto it = per_file.find(f);
            // When solo_linea is set, entries about any file but the line file are dropped.
            if (it == per_file.end() || (solo_linea && f != linea)) {
                return;
            }
            // The line file's entries come once, whichever train found them.
            if (f == linea && !gia_sulla_linea.insert(s.testo).second) {
                return;
            }
            it->second.push_back(da_segnalazione(s, f));
        };
        // Past the limit of controlla, a file's further entries are one line on its first row.
        const auto tagliate = [&](const segnalazioni_tagliate& t) {
            segnalazione s;
            s.file = t.file.empty() ? linea : t.file;
            s.problema = false;
            s.nome = "segnalazioni_non_mostrate";
            s.testo = messaggio_tagliate(t);
            const auto it = per_file.find(s.file);
            if (it == per_file.end() || (solo_linea && s.file != linea) ||
                (s.file == linea && !gia_sulla_linea.insert(s.testo).second)) {
                return;
            }
            diagnostica d;
            d.voce = s;
            d.riga = 1;
            d.messaggio = s.testo;
            it->second.push_back(std::move(d));
        };
        // With no train, the train path is empty and bytes() finds nothing for it.
        const std::filesystem::path file_treno =
            treno.empty() ? std::filesystem::path()
                          : nomi_file::sorgente_treno(c.cartella, {c.scenario, treno});
        // A file with no entry in sorgenti is passed as nullopt.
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
        // A run that fails is logged, and that train adds no entries or writes. The other trains
        // still run.
        if (e.fallimento) {
            registra(e.fallimento->what());
            return;
        }
        const elenco_controllo& elenco = *e.controllo;
        // Entries past opzioni_.limite_per_file reach tagliate instead of aggiungi.
        elenco.visita(opzioni_.limite_per_file, aggiungi, tagliate);
        // What each row wrote, for hover: the line file's rows from its first check only.
        const compattatore& modello = elenco.lettura();
        // True only on the first run of this check, so the line file's rows are recorded once. On
        // later runs della_linea is null and scritture_di skips those rows.
        const bool linea_nuova = nuove.insert(linea).second;
        if (!file_treno.empty()) {
            nuove.insert(file_treno);
        }
        scritture_file* della_linea = linea_nuova ? &scritture_[linea] : nullptr;
        scritture_file* del_treno = file_treno.empty() ? nullptr : &scritture_[file_treno];
        const auto scritture_di = [&](file_sorgente quale) {
            return quale == file_sorgente::linea   ? della_linea
                   : quale == file_sorgente::treno ? del_treno
                                                   : nullptr;
        };
        for (const compattatore::riga_letta& r : modello.righe_lette) {
            scritture_file* dove = scritture_di(r.chiave.file);
            if (dove == nullptr) {
                continue;
            }
            // The keyword's column is 1-based in the model and 0-based here.
            riga_nel_file letta{r.chiave.luogo.riga,
                                static_cast<std::size_t>(r.chiave.luogo.colonna - 1),
                                r.tipi,
                                {}};
            for (const campo_letto& c : r.campi) {
                std::string_view byte = modello.testo_del_campo(r.chiave.file, c);
                // Trailing spaces are trimmed from each field's bytes, so hover shows "12" rather
                // than "12   ".
                while (!byte.empty() && byte.back() == ' ') {
                    byte.remove_suffix(1);
                }
                letta.campi.push_back({c.luogo.riga, std::string(byte)});
            }
            dove->righe.push_back(std::move(letta));
        }
        // The cells and records of each line that holds a row's keyword, as the checker
        // answers for the row.
        std::set<std::pair<file_sorgente, int>> righe_chiave;
        for (const compattatore::riga_letta& r : modello.righe_lette) {
            righe_chiave.insert({r.chiave.file, r.chiave.luogo.riga});
        }
        for (const auto& [quale, riga] : righe_chiave) {
            scritture_file* dove = scritture_di(quale);
            if (dove == nullptr) {
                continue;
            }
            for (const scrittura_della_riga& s : elenco.scritto_dalla_riga(quale, riga)) {
                if (s.voce) {
                    // Indices beyond the model's arrays are skipped.
                    if (s.indice < modello.voci.size()) {
                        dove->voci.push_back({riga, s.indice, modello.voci[s.indice]});
                    }
                } else if (s.indice < modello.celle.size()) {
                    dove->celle.push_back({riga, s.indice, modello.celle[s.indice]});
                }
            }
        }
    };
    // This check's writes replace the last one's, file by file.
    scritture_.erase(linea);
    for (const auto& f : file_treni) {
        scritture_.erase(f);
    }
    if (c.treni.empty()) {
        // A line file with no train yet: its own entries only.
        controlla("", true);
    }
    for (const std::string& t : c.treni) {
        controlla(t, false);
    }
    for (auto& [f, elenco] : per_file) {
        // A file that is neither open nor on disk is not published to.
        if (!esiste(f)) {
            continue;
        }
        if (const auto it = aperti_.find(f); it != aperti_.end()) {
            // Only open documents have characters that could not be stored. Each one becomes a
            // warning one column wide.
            for (const carattere_perso& p : it->second.testo.persi()) {
                diagnostica d;
                d.voce.problema = false;
                d.voce.nome = "carattere_non_rappresentabile";
                d.riga = p.riga;
                d.da = p.colonna;
                d.a = p.colonna + 1;
                char punto[16];
                // %04X pads to at least four hex digits, so 0x1F600 gives "U+1F600". 16 bytes hold
                // any unsigned value.
                std::snprintf(punto, sizeof punto, "U+%04X", static_cast<unsigned>(p.punto));
                d.messaggio = std::string("avviso: il carattere ") + punto +
                              " non esiste in Windows-1252: il compattatore legge \"?\"";
                elenco.push_back(std::move(d));
            }
            // The lost-character warnings were appended at the end, so the list is re-sorted by
            // line and column. The stable sort keeps the checker's order for ties.
            std::stable_sort(elenco.begin(), elenco.end(), [](const auto& x, const auto& y) {
                return x.riga < y.riga || (x.riga == y.riga && x.da < y.da);
            });
        }
        pubblica(f, std::move(elenco));
    }
}

server_lsp::diagnostica server_lsp::da_segnalazione(const segnalazione& s,
                                                    const std::filesystem::path& file) {
    diagnostica d;
    d.voce = s;
    // Problems get the checker's heading with its code (0 when there is none). Other entries are
    // prefixed as warnings.
    if (s.problema) {
        d.messaggio = testa_problema(s.codice.value_or(0), s.posizione) + ": " + s.messaggio;
    } else {
        d.messaggio = "avviso: " + s.messaggio;
    }
    if (!s.origine) {
        return d;
    }
    d.riga = s.origine->luogo.riga;
    const testo_sorgente* t = testo_di(file);
    const std::string_view riga = t != nullptr ? t->riga(d.riga) : std::string_view();
    // The field: from its first byte to the comma or the line end, blanks after it left out.
    d.da = static_cast<std::size_t>(std::max(s.origine->luogo.colonna - 1, 0));
    d.da = std::min(d.da, riga.size());
    std::size_t a = d.da;
    while (a < riga.size() && riga[a] != ',') {
        ++a;
    }
    while (a > d.da && (riga[a - 1] == ' ' || riga[a - 1] == '\t')) {
        --a;
    }
    d.a = a;
    // The checker's suggested replacement is the fix: a misspelt keyword, a station's
    // position or length on its step.
    if (!s.sostituzione.empty() && a > d.da) {
        d.sostituzione = s.sostituzione;
    }
    return d;
}

json server_lsp::intervallo(const std::filesystem::path& file, int riga, std::size_t da,
                            std::size_t a) {
    const testo_sorgente* t = testo_di(file);
    // Lines are 1-based here and 0-based in the protocol. Anything below 1 is placed on the first
    // line.
    const int r = std::max(riga, 1);
    const auto posizione = [&](std::size_t colonna) {
        // Byte columns are turned into the editor's unit through the known text. Without a text
        // the byte column is sent as it is.
        return json{{"line", r - 1},
                    {"character", t != nullptr ? t->carattere(r, colonna) : colonna}};
    };
    return {{"start", posizione(da)}, {"end", posizione(a)}};
}

std::string server_lsp::uri_di(const std::filesystem::path& file) const {
    // An open file is named by the editor's own URI, so published diagnostics match the document
    // it holds.
    if (const auto it = aperti_.find(file); it != aperti_.end()) {
        return it->second.uri;
    }
    return uri_da_percorso(file);
}

void server_lsp::pubblica(const std::filesystem::path& file, std::vector<diagnostica> elenco) {
    json diagnostiche = json::array();
    for (diagnostica& d : elenco) {
        // Severity 1 is error and 2 is warning. The numeric checker code is used when there is
        // one, otherwise the entry's name.
        json lsp = {{"range", intervallo(file, d.riga, d.da, d.a)},
                    {"severity", d.voce.problema ? 1 : 2},
                    {"source", "compattatore"},
                    {"message", d.messaggio}};
        if (d.voce.codice) {
            lsp["code"] = *d.voce.codice;
        } else {
            lsp["code"] = d.voce.nome;
        }
        if (d.voce.nota) {
            const origine_problema& n = *d.voce.nota;
            const std::string_view riga = testo_di(n.file) != nullptr
                                              ? testo_di(n.file)->riga(n.luogo.riga)
                                              : std::string_view();
            // The related note spans from its column to the end of its line, with the column
            // clamped to 0 and to the line length.
            const std::size_t da =
                std::min(static_cast<std::size_t>(std::max(n.luogo.colonna - 1, 0)), riga.size());
            lsp["relatedInformation"] = json::array(
                {{{"location",
                   {{"uri", uri_di(n.file)},
                    {"range", intervallo(n.file, n.luogo.riga, da, riga.size())}}},
                  {"message", "nota: la lettura del file del treno si è fermata a questa riga"}}});
        }
        diagnostiche.push_back(lsp);
        // The protocol form is kept with the entry, so code actions can quote the same diagnostic
        // and range.
        d.lsp = std::move(lsp);
    }
    const bool prima = pubblicate_.count(file) > 0;
    // Open files always get a notification, even an empty one, so the editor's list is refreshed.
    if (elenco.empty() && !prima && aperti_.count(file) == 0) {
        return;  // nothing was shown for it: nothing to clear
    }
    json parametri = {{"uri", uri_di(file)}, {"diagnostics", std::move(diagnostiche)}};
    notifica("textDocument/publishDiagnostics", std::move(parametri));
    // pubblicate_ mirrors what the editor shows. hover and azioni read it.
    if (elenco.empty()) {
        pubblicate_.erase(file);
    } else {
        pubblicate_[file] = std::move(elenco);
    }
}

// Features --------------------------------------------------------------------------------

namespace {

// A cell's fields as mostra names them, those at zero left out and those with a unit also
// in it, then its object.
std::string campi_cella(const cella& c) {
    std::string campi;
    // Zero fields are left out. If every field is zero the result is "(vuota)".
    per_ogni_campo(c, [&campi](std::string_view nome, auto valore, const misura& come) {
        if (valore != 0) {
            campi +=
                (campi.empty() ? "" : " ") + std::string(nome) + "=" + valore_e_unita(valore, come);
        }
    });
    if (campi.empty()) {
        return "(vuota)";
    }
    const std::string oggetto(nome_tipo_cella(c.tipo));
    return oggetto.empty() ? campi : campi + " (" + oggetto + ")";
}

// A general record's fields as mostra lists them, inside a markdown code span (which a
// backtick in a name would end).
std::string campi_voce_in_codice(const voce& v) {
    std::string campi = campi_voce(v);
    // A backtick inside a value would end the code span it is shown in, so it becomes '?'.
    std::replace(campi.begin(), campi.end(), '`', '?');
    return campi.empty() ? "(vuota)" : campi;
}

// The value field of a row at `colonna` of its kind `tipo`: a keyword that passed several
// kinds' tests read their columns one kind after the other.
const riga_nel_file::campo* campo_di(const riga_nel_file& letta, tipo_riga tipo,
                                     std::size_t colonna) {
    // The row's fields hold each kind's columns one after the other, so the offset is the column
    // count of the kinds before tipo. Example: kinds of 3 and 17 columns, tipo the second, column
    // 16 gives index 19. If the index goes past the fields, the result is null.
    std::size_t primo = 0;
    for (const riga_formato* r : righe_dei_tipi(letta.tipi)) {
        if (r->tipo == tipo) {
            break;
        }
        primo += r->colonne.size();
    }
    return primo + colonna < letta.campi.size() ? &letta.campi[primo + colonna] : nullptr;
}

// A row as the reading took it: each kind's meaning and its columns with their values.
std::string descrivi_riga(const riga_nel_file& letta) {
    std::string markdown;
    // The field index runs across all kinds, matching the layout campo_di assumes.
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
        // A curve: the stretch of the plan it draws.
        if (r->tipo == tipo_riga::curva && letta.campi.size() >= 2) {
            try {
                // Bounded, so that the sum cannot overflow whatever the row says.
                const long long inizio = std::stoll(letta.campi[0].byte);
                const long long lunghezza = std::stoll(letta.campi[1].byte);
                // Both values under 10^12 keep the sum far below the long long limit.
                if (std::llabs(inizio) < 1000000000000LL &&
                    std::llabs(lunghezza) < 1000000000000LL) {
                    markdown += "\nTratto del piano: da " + std::to_string(inizio) + " m a " +
                                std::to_string(inizio + lunghezza) + " m\n";
                }
            } catch (const std::exception&) {
            }
        }
    }
    return markdown;
}

}  // namespace

const riga_nel_file* server_lsp::riga_letta_a(const std::filesystem::path& file, int riga,
                                              std::size_t colonna) const {
    const auto it = scritture_.find(file);
    if (it == scritture_.end()) {
        return nullptr;
    }
    const riga_nel_file* trovata = nullptr;
    for (const auto& r : it->second.righe) {
        if (r.riga <= riga && riga <= r.ultima_riga() &&
            (trovata == nullptr || r.riga < riga || r.colonna <= colonna)) {
            trovata = &r;
        }
    }
    return trovata;
}

// Only the latest check's writes for this file are used. A file never checked has none and gives
// "".
std::string server_lsp::scritto_dalla_riga(const std::filesystem::path& file, int riga) const {
    const auto it = scritture_.find(file);
    if (it == scritture_.end()) {
        return {};
    }
    // The cells and records as the model holds them at the end of the run, a long list cut.
    constexpr std::size_t massimo = 10;
    std::string voci;
    for (const auto& v : it->second.voci) {
        if (v.riga == riga) {
            voci += "- voce " + std::to_string(v.indice) + ": `" + campi_voce_in_codice(v.valore) +
                    "`\n";
        }
    }
    std::string celle;
    std::size_t quante = 0;
    for (const auto& c : it->second.celle) {
        if (c.riga != riga) {
            continue;
        }
        // All cells are counted, but only the first ten are listed. The count and the "altre" line
        // report the rest.
        if (++quante <= massimo) {
            // Each cell covers 50 m, so cell 3 is "150 – 200 m". int64_t keeps the product from
            // overflowing.
            celle += "- cella " + std::to_string(c.indice) + " (" +
                     std::to_string(int64_t{c.indice} * 50) + " – " +
                     std::to_string(int64_t{c.indice} * 50 + 50) + " m): `" +
                     campi_cella(c.valore) + "`\n";
        }
    }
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

json server_lsp::hover(const json& parametri) {
    std::filesystem::path file;
    // The file need not be open: a text known from disk is enough.
    documento_di(parametri, file);
    const testo_sorgente* t = testo_di(file);
    if (t == nullptr) {
        return nullptr;
    }
    const json& posizione = campo(parametri, "position");
    const int riga = static_cast<int>(numero_campo(posizione, "line")) + 1;
    const std::string_view testo = t->riga(riga);
    std::string markdown;
    // What the checker said about this row: first whether the compactor ever reads it.
    const auto it = pubblicate_.find(file);
    if (it != pubblicate_.end()) {
        for (const diagnostica& d : it->second) {
            // Each "righe_non_lette" entry above the cursor line adds the notice, naming the line
            // where reading stopped.
            if (d.voce.nome == "righe_non_lette" && d.riga < riga) {
                markdown +=
                    "**Il compattatore non arriva a questa riga**: smette di leggere alla riga " +
                    std::to_string(d.riga) +
                    ". Qui sotto, quello che ne fa la lettura che prosegue.\n\n";
            }
        }
        for (const diagnostica& d : it->second) {
            if (d.riga == riga && d.voce.problema) {
                markdown += "**Riga rifiutata**: " + d.messaggio + "\n\n";
            }
        }
    }
    // The editor's character is turned back into a byte column of the line before the row is
    // looked up.
    const riga_nel_file* letta =
        riga_letta_a(file, riga, t->colonna(riga, numero_campo(posizione, "character")));
    if (letta == nullptr) {
        if (markdown.empty()) {
            return nullptr;
        }
    } else {
        markdown += descrivi_riga(*letta);
    }
    // For a row found on a continuation line, the writes are taken from its keyword line.
    markdown += scritto_dalla_riga(file, letta != nullptr ? letta->riga : riga);
    return {{"contents", {{"kind", "markdown"}, {"value", markdown}}},
            {"range", intervallo(file, riga, 0, testo.size())}};
}

// Offers the row keywords of the file's kind, filtered to the section above the cursor, then every
// section header. On the first line riga - 1 is 0, no section is found and all rows are offered.
json server_lsp::completamento(const json& parametri) {
    std::filesystem::path file;
    documento_di(parametri, file);
    const testo_sorgente* t = testo_di(file);
    const bool linea = e_sorgente_linea(file);
    const json& posizione = campo(parametri, "position");
    const int riga = static_cast<int>(numero_campo(posizione, "line")) + 1;
    // riga - 1 starts the upward walk on the line above the cursor, so a header being typed on the
    // cursor line is not taken as the current section.
    const std::string sezione = t != nullptr ? sezione_della_riga(*t, riga - 1) : std::string();
    json voci = json::array();
    const file_sorgente quale = linea ? file_sorgente::linea : file_sorgente::treno;
    for (const riga_formato* riga : righe_come_scritte(quale)) {
        const riga_formato& r = *riga;
        if (!sezione.empty() && r.sezione != sezione) {
            continue;
        }
        std::string colonne;
        for (const colonna_riga& c : r.colonne) {
            colonne += ", " + std::string(c.nome);
        }
        for (const std::string_view forma : r.forme) {
            if (forma.empty()) {
                continue;
            }
            // kind 14 is a keyword item and 9 below is a module.
            json voce = {{"label", std::string(forma)},
                         {"kind", 14},
                         {"detail", std::string(forma) + colonne},
                         {"documentation", std::string(r.significato)}};
            // Snippet format 2 adds numbered placeholders: a form "X" with columns a and b gives
            // "X,  ${1:a}, ${2:b}". Plain format 1 inserts only the form and its separator.
            if (snippet_) {
                std::string testo = std::string(forma);
                int n = 1;
                for (const colonna_riga& c : r.colonne) {
                    testo += (n == 1 ? ",  ${" : ", ${") + std::to_string(n) + ":" +
                             std::string(c.nome) + "}";
                    ++n;
                }
                voce["insertText"] = testo;
                voce["insertTextFormat"] = 2;
            } else {
                voce["insertText"] = std::string(forma) + ",  ";
                voce["insertTextFormat"] = 1;
            }
            voci.push_back(voce);
        }
    }
    for (const std::string_view s : sezioni_del_file(quale)) {
        voci.push_back({{"label", std::string(s)}, {"kind", 9}, {"detail", "sezione"}});
    }
    return {{"isIncomplete", false}, {"items", voci}};
}

// Builds a tree: each "[...]" header is a namespace symbol (kind 3), with the station rows of the
// last check beneath it as key symbols (kind 20).
json server_lsp::simboli(const json& parametri) {
    std::filesystem::path file;
    documento_di(parametri, file);
    const testo_sorgente* t = testo_di(file);
    json elenco = json::array();
    if (t == nullptr) {
        return elenco;
    }
    // The station rows by their keyword's line, as the last check read them.
    std::map<int, std::vector<const riga_nel_file*>> stazioni;
    if (const auto it = scritture_.find(file); it != scritture_.end()) {
        for (const riga_nel_file& r : it->second.righe) {
            if ((r.tipi & bit_del_tipo(tipo_riga::stazione)) != 0) {
                stazioni[r.riga].push_back(&r);
            }
        }
    }
    json* sezione = nullptr;
    int inizio_sezione = 0;
    const auto chiudi_sezione = [&](int ultima) {
        if (sezione != nullptr) {
            (*sezione)["range"] = intervallo(file, inizio_sezione, 0, t->riga(ultima).size());
            (*sezione)["range"]["end"]["line"] = ultima - 1;
        }
    };
    for (int r = 1; r <= t->righe(); ++r) {
        std::string_view testo = t->riga(r);
        const std::size_t rientro = testo.find_first_not_of(" \t");
        if (rientro != std::string_view::npos && testo[rientro] == '[') {
            chiudi_sezione(r - 1);
            const std::size_t chiusa = testo.find(']', rientro);
            const std::size_t fine = chiusa == std::string_view::npos ? testo.size() : chiusa + 1;
            const json intorno = intervallo(file, r, rientro, fine);
            elenco.push_back({{"name", testo_utf8(testo.substr(rientro, fine - rientro))},
                              {"kind", 3},
                              {"range", intorno},
                              {"selectionRange", intorno},
                              {"children", json::array()}});
            // Re-taken after every push into elenco, since a push may move its elements. Pushes
            // into the children do not move the section itself.
            sezione = &elenco.back();
            inizio_sezione = r;
            continue;
        }
        // Lines before the first header belong to no section and are not listed.
        if (sezione == nullptr) {
            continue;
        }
        for (const riga_nel_file* stazione : stazioni[r]) {
            // Fields 16 and 0 of the station kind give the name and the position. A missing or
            // empty name falls back to "stazione".
            const auto* campo_nome = campo_di(*stazione, tipo_riga::stazione, 16);
            const auto* posizione = campo_di(*stazione, tipo_riga::stazione, 0);
            std::string nome = campo_nome != nullptr ? testo_utf8(campo_nome->byte) : std::string();
            if (nome.empty()) {
                nome = "stazione";
            }
            const json intorno = intervallo(file, r, 0, testo.size());
            (*sezione)["children"].push_back(
                {{"name", nome},
                 {"detail", (posizione != nullptr ? posizione->byte : std::string("?")) + " m"},
                 {"kind", 20},
                 {"range", intorno},
                 {"selectionRange", intorno}});
        }
    }
    chiudi_sezione(t->righe());
    return elenco;
}

json server_lsp::azioni(const json& parametri) {
    std::filesystem::path file;
    documento_di(parametri, file);
    const json& intorno = campo(parametri, "range");
    // Lines are 1-based here, and both ends of the range are included.
    const int da = static_cast<int>(numero_campo(campo(intorno, "start"), "line")) + 1;
    const int a = static_cast<int>(numero_campo(campo(intorno, "end"), "line")) + 1;
    json elenco = json::array();
    const auto it = pubblicate_.find(file);
    // Only diagnostics shown by the last publication with a suggested replacement become actions.
    if (it == pubblicate_.end()) {
        return elenco;
    }
    for (const diagnostica& d : it->second) {
        if (d.sostituzione.empty() || d.riga < da || d.riga > a) {
            continue;
        }
        // The stored protocol range is reused, so the edit replaces exactly the highlighted field.
        json modifica = {{"range", d.lsp["range"]}, {"newText", d.sostituzione}};
        elenco.push_back({{"title", "sostituisci con \"" + d.sostituzione + "\""},
                          {"kind", "quickfix"},
                          {"diagnostics", json::array({d.lsp})},
                          {"isPreferred", true},
                          {"edit", {{"changes", {{uri_di(file), json::array({modifica})}}}}}});
    }
    return elenco;
}

json server_lsp::esegui_comando(const json& parametri) {
    if (testo_campo(parametri, "command") != nome_comando_compatta) {
        throw parametri_errati("comando sconosciuto");
    }
    // Any arguments beyond the first are ignored.
    const json argomenti = parametri.value("arguments", json::array());
    if (!argomenti.is_array() || argomenti.empty() || !argomenti[0].is_string()) {
        throw parametri_errati("il comando vuole l'indirizzo di un file sorgente");
    }
    std::string esito;
    const bool fatto = compatta(percorso_da_uri(argomenti[0].get<std::string>()), esito);
    // Type 3 is information for a full success, 2 is a warning otherwise.
    notifica("window/showMessage", {{"type", fatto ? 3 : 2}, {"message", esito}});
    return {{"compattato", fatto}, {"messaggio", esito}};
}

bool server_lsp::compatta(const std::filesystem::path& file, std::string& esito) {
    const std::optional<coppie> c = coppie_di(file);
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
    r.blocco = blocco_richiesto::gia_preso;
    bool tutto = true;
    std::string testo;
    for (const ::esito& e : ::esegui_scenario(r, c->treni)) {
        // The first of these that applies gives the train's line: the run's failure, a header
        // error with nothing written, a problem code, or plain success.
        const std::string stato =
            e.fallimento ? std::string(e.fallimento->what())
            : e.intestazione
                ? "Errore n. " + std::to_string(e.intestazione->numero) + ", nessun file scritto"
            : e.codice_errore != 0 ? "compattato con il problema " + std::to_string(e.codice_errore)
                                   : "compattato";
        // Success needs every train to end as stato_uscita::fatto.
        tutto = tutto && e.stato == stato_uscita::fatto;
        testo += c->scenario + " " + e.identita.numero_treno + ": " + stato + "\n";
    }
    // A scenario with no trains is reported as a failure, with its own message.
    esito = c->treni.empty() ? c->scenario + ": nessun treno da compattare" : testo;
    return tutto && !c->treni.empty();
}

int comando_lsp(std::size_t limite, std::istream& ingresso, std::ostream& uscita,
                std::ostream& errori) {
    // The framing counts bytes: no translation of line ends on Windows, and no stdio
    // buffering in between.
    flussi_binari();
    // Unsyncing from stdio lets the C++ streams buffer on their own.
    std::ios::sync_with_stdio(false);
    opzioni_lsp opzioni;
    opzioni.limite_per_file = limite;
    server_lsp server(uscita, errori, opzioni);
    return server.esegui(ingresso);
}
