// The language server's protocol: messages in, the conversation's life, and dispatch.
#include "tools/lsp/protocollo.h"

#include "comune/identita.h"
#include "comune/processo.h"
#include "tools/lsp/messaggi.h"

#include <istream>
#include <ostream>

#ifndef VERSIONE_PROGRAMMI
// Fallback used when the build does not define the version. It appears only in serverInfo.
#define VERSIONE_PROGRAMMI "0"
#endif

using json = nlohmann::json;

// Members are built in their declared order, so canale_ exists before spazio_ and funzioni_
// receive it. spazio_ takes the entry limit from the parameter, which has the same value as
// opzioni_.
server_lsp::server_lsp(std::ostream& uscita, std::ostream& registro, opzioni_lsp opzioni)
    : canale_(uscita, registro),
      opzioni_(opzioni),
      spazio_(canale_, opzioni.limite_per_file),
      funzioni_(spazio_, canale_) {}

// Pending checks run only when no further message is already buffered. A burst of edits is
// therefore checked once, after the last of them arrives.
int server_lsp::esegui(std::istream& ingresso) {
    lettore_messaggi lettore(ingresso, opzioni_.limite_messaggio);
    for (;;) {
        if (spazio_.ha_in_sospeso() && !lettore.altro_in_attesa()) {
            verifica_in_sospeso();
        }
        // Blocks until a whole message, an error or the end of input.
        messaggio_letto m = lettore.leggi();
        switch (m.cosa) {
            case messaggio_letto::tipo::corpo:
                // True only after an exit notification.
                if (gestisci_corpo(m.corpo)) {
                    return stato_finale();
                }
                break;
            case messaggio_letto::tipo::intestazione_errata:
            // The reader has already resynchronised on the next header, so the conversation goes
            // on after logging.
            case messaggio_letto::tipo::troppo_lungo: canale_.registra(m.errore); break;
            // Input ended inside a message: nothing more can be read.
            case messaggio_letto::tipo::troncato: canale_.registra(m.errore); return stato_finale();
            // The status is 0 only if shutdown came first.
            case messaggio_letto::tipo::fine: return stato_finale();
        }
    }
}

bool server_lsp::gestisci_corpo(std::string_view corpo) {
    // The nullptr callback and false flag make parse return a discarded value on bad JSON instead
    // of throwing.
    json messaggio = json::parse(corpo, nullptr, false);
    if (messaggio.is_discarded()) {
        // The id of an unparsable message cannot be known, so the error goes out with a null id.
        canale_.rispondi_errore(nullptr, codici_lsp::json_non_valido, "il messaggio non è JSON");
        return false;
    }
    return gestisci(messaggio);
}

// Checks run in order: object, jsonrpc version, method present, method and id types. Each failure
// that can be answered gets an error, and processing stops there.
bool server_lsp::gestisci(const json& m) {
    if (!m.is_object()) {
        canale_.rispondi_errore(nullptr, codici_lsp::richiesta_non_valida,
                                "il messaggio non è un oggetto");
        return false;
    }
    const auto id_it = m.find("id");
    const bool ha_id = id_it != m.end();
    const json id = ha_id ? *id_it : json();
    // Only strings and integers count as ids. A float, object or null id makes a request invalid.
    const bool id_valido = ha_id && (id.is_string() || id.is_number_integer());
    const auto metodo_it = m.find("method");
    const auto versione = m.find("jsonrpc");
    // The error echoes the id only when it was readable, otherwise null.
    if (versione == m.end() || *versione != "2.0") {
        canale_.rispondi_errore(id_valido ? id : json(), codici_lsp::richiesta_non_valida,
                                "manca \"jsonrpc\": \"2.0\"");
        return false;
    }
    if (metodo_it == m.end()) {
        // A response to a request of ours (a registration): nothing waits on it.
        if (!ha_id) {
            canale_.rispondi_errore(nullptr, codici_lsp::richiesta_non_valida, "manca \"method\"");
        }
        return false;
    }
    // A request whose id is present but of the wrong type is refused here rather than being taken
    // as a notification.
    if (!metodo_it->is_string() || (ha_id && !id_valido)) {
        canale_.rispondi_errore(id_valido ? id : json(), codici_lsp::richiesta_non_valida,
                                "\"method\" o \"id\" non validi");
        return false;
    }
    const std::string& metodo = metodo_it->get_ref<const std::string&>();
    // Missing params become an empty object, so handlers can look up fields without a null check.
    const json parametri = m.contains("params") ? m.at("params") : json::object();
    if (!ha_id) {
        // exit ends the loop whether or not the server was initialized or shut down. esegui then
        // picks the status.
        if (metodo == "exit") {
            return true;
        }
        gestisci_notifica(metodo, parametri);
    } else {
        gestisci_richiesta(id, metodo, parametri);
    }
    return false;
}

// Notifications get no reply, so before initialize or after shutdown they are dropped silently.
void server_lsp::gestisci_notifica(const std::string& metodo, const json& parametri) {
    if (!inizializzato_ || spento_) {
        return;
    }
    // Edits in a row are checked once, when no further one waits; anything else sees the
    // checks of the edits before it done.
    if (metodo != "textDocument/didChange") {
        verifica_in_sospeso();
    }
    try {
        notifica_ricevuta(metodo, parametri);
    } catch (const std::exception& e) {
        canale_.registra(metodo + ": " + e.what());
    }
}

