// The engine's includes: no cycle among the project's headers, and each layer includes only
// what lies below it (compactor/ reaches comune/, comune/ nothing; neither a window or
// operating-system header).
#include "aiuti.h"
#include "comune/cartella_temporanea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers that are read, and what each may include from the project.
const std::map<std::string, std::set<std::string>> ammessi = {
    {"compactor", {"compactor", "comune"}},
    {"comune", {"comune"}},
};

// Headers of a window toolkit or of an operating system, lower-cased; those ending in '/'
// stand for a folder of them. The engine is portable C++ behind comune's seams.
constexpr std::string_view vietate_al_motore[] = {
    "fl/",        "x11/",       "gtk/",     "windows.h", "winbase.h", "winuser.h",
    "commctrl.h", "shellapi.h", "aclapi.h", "io.h",      "unistd.h",  "fcntl.h",
    "poll.h",     "pwd.h",      "dirent.h", "pthread.h", "sys/",
};

struct inclusione {
    std::string nome;  // as written between the quotes or the angle brackets
    bool virgolette;
};

std::vector<inclusione> inclusioni_di(const fs::path& file) {
    static const std::regex direttiva(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<inclusione> trovate;
    std::ifstream ingresso(file, std::ios::binary);
    std::smatch m;
    for (std::string riga; std::getline(ingresso, riga);) {
        if (std::regex_search(riga, m, direttiva)) {
            trovate.push_back({m[2].str(), m[1].str() == "\""});
        }
    }
    return trovate;
}

std::string primo_componente(const std::string& percorso) {
    return percorso.substr(0, percorso.find('/'));
}

bool vietata_al_motore(std::string nome) {
    std::transform(nome.begin(), nome.end(), nome.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(
        std::begin(vietate_al_motore), std::end(vietate_al_motore),
        [&](std::string_view v) { return v.ends_with('/') ? nome.starts_with(v) : nome == v; });
}

// The cycles of the graph, each as "a -> b -> a", found by a depth-first walk in name
// order.
std::vector<std::string> cicli(const std::map<std::string, std::vector<std::string>>& grafo) {
    std::map<std::string, int> stato;  // absent: not seen; 1: on the path; 2: done
    std::vector<std::string> cammino;
    std::vector<std::string> trovati;
    const auto visita = [&](const auto& self, const std::string& file) -> void {
        stato[file] = 1;
        cammino.push_back(file);
        for (const std::string& incluso : grafo.at(file)) {
            if (stato[incluso] == 1) {
                std::string ciclo;
                for (auto p = std::find(cammino.begin(), cammino.end(), incluso);
                     p != cammino.end(); ++p) {
                    ciclo += *p + " -> ";
                }
                trovati.push_back("ciclo di inclusioni: " + ciclo + incluso);
            } else if (stato[incluso] == 0) {
                self(self, incluso);
            }
        }
        cammino.pop_back();
        stato[file] = 2;
    };
    for (const auto& [file, _] : grafo) {
        if (stato[file] == 0) {
            visita(visita, file);
        }
    }
    return trovati;
}

// What is wrong with the includes of the .h and .cpp files under compactor/ and comune/ of
// the tree at `radice`. A quoted include names a project file from the root, or else from
// the including file's folder; the files reached that way are read too, so a cycle that
// passes through another layer is found as well.
std::vector<std::string> problemi_di_inclusione(const fs::path& radice) {
    std::set<std::string> cartelle_progetto;
    for (const fs::directory_entry& e : fs::directory_iterator(radice)) {
        if (e.is_directory()) {
            cartelle_progetto.insert(e.path().filename().generic_string());
        }
    }
    std::vector<std::string> da_leggere;
    for (const auto& [strato, _] : ammessi) {
        if (!fs::is_directory(radice / strato)) {
            continue;
        }
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(radice / strato)) {
            const fs::path estensione = e.path().extension();
            if (e.is_regular_file() && (estensione == ".h" || estensione == ".cpp")) {
                da_leggere.push_back(e.path().lexically_relative(radice).generic_string());
            }
        }
    }
    std::sort(da_leggere.begin(), da_leggere.end());
    std::map<std::string, std::vector<std::string>> grafo;
    std::vector<std::string> problemi;
    while (!da_leggere.empty()) {
        const std::string file = da_leggere.back();
        da_leggere.pop_back();
        if (grafo.contains(file)) {
            continue;
        }
        std::vector<std::string>& inclusi = grafo[file];
        const auto strato = ammessi.find(primo_componente(file));
        for (const inclusione& i : inclusioni_di(radice / file)) {
            std::string nome = i.nome;
            bool del_progetto = false;
            if (i.virgolette) {
                for (const fs::path& candidato :
                     {fs::path(i.nome), fs::path(file).parent_path() / i.nome}) {
                    const fs::path normale = candidato.lexically_normal();
                    if (fs::is_regular_file(radice / normale)) {
                        nome = normale.generic_string();
                        del_progetto = true;
                        break;
                    }
                }
                if (del_progetto) {
                    inclusi.push_back(nome);
                    da_leggere.push_back(nome);
                } else {
                    // Not in the tree: judged by the folder it names, from the root or,
                    // when it climbs out of it, from the including file's folder.
                    const fs::path dalla_radice = fs::path(i.nome).lexically_normal();
                    nome = (*dalla_radice.begin() == ".."
                                ? (fs::path(file).parent_path() / i.nome).lexically_normal()
                                : dalla_radice)
                               .generic_string();
                }
            }
            if (strato == ammessi.end()) {
                continue;  // a file of another layer, read only to follow the graph
            }
            const std::string cartella = primo_componente(nome);
            if (i.virgolette && cartelle_progetto.contains(cartella) &&
                !strato->second.contains(cartella)) {
                problemi.push_back(file + " include " + nome + ": " + strato->first +
                                   "/ non dipende da " + cartella + "/");
            }
            if (strato->first == "compactor" && vietata_al_motore(i.nome)) {
                problemi.push_back(file + " include " + i.nome +
                                   ": il motore non usa intestazioni di finestre o di sistema");
            }
        }
    }
    std::sort(problemi.begin(), problemi.end());
    for (std::string& c : cicli(grafo)) {
        problemi.push_back(std::move(c));
    }
    return problemi;
}

TEST(Inclusioni, IlMotoreNonHaCicliNeInclusioniFuoriLivello) {
    EXPECT_EQ(problemi_di_inclusione(PERCORSO_SORGENTI), std::vector<std::string>{});
}

// The check itself, on small trees.
TEST(Inclusioni, LaVerificaTrovaCicliEInclusioniFuoriLivello) {
    struct caso {
        const char* descrizione;
        std::map<std::string, std::string> file;
        std::vector<std::string> problemi;
    };
    const caso casi[] = {
        {"layers in order, and two units whose sources include each other's headers",
         {{"comune/c.h", "#pragma once\n#include <string>\n"},
          {"compactor/a.h", "#include \"comune/c.h\"\n"},
          {"compactor/a.cpp", "#include \"compactor/a.h\"\n#include \"compactor/b.h\"\n"},
          {"compactor/b.h", "#include \"comune/c.h\"\n"},
          {"compactor/b.cpp", "#include \"compactor/b.h\"\n#include \"compactor/a.h\"\n"}},
         {}},
        {"two headers that include each other",
         {{"compactor/a.h", "#include \"compactor/b.h\"\n"},
          {"compactor/b.h", "  #  include \"compactor/a.h\"\n"}},
         {"ciclo di inclusioni: compactor/a.h -> compactor/b.h -> compactor/a.h"}},
        {"a longer cycle, one of its includes written from the including folder",
         {{"compactor/z.cpp", "#include \"compactor/b.h\"\n"},
          {"compactor/b.h", "#include \"compactor/c.h\"\n"},
          {"compactor/c.h", "#include \"d.h\"\n"},
          {"compactor/d.h", "#include \"compactor/b.h\"\n"}},
         {"ciclo di inclusioni: compactor/b.h -> compactor/c.h -> compactor/d.h -> "
          "compactor/b.h"}},
        {"a cycle through another layer",
         {{"compactor/a.h", "#include \"tools/t.h\"\n"},
          {"tools/t.h", "#include \"compactor/a.h\"\n"}},
         {"compactor/a.h include tools/t.h: compactor/ non dipende da tools/",
          "ciclo di inclusioni: compactor/a.h -> tools/t.h -> compactor/a.h"}},
        {"the engine reaching up, and comune reaching the engine",
         {{"compactor/a.cpp",
           "#include \"run/form1.h\"\n#include \"writers/dati.h\"\n#include \"../tools/x.h\"\n"},
          {"comune/c.cpp", "#include \"compactor/a.h\"\n"},
          {"compactor/a.h", ""}},
         {"compactor/a.cpp include run/form1.h: compactor/ non dipende da run/",
          "compactor/a.cpp include tools/x.h: compactor/ non dipende da tools/",
          "compactor/a.cpp include writers/dati.h: compactor/ non dipende da writers/",
          "comune/c.cpp include compactor/a.h: comune/ non dipende da compactor/"}},
        {"window and system headers in the engine",
         {{"compactor/a.cpp", "#include <FL/Fl_Window.H>\n#include <Windows.h>\n"},
          {"compactor/b.cpp", "#include <sys/stat.h>\n#include <cstdio>\n#include <stdio.h>\n"},
          {"comune/c.cpp", "#include <windows.h>\n#include <unistd.h>\n"}},
         {"compactor/a.cpp include FL/Fl_Window.H: il motore non usa intestazioni di finestre "
          "o di sistema",
          "compactor/a.cpp include Windows.h: il motore non usa intestazioni di finestre o di "
          "sistema",
          "compactor/b.cpp include sys/stat.h: il motore non usa intestazioni di finestre o di "
          "sistema"}},
    };
    for (const caso& c : casi) {
        SCOPED_TRACE(c.descrizione);
        const cartella_temporanea t;
        for (const char* cartella : {"compactor", "comune", "run", "tools", "writers"}) {
            fs::create_directory(t / cartella);
        }
        for (const auto& [nome, testo] : c.file) {
            scrivi_tutto(t / nome, testo);
        }
        EXPECT_EQ(problemi_di_inclusione(t.percorso()), c.problemi);
    }
}

}  // namespace
