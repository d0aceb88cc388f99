// Finding the scenarios of a folder by the names of their source files.
#include "tools/scenari.h"

#include "comune/errore_esecuzione.h"
#include "tools/errore_uso.h"
#include "tools/strumento.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The scenarios of one folder, given the names of its regular files.
void scenari_della_cartella(const fs::path& cartella, std::vector<std::string> nomi,
                            scenari_trovati& trovati) {
    // Sorting first puts the trains of each scenario, and the warnings for lone train files, in
    // name order.
    std::sort(nomi.begin(), nomi.end());
    std::map<std::string, std::vector<std::string>> linee;  // SCENARIO -> its trains
    std::vector<std::string> sorgenti_treno;
    for (const std::string& nome : nomi) {
        switch (nomi_file::tipo_di(nome)) {
            // operator[] makes an empty entry, so a line file with no train files still shows up
            // and gets the warning below.
            case nomi_file::tipo_file::sorgente_linea: linee[nomi_file::radice(nome)]; break;
            case nomi_file::tipo_file::sorgente_treno: sorgenti_treno.push_back(nome); break;
            default: break;
        }
    }
    for (const std::string& nome : sorgenti_treno) {
        // The predicate accepts a reading of the train file's root only when that reading's
        // scenario has a line file in this folder.
        const std::optional<identita_scenario> coppia =
            nomi_file::abbina(nomi_file::radice(nome), [&](const identita_scenario& lettura) {
                return linee.contains(lettura.nome_scenario);
            });
        if (!coppia) {
            // The line file it would go with: the name up to its last '_' as the scenario.
            const std::string radice = nomi_file::radice(nome);
            // For the root "a_b_7" the scenario looked for is "a_b"; a root with no '_' is taken
            // whole, since rfind gives npos.
            const std::string cercato =
                nomi_file::sorgente_linea({}, {radice.substr(0, radice.rfind('_')), ""}).string();
            trovati.avvisi.push_back((cartella / nome).string() +
                                     ": avviso: file del treno senza il file della linea " +
                                     cercato + " accanto");
            continue;
        }
        linee[coppia->nome_scenario].push_back(coppia->numero_treno);
    }
    for (auto& [scenario, treni] : linee) {
        const fs::path file = nomi_file::sorgente_linea(cartella, {scenario, ""});
        // A line file with no trains is only warned about and never becomes a scenario.
        if (treni.empty()) {
            trovati.avvisi.push_back(file.string() +
                                     ": avviso: file della linea senza treni accanto");
            continue;
        }
        try {
            // A name controlla_nome rejects is skipped with a note giving the file name
            // nome_accettato would read it under.
            controlla_nome("SCENARIO", scenario);
        } catch (const errore_uso& e) {
            trovati.saltati.push_back(
                file.string() + ": saltato: " + e.what() + "; si legge con il nome " +
                nomi_file::sorgente_linea({}, {nome_accettato(scenario), ""}).string());
            continue;
        }
        scenario_trovato s{cartella, scenario, {}};
        // Each rejected train is skipped on its own; the scenario keeps its other trains.
        for (const std::string& treno : treni) {
            try {
                controlla_nome("TRENO", treno);
                s.treni.push_back(treno);
            } catch (const errore_uso& e) {
                trovati.saltati.push_back(
                    nomi_file::sorgente_treno(cartella, {scenario, treno}).string() +
                    ": saltato: " + e.what() + "; si legge con il nome " +
                    nomi_file::sorgente_treno({}, {scenario, nome_accettato(treno)}).string());
            }
        }
        // A scenario whose trains were all rejected is dropped; its trains are already listed in
        // saltati.
        if (!s.treni.empty()) {
            trovati.scenari.push_back(std::move(s));
        }
    }
}

// An error while reading the folder ends the loop and returns the names found so far, without
// throwing; an entry whose type cannot be read counts as not regular.
std::vector<std::string> file_regolari(const fs::path& cartella) {
    std::vector<std::string> nomi;
    std::error_code codice;
    for (fs::directory_iterator i(cartella, codice), fine; !codice && i != fine;
         i.increment(codice)) {
        std::error_code c;
        if (i->is_regular_file(c)) {
            nomi.push_back(i->path().filename().string());
        }
    }
    return nomi;
}

}  // namespace

scenari_trovati trova_scenari(const fs::path& cartella, bool ricorsiva) {
    std::error_code codice;
    // The error_code form turns a missing or unreadable path into errore_esecuzione instead of a
    // filesystem_error.
    if (!fs::is_directory(cartella, codice)) {
        throw errore_esecuzione(cartella, "cartella non trovata");
    }
    std::vector<fs::path> cartelle{cartella};
    if (ricorsiva) {
        // Subfolders that cannot be opened are passed over; any other read error throws below.
        const auto opzioni = fs::directory_options::skip_permission_denied;
        for (fs::recursive_directory_iterator i(cartella, opzioni, codice), fine;
             !codice && i != fine; i.increment(codice)) {
            std::error_code c;
            if (i->is_directory(c) && !i->is_symlink(c)) {
                cartelle.push_back(i->path());
            }
        }
        if (codice) {
            throw errore_esecuzione(cartella,
                                    "lettura della cartella non riuscita: " + codice.message());
        }
        // The given folder stays first and the rest follow in path order, so the output does not
        // depend on the directory iterator's order.
        std::sort(cartelle.begin() + 1, cartelle.end());
    }
    scenari_trovati trovati;
    // Every folder adds to the same trovati, so scenarios, warnings and skips come out in folder
    // order.
    for (const fs::path& c : cartelle) {
        scenari_della_cartella(c, file_regolari(c), trovati);
    }
    return trovati;
}
