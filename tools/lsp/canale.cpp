// Sending to the editor and reading request parameters.
#include "tools/lsp/canale.h"

#include "tools/lsp/messaggi.h"

#include <algorithm>
#include <ostream>

using json = nlohmann::json;

void canale_lsp::registra(std::string_view testo) {
    registro_ << "compattatore lsp: " << testo << std::endl;
}

void canale_lsp::manda(const json& messaggio) {
    scrivi_messaggio(uscita_, messaggio.dump(-1, ' ', false, json::error_handler_t::replace));
}

void canale_lsp::rispondi(const json& id, json risultato) {
    manda({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(risultato)}});
}

void canale_lsp::rispondi_errore(const json& id, int codice, std::string_view messaggio) {
    manda({{"jsonrpc", "2.0"},
           {"id", id},
           {"error", {{"code", codice}, {"message", std::string(messaggio)}}}});
}

void canale_lsp::notifica(std::string_view metodo, json parametri) {
    manda({{"jsonrpc", "2.0"}, {"method", std::string(metodo)}, {"params", std::move(parametri)}});
}

void canale_lsp::richiedi(std::string_view metodo, json parametri) {
    // Post-increment, so the server's own requests carry the ids 1, 2, 3 and so on, one per call
    // over the channel's lifetime.
    manda({{"jsonrpc", "2.0"},
           {"id", prossimo_id_++},
           {"method", std::string(metodo)},
           {"params", std::move(parametri)}});
}

const json& campo(const json& oggetto, const char* nome) {
    // Checking for an object first means a missing, null or array parent gives the same
    // wrong-shape error instead of an exception from at().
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
    // The reference points inside `oggetto`, so it stays valid only while that JSON value lives
    // unchanged.
    return v.get_ref<const std::string&>();
}

uint32_t numero_campo(const json& oggetto, const char* nome) {
    const json& v = campo(oggetto, nome);
    // Floats fail here even when whole (3.0 is not an integer to nlohmann), and so do negative
    // integers.
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0)) {
        throw parametri_errati(std::string("\"") + nome + "\" non è un numero");
    }
    // Clamps rather than wraps: 5000000000 becomes 4294967295.
    return static_cast<uint32_t>(
        std::min<unsigned long long>(v.get<unsigned long long>(), 0xFFFFFFFFu));
}
