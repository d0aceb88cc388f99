// The language server: the checker's list under the fields the author types, and what a
// row means under the cursor. One thread; the editor's messages are handled in order.
// This layer reads the messages, keeps the conversation's life (initialize, shutdown,
// exit) and hands each method to the workspace or to the features.
#pragma once

#include "compactor/controllo.h"
#include "tools/lsp/canale.h"
#include "tools/lsp/funzioni.h"
#include "tools/lsp/spazio_di_lavoro.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

struct opzioni_lsp {
    // Entries published for one file, as controlla's --limite: past them one line counts the
    // rest (0: no limit).
    std::size_t limite_per_file = limite_segnalazioni_predefinito;
    std::size_t limite_messaggio = std::size_t{64} << 20;
};

class server_lsp {
public:
    server_lsp(std::ostream& uscita, std::ostream& registro, opzioni_lsp opzioni = {});
    // Reads messages until `exit` or the end of input; returns the exit status: 0 after
    // shutdown, 1 otherwise.
    int esegui(std::istream& ingresso);
    // One message body; true when the server must end.
    bool gestisci_corpo(std::string_view corpo);
    // The checks put off while more edits were waiting.
    void verifica_in_sospeso() { spazio_.verifica_in_sospeso(); }
    int stato_finale() const { return spento_ ? 0 : 1; }

private:
    using json = nlohmann::json;

    bool gestisci(const json& messaggio);
    void gestisci_notifica(const std::string& metodo, const json& parametri);
    void gestisci_richiesta(const json& id, const std::string& metodo, const json& parametri);
    json richiesta(const std::string& metodo, const json& parametri);
    void notifica_ricevuta(const std::string& metodo, const json& parametri);

    json inizializza(const json& parametri);
    // After initialized: asks the editor to tell of the sources changed on disk.
    void osserva_sorgenti();

    canale_lsp canale_;
    opzioni_lsp opzioni_;
    spazio_di_lavoro spazio_;
    funzioni_lsp funzioni_;
    bool inizializzato_ = false;
    bool spento_ = false;
    bool osserva_file_ = false;
};

// The lsp command: the server reads `ingresso` and answers on `uscita`, its log on `errori`
// (the process's standard streams, switched to binary).
int comando_lsp(std::size_t limite, std::istream& ingresso, std::ostream& uscita,
                std::ostream& errori);