void server_lsp::gestisci_richiesta(const json& id, const std::string& metodo,
                                    const json& parametri) {
    // After shutdown every request is refused, a second shutdown included.
    if (spento_) {
        canale_.rispondi_errore(id, codici_lsp::richiesta_non_valida,
                                "il server è già stato spento");
        return;
    }
    if (!inizializzato_ && metodo != "initialize") {
        canale_.rispondi_errore(id, codici_lsp::non_inizializzato,
                                "il server non è ancora inizializzato");
        return;
    }
    // initialize does not trigger the pending checks.
    if (metodo != "initialize") {
        verifica_in_sospeso();
    }
    try {
        json risultato = richiesta(metodo, parametri);
        // A discarded value is the sentinel richiesta returns for a method it does not know.
        if (risultato.is_discarded()) {
            canale_.rispondi_errore(id, codici_lsp::metodo_sconosciuto,
                                    "metodo sconosciuto: " + metodo);
        } else {
            canale_.rispondi(id, std::move(risultato));
        }
    } catch (const parametri_errati& e) {
        canale_.rispondi_errore(id, codici_lsp::parametri_non_validi, e.what());
    } catch (const json::exception& e) {
        canale_.rispondi_errore(id, codici_lsp::parametri_non_validi, e.what());
    } catch (const std::exception& e) {
        canale_.registra(metodo + ": " + e.what());
        canale_.rispondi_errore(id, codici_lsp::errore_interno, e.what());
    }
}

json server_lsp::richiesta(const std::string& metodo, const json& parametri) {
    if (metodo == "initialize") {
        if (inizializzato_) {
            // A second initialize becomes a bad-params error through gestisci_richiesta.
            throw parametri_errati("il server è già inizializzato");
        }
        return inizializza(parametri);
    }
    if (metodo == "shutdown") {
        // The null result is the answer shutdown expects. spento_ also turns the final status to
        // 0.
        spento_ = true;
        return nullptr;
    }
    if (metodo == "textDocument/hover") {
        return funzioni_.hover(parametri);
    }
    if (metodo == "textDocument/completion") {
        return funzioni_.completamento(parametri);
    }
    if (metodo == "textDocument/documentSymbol") {
        return funzioni_.simboli(parametri);
    }
    if (metodo == "textDocument/codeAction") {
        return funzioni_.azioni(parametri);
    }
    if (metodo == "workspace/executeCommand") {
        return funzioni_.esegui_comando(parametri);
    }
    return json(json::value_t::discarded);
}

void server_lsp::notifica_ricevuta(const std::string& metodo, const json& parametri) {
    if (metodo == "textDocument/didOpen") {
        spazio_.apri(parametri);
    } else if (metodo == "textDocument/didChange") {
        spazio_.cambia(parametri);
    } else if (metodo == "textDocument/didClose") {
        spazio_.chiudi(parametri);
    } else if (metodo == "textDocument/didSave") {
        funzioni_.salvato(parametri);
    } else if (metodo == "workspace/didChangeWatchedFiles") {
        spazio_.file_osservati(parametri);
    } else if (metodo == "initialized" && osserva_file_) {
        osserva_sorgenti();
    }
    // Any other notification ($/cancelRequest, $/setTrace, ...) is left alone.
}

// Asks the editor to watch both kinds of source ending in any folder. Its reply comes back without
// a method and is dropped by gestisci.
void server_lsp::osserva_sorgenti() {
    const json registrazione = {
        {"id", "compattatore-sorgenti"},
        {"method", "workspace/didChangeWatchedFiles"},
        {"registerOptions",
         {{"watchers",
           json::array(
               {{{"globPattern", "**/*" + std::string(nomi_file::finale_sorgente_linea)}},
                {{"globPattern", "**/*" + std::string(nomi_file::finale_sorgente_treno)}}})}}}};
    canale_.richiedi("client/registerCapability",
                     {{"registrations", json::array({registrazione})}});
}

json server_lsp::inizializza(const json& parametri) {
    // A non-object params makes the initialize request fail with bad params, so the server stays
    // uninitialized.
    if (!parametri.is_object()) {
        throw parametri_errati("\"params\" non è un oggetto");
    }
    const json capacita = parametri.value("capabilities", json::object());
    const json codifiche =
        capacita.is_object()
            ? capacita.value("/general/positionEncodings"_json_pointer, json::array())
            : json::array();
    // UTF-16 is the protocol's default. utf-8 is picked if the editor lists it anywhere, whatever
    // the order: ["utf-16", "utf-8"] gives utf8.
    unita_colonne unita = unita_colonne::utf16;
    if (codifiche.is_array()) {
        for (const json& c : codifiche) {
            if (c == "utf-8") {
                unita = unita_colonne::utf8;
            }
        }
    }
    // Must be set before any document is opened, because their texts are built in this unit.
    spazio_.usa_unita(unita);
    if (capacita.is_object()) {
        // The comparison with true makes a missing or non-boolean value count as false.
        funzioni_.snippet =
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
        funzioni_.compatta_al_salvataggio = opzioni->value("compattaAlSalvataggio", false) == true;
    }
    inizializzato_ = true;
    // change 1 is full sync, so each didChange carries the whole text. Save notifications come
    // without the text, and completion is triggered by '['.
    return {{"capabilities",
             {{"positionEncoding", unita == unita_colonne::utf8 ? "utf-8" : "utf-16"},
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

// limite sets only the per-file entry limit. The message limit keeps its default.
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
