// The server's side of the conversation: the messages it sends and logs, and the request
// parameters it reads, with the wrong-shape error a request is answered with.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

// The JSON-RPC and protocol error codes the server answers with.
namespace codici_lsp {
constexpr int json_non_valido = -32700;
constexpr int richiesta_non_valida = -32600;
constexpr int metodo_sconosciuto = -32601;
constexpr int parametri_non_validi = -32602;
constexpr int errore_interno = -32603;
constexpr int non_inizializzato = -32002;
}  // namespace codici_lsp

class canale_lsp {
public:
    using json = nlohmann::json;

    canale_lsp(std::ostream& uscita, std::ostream& registro)
        : uscita_(uscita), registro_(registro) {}

    // One message to the editor; bytes that are no UTF-8 go as U+FFFD.
    void manda(const json& messaggio);
    void rispondi(const json& id, json risultato);
    void rispondi_errore(const json& id, int codice, std::string_view messaggio);
    void notifica(std::string_view metodo, json parametri);
    // A request of the server's own, numbered in turn.
    void richiedi(std::string_view metodo, json parametri);
    // A line of the server's log.
    void registra(std::string_view testo);

private:
    std::ostream& uscita_;
    std::ostream& registro_;
    long long prossimo_id_ = 1;
};

// A parameter that the request needs, or the wrong-shape error the caller answers with.
struct parametri_errati : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const nlohmann::json& campo(const nlohmann::json& oggetto, const char* nome);
const std::string& testo_campo(const nlohmann::json& oggetto, const char* nome);
// A count or a position: negative ones are wrong, those past 32 bits are cut to the most.
uint32_t numero_campo(const nlohmann::json& oggetto, const char* nome);
