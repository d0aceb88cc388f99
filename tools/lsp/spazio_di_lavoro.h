// The server's workspace: the documents the editor has open, each source paired with the
// other files of its scenario, the texts the checker reads, and the checker's list
// published as diagnostics after each check.
#pragma once

#include "compactor/controllo.h"
#include "comune/identita.h"
#include "tools/lsp/canale.h"
#include "tools/lsp/codifica.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A file's name as UTF-8 bytes.
std::string nome_di(const std::filesystem::path& file);
// A source's name as the server takes it: something before the ending, which is
// SCENARIO for the line and SCENARIO_TRENO for a train.
bool nome_sorgente(const std::string& nome, nomi_file::tipo_file tipo);

// A row of a source file as the last check's reading took it: its kinds and its value
// fields, so that the server never splits a row again.
struct riga_nel_file {
    int riga;             // the keyword's line, from 1
    std::size_t colonna;  // the keyword's byte in its line, from 0
    uint32_t tipi;        // the kinds the keyword passed, as bit_del_tipo's bits
    struct campo {
        int riga;          // the line the field begins on
        std::string byte;  // as they stand in the file, trailing blanks cut
    };
    std::vector<campo> campi;
    int ultima_riga() const { return campi.empty() ? riga : campi.back().riga; }
};

// What the rows of a file read in the last check (the reading that goes on after
// problems) and what they wrote: each cell with its value at the end of the run, and each
// record.
struct scritture_file {
    struct cella_scritta {
        int riga;
        uint32_t indice;
        cella valore;
    };
    struct voce_scritta {
        int riga;
        uint32_t indice;
        voce valore;
    };
    std::vector<cella_scritta> celle;  // by row
    std::vector<voce_scritta> voci;
    std::vector<riga_nel_file> righe;  // as the reading took them
};

// An entry of the list as published for one file, with its range in bytes.
struct diagnostica {
    segnalazione voce;
    int riga = 0;  // from 1; 0 for a whole file
    std::size_t da = 0, a = 0;
    std::string messaggio;
    std::string sostituzione;  // a quick fix's new text for the range, when there is one
    nlohmann::json lsp;
};

// The scenario a source belongs to: its folder, name, and trains.
struct coppie {
    std::filesystem::path cartella;
    std::string scenario;
    std::vector<std::string> treni;
};

class spazio_di_lavoro {
public:
    using json = nlohmann::json;

    // `limite_per_file`: entries published for one file, as controlla's --limite.
    spazio_di_lavoro(canale_lsp& canale, std::size_t limite_per_file)
        : canale_(canale), limite_per_file_(limite_per_file) {}

    // How the editor counts columns, as agreed at initialize.
    void usa_unita(unita_colonne unita) { unita_ = unita; }

    // The editor's notifications about documents and files on disk.
    void apri(const json& parametri);
    void cambia(const json& parametri);
    void chiudi(const json& parametri);
    void file_osservati(const json& parametri);

    // The file a request is about, from its textDocument.
    std::filesystem::path file_della_richiesta(const json& parametri) const;
    // The scenario of a source; nullopt for a file that is neither a line nor a train
    // source.
    std::optional<coppie> coppie_di(const std::filesystem::path& file) const;

    // Checks the scenarios of the files changed since the last check, each once.
    void verifica_in_sospeso();
    bool ha_in_sospeso() const { return !in_sospeso_.empty(); }

    // The text of a source as the checker reads it: the editor's, or the disk's.
    const testo_sorgente* testo_di(const std::filesystem::path& file) const;
    // A range of a line, its bytes as the editor counts them.
    json intervallo(const std::filesystem::path& file, int riga, std::size_t da,
                    std::size_t a) const;
    // The URI the editor knows a file by.
    std::string uri_di(const std::filesystem::path& file) const;
    // What was last published for a file; nullptr for nothing.
    const std::vector<diagnostica>* pubblicate(const std::filesystem::path& file) const;
    // What the file's rows read and wrote in the last check; nullptr for no check.
    const scritture_file* scritture(const std::filesystem::path& file) const;

private:
    struct documento {
        std::string uri;
        testo_sorgente testo;
    };
    class raccolta;

    bool esiste(const std::filesystem::path& file) const;
    std::optional<std::string> scenario_del_treno(const std::filesystem::path& cartella,
                                                  const std::string& nome) const;
    void segna(const std::filesystem::path& file) { in_sospeso_.insert(file); }

    void verifica(const coppie& c);
    // The bytes the checker reads for a source, or nothing for a missing one; the disk's
    // text is kept for a file the editor has not open.
    std::optional<std::string> carica(const std::filesystem::path& file);
    // The checker's run for one train (none: the line file alone), its entries into
    // `elenco`; what the rows read and wrote is kept for the line file from its first run.
    void controlla_treno(const coppie& c, const std::string& treno,
                         const std::map<std::filesystem::path, std::string>& sorgenti,
                         raccolta& elenco, bool& linea_letta);
    void conserva_letture(const elenco_controllo& elenco, scritture_file* della_linea,
                          scritture_file* del_treno);
    void aggiungi_caratteri_persi(const documento& doc, std::vector<diagnostica>& elenco) const;
    diagnostica da_segnalazione(const segnalazione& s, const std::filesystem::path& file) const;
    void pubblica(const std::filesystem::path& file, std::vector<diagnostica> elenco);
    json lsp_di(const diagnostica& d, const std::filesystem::path& file) const;

    canale_lsp& canale_;
    std::size_t limite_per_file_;
    unita_colonne unita_ = unita_colonne::utf16;
    std::map<std::filesystem::path, documento> aperti_;
    // The disk's text of files read for the last check, by path.
    std::map<std::filesystem::path, testo_sorgente> dal_disco_;
    std::map<std::filesystem::path, std::vector<diagnostica>> pubblicate_;
    std::set<std::filesystem::path> in_sospeso_;
    std::map<std::filesystem::path, scritture_file> scritture_;
};
