// What the server offers on a document: hover, completion, document symbols, quick fixes,
// and the command that compacts a scenario (also run on save when asked).
#pragma once

#include "tools/lsp/canale.h"
#include "tools/lsp/spazio_di_lavoro.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The command the server runs: compacts the scenario of the source given.
inline constexpr std::string_view nome_comando_compatta = "compattatore.compatta";

class funzioni_lsp {
public:
    using json = nlohmann::json;

    funzioni_lsp(spazio_di_lavoro& spazio, canale_lsp& canale) : spazio_(spazio), canale_(canale) {}

    // What the editor and the author asked for at initialize.
    bool snippet = false;
    bool compatta_al_salvataggio = false;

    json hover(const json& parametri) const;
    json completamento(const json& parametri) const;
    json simboli(const json& parametri) const;
    json azioni(const json& parametri) const;
    json esegui_comando(const json& parametri);
    void salvato(const json& parametri);

private:
    // Hover's parts: the row read last that covers the line and starts before the byte
    // `colonna`; what the checker said about the line; what the row at `riga` wrote.
    const riga_nel_file* riga_letta_a(const std::filesystem::path& file, int riga,
                                      std::size_t colonna) const;
    std::string detto_della_riga(const std::filesystem::path& file, int riga) const;
    std::string scritto_dalla_riga(const std::filesystem::path& file, int riga) const;
    // Compacts the scenario of `file`, every train of it; `esito` says how it went.
    bool compatta(const std::filesystem::path& file, std::string& esito);

    spazio_di_lavoro& spazio_;
    canale_lsp& canale_;
};
