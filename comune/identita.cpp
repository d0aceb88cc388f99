// File names of a scenario: plain concatenation of the identity and a fixed ending, and
// the same endings read back from a name.
#include "comune/identita.h"

// Returns a fixed identity; nothing is read from outside.
identita_scenario identita_predefinita() {
    return {"Orvesa_Cusvana", "5927"};
}

namespace nomi_file {
namespace {
// Uses only the scenario name, so the train number has no effect: the default identity gives
// "Orvesa_Cusvana_linea.txt" here.
std::filesystem::path della_linea(const std::filesystem::path& cartella,
                                  const identita_scenario& id, std::string_view finale) {
    return cartella / (id.nome_scenario + std::string(finale));
}

std::filesystem::path del_treno(const std::filesystem::path& cartella, const identita_scenario& id,
                                std::string_view finale) {
    // The default identity with "-.txt" gives "Orvesa_Cusvana_5927-.txt".
    return cartella / (id.nome_scenario + separatore_treno + id.numero_treno + std::string(finale));
}

// The endings in the order they are tried: "_linea.dat" before ".dat", which it ends with.
struct finale_di_tipo {
    std::string_view finale;
    tipo_file tipo;
};
// The first match wins, so "_linea.dat" must stay ahead of ".dat". The note, slowdown, sheet and
// page endings are absent, so those names count as altro.
constexpr finale_di_tipo finali[] = {
    {finale_sorgente_linea, tipo_file::sorgente_linea},
    {finale_sorgente_treno, tipo_file::sorgente_treno},
    {finale_linea_compatta, tipo_file::linea_compatta},
    {finale_celle_compatte, tipo_file::celle_compatte},
    {finale_voci_compatte, tipo_file::voci_compatte},
};

// Returns a pointer into the static array, or null when no listed ending matches.
const finale_di_tipo* finale_del_nome(std::string_view nome) {
    for (const finale_di_tipo& f : finali) {
        if (nome.ends_with(f.finale)) {
            return &f;
        }
    }
    return nullptr;
}
}  // namespace

std::filesystem::path sorgente_linea(const std::filesystem::path& cartella,
                                     const identita_scenario& id) {
    return della_linea(cartella, id, finale_sorgente_linea);
}
std::filesystem::path sorgente_treno(const std::filesystem::path& cartella,
                                     const identita_scenario& id) {
    return del_treno(cartella, id, finale_sorgente_treno);
}
std::filesystem::path note(const std::filesystem::path& cartella, const identita_scenario& id) {
    return del_treno(cartella, id, finale_note);
}
std::filesystem::path rallentamenti(const std::filesystem::path& cartella,
                                    const identita_scenario& id) {
    return del_treno(cartella, id, finale_rallentamenti);
}
std::filesystem::path scheda(const std::filesystem::path& cartella, const identita_scenario& id) {
    return del_treno(cartella, id, finale_scheda);
}
std::filesystem::path linea_compatta(const std::filesystem::path& cartella,
                                     const identita_scenario& id) {
    return della_linea(cartella, id, finale_linea_compatta);
}
std::filesystem::path voci_compatte(const std::filesystem::path& cartella,
                                    const identita_scenario& id) {
    return del_treno(cartella, id, finale_voci_compatte);
}
std::filesystem::path celle_compatte(const std::filesystem::path& cartella,
                                     const identita_scenario& id) {
    return del_treno(cartella, id, finale_celle_compatte);
}
std::filesystem::path pagina(const std::filesystem::path& cartella, const identita_scenario& id) {
    return del_treno(cartella, id, finale_pagina);
}

tipo_file tipo_di(std::string_view nome) {
    const finale_di_tipo* f = finale_del_nome(nome);
    return f != nullptr ? f->tipo : tipo_file::altro;
}

std::string radice(std::string_view nome) {
    const finale_di_tipo* f = finale_del_nome(nome);
    // "A_B_C-.txt" gives "A_B_C" and "A_linea.dat" gives "A". A name that is only an ending gives
    // an empty string.
    return std::string(f != nullptr ? nome.substr(0, nome.size() - f->finale.size()) : nome);
}

std::optional<identita_scenario> abbina(
    std::string_view radice_treno, const std::function<bool(const identita_scenario&)>& ammessa) {
    // The search starts at the last separator and moves left. The p == 0 test stops it before p -
    // 1 would wrap around. "A_B_C" is tried as ("A_B","C"), then ("A","B_C"). A root with no
    // separator returns nullopt without calling ammessa.
    for (std::size_t p = radice_treno.rfind(separatore_treno); p != std::string_view::npos;
         p = p == 0 ? std::string_view::npos : radice_treno.rfind(separatore_treno, p - 1)) {
        identita_scenario lettura{std::string(radice_treno.substr(0, p)),
                                  std::string(radice_treno.substr(p + 1))};
        if (ammessa(lettura)) {
            return lettura;
        }
    }
    return std::nullopt;
}
}  // namespace nomi_file
