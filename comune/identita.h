// The scenario identity and every file name formed from it. All files of a run lie in
// one directory (the application directory of the one-shot program).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct identita_scenario {
    std::string nome_scenario;  // "Orvesa_Cusvana"
    std::string numero_treno;   // "5927", held as text
};

// The identity that the one-shot program carries.
identita_scenario identita_predefinita();

namespace nomi_file {
// The endings of the files' names. The line's own files are SCENARIO and their ending; a
// train's are SCENARIO, the separator, TRENO and their ending.
inline constexpr std::string_view finale_sorgente_linea = "_linea.txt";
inline constexpr std::string_view finale_sorgente_treno = "-.txt";
inline constexpr std::string_view finale_note = "_note.txt";
inline constexpr std::string_view finale_rallentamenti = "_rallentamenti.txt";
inline constexpr std::string_view finale_scheda = "_scheda_treno.txt";
inline constexpr std::string_view finale_linea_compatta = "_linea.dat";
inline constexpr std::string_view finale_voci_compatte = ".sim";
inline constexpr std::string_view finale_celle_compatte = ".dat";
inline constexpr std::string_view finale_pagina = ".html";
inline constexpr char separatore_treno = '_';

std::filesystem::path sorgente_linea(const std::filesystem::path& cartella,
                                     const identita_scenario& id);
std::filesystem::path sorgente_treno(const std::filesystem::path& cartella,
                                     const identita_scenario& id);
std::filesystem::path note(const std::filesystem::path& cartella, const identita_scenario& id);
std::filesystem::path rallentamenti(const std::filesystem::path& cartella,
                                    const identita_scenario& id);
std::filesystem::path scheda(const std::filesystem::path& cartella, const identita_scenario& id);
std::filesystem::path linea_compatta(const std::filesystem::path& cartella,
                                     const identita_scenario& id);
std::filesystem::path voci_compatte(const std::filesystem::path& cartella,
                                    const identita_scenario& id);
std::filesystem::path celle_compatte(const std::filesystem::path& cartella,
                                     const identita_scenario& id);
// The page that `vedi` writes for a train.
std::filesystem::path pagina(const std::filesystem::path& cartella, const identita_scenario& id);

// The files that are recognised by their name: the two sources and the three compact files.
enum class tipo_file {
    altro,
    sorgente_linea,  // SCENARIO_linea.txt
    sorgente_treno,  // SCENARIO_TRENO-.txt
    linea_compatta,  // SCENARIO_linea.dat
    voci_compatte,   // SCENARIO_TRENO.sim
    celle_compatte,  // SCENARIO_TRENO.dat
};

// What a file is, told by the ending of its name (a name, not a path) alone.
tipo_file tipo_di(std::string_view nome);

// The name less the ending that tipo_di reads in it: SCENARIO for the line's files,
// SCENARIO_TRENO for a train's; the whole name for any other file. It may be empty or
// break the rules of names: judging it is for the caller.
std::string radice(std::string_view nome);

// The pairing of a train source with a line source beside it. A train source's radice
// SCENARIO_TRENO is read at each separator, the longest SCENARIO first (either part may
// be empty); the pair is the first reading that `ammessa` accepts, typically the one
// whose SCENARIO_linea.txt is there. So where A_linea.txt and A_B_linea.txt both lie
// beside A_B_C-.txt, the train is C of scenario A_B.
std::optional<identita_scenario> abbina(
    std::string_view radice_treno, const std::function<bool(const identita_scenario&)>& ammessa);
}  // namespace nomi_file
