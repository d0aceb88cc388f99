// The compattatore tool, run as authors run it: command line, compaction of an author's
// folder, diagnostics that point at the row, decoding and drawing of the compact files.
#include "aiuti.h"
#include "compactor/formato.h"
#include "comune/identita.h"
#include "writers/dati.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Outcome of one child run: the exit status, with -1 kept until waitpid fills it, and the two
// captured streams read back as whole files.
struct esito_strumento {
    int stato = -1;
    std::string uscita;  // standard output
    std::string errori;  // standard error
};

// Runs a program with standard output and standard error kept apart, without a display,
// with TMPDIR set when `temporanea` is given.
esito_strumento lancia(const fs::path& programma, const std::vector<std::string>& argomenti,
                       const fs::path& temporanea = {}) {
    // The two capture files live in a scratch folder of their own, so a run never mixes its output
    // with another run's, and both are read back before `lancia` returns.
    const cartella_temporanea catture;
    const fs::path uscita = catture / "uscita";
    const fs::path errori = catture / "errori";
    // In the child, stdout and stderr are reopened onto the capture files before exec; if either
    // reopen fails the child quits with 126, which the parent then reports as the status.
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        if (!std::freopen(uscita.c_str(), "w", stdout) ||
            !std::freopen(errori.c_str(), "w", stderr)) {
            ::_exit(126);
        }
        ::unsetenv("DISPLAY");
        if (!temporanea.empty()) {
            ::setenv("TMPDIR", temporanea.c_str(), 1);
        }
        // execv wants non-const char*, so the arguments are copied into strings the child owns and
        // their data() pointers are taken; argv[0] is the program path and the list ends with the
        // null pointer execv requires.
        std::vector<std::string> copie = argomenti;
        std::string nome = programma.string();
        std::vector<char*> argv{nome.data()};
        for (std::string& a : copie) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execv(nome.c_str(), argv.data());
        ::_exit(127);
    }
    // Reached only in the parent; if execv fails the child leaves with 127, so a missing program
    // shows up as status 127 instead of a second copy of the test running on.
    int stato = 0;
    ::waitpid(figlio, &stato, 0);
    esito_strumento esito;
    // A normal exit gives its own code; a run ended by a signal is folded into 128 plus the signal
    // number, so a SIGKILL (9) reads as 137 and never equals any status the tests expect.
    esito.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
    esito.uscita = leggi_file_intero(uscita);
    esito.errori = leggi_file_intero(errori);
    return esito;
}

// Every run of the tool under test goes through here, with the binary's path fixed by the build as
// PERCORSO_COMPATTATORE.
esito_strumento compattatore_(const std::vector<std::string>& argomenti,
                              const fs::path& temporanea = {}) {
    return lancia(PERCORSO_COMPATTATORE, argomenti, temporanea);
}

}  // namespace

// Each malformed command line must end with status 64, a single stderr line that starts with the
// program name, and nothing on stdout; the list covers missing or extra operands, unknown commands
// and scenario or train names that are path parts, options or non-ASCII bytes.
TEST(Strumento, RigaDiComandoErrataDa64SenzaToccareNulla) {
    const cartella_temporanea dir;
    const std::string d = dir.percorso().string();
    const std::vector<std::vector<std::string>> righe = {
        {},
        {"boh"},
        {"esporta"},
        {"esporta", d, d},
        {"compatta", d, "Orvesa_Cusvana"},
        {"compatta", "--nessuna", d, "Orvesa_Cusvana", "5927"},
        {"mostra"},
        {"mostra", d + "/x.txt"},
        {"pianta", d, "Orvesa_Cusvana", "5927"},
        // Names that could leave the folder or that the single-byte files cannot carry.
        {"compatta", d, "../x", "5927"},
        {"compatta", d, "Orvesa_Cusvana", "../../5927"},
        {"compatta", d, "a/b", "5927"},
        {"compatta", d, "..", "5927"},
        {"compatta", d, "a\\b", "5927"},
        {"compatta", d, "", "5927"},
        {"compatta", d, "-x", "5927"},
        {"compatta", d, "Citt\xC3\xA0", "5927"},
        {"compatta", d, "Orvesa_Cusvana", "59\t27"},
        {"pianta", d, "../x", "5927", d + "/p.svg"},
    };
    // The arguments are joined in brackets so a failing case prints exactly what was passed, empty
    // strings included.
    for (const auto& argomenti : righe) {
        const esito_strumento esito = compattatore_(argomenti);
        std::string riga;
        for (const auto& a : argomenti) {
            riga += " [" + a + "]";
        }
        EXPECT_EQ(esito.stato, 64) << riga;
        EXPECT_TRUE(esito.errori.starts_with("compattatore")) << riga << esito.errori;
        // One line names what is wrong.
        EXPECT_EQ(std::count(esito.errori.begin(), esito.errori.end(), '\n'), 1) << riga;
        EXPECT_EQ(esito.uscita, "") << riga;
    }
    // None of the refused runs may have created anything in the folder they were pointed at.
    EXPECT_TRUE(nomi_ordinati(dir.percorso()).empty());

    // Two refusals are checked for their wording too: the bad name is quoted back, and the
    // two-byte UTF-8 name is refused for not being printable ASCII.
    const esito_strumento nome = compattatore_({"compatta", d, "../x", "5927"});
    EXPECT_NE(nome.errori.find("SCENARIO \"../x\""), std::string::npos) << nome.errori;
    const esito_strumento byte = compattatore_({"compatta", d, "Citt\xC3\xA0", "5927"});
    EXPECT_NE(byte.errori.find("ASCII stampabili"), std::string::npos) << byte.errori;

    // --help and --version are the only argument lists here that succeed: status 0, their text on
    // stdout, and stderr left empty.
    for (const char* opzione : {"--help", "--version"}) {
        const esito_strumento esito = compattatore_({opzione});
        EXPECT_EQ(esito.stato, 0) << opzione;
        EXPECT_TRUE(esito.uscita.starts_with(opzione == std::string("--help") ? "Uso: compattatore"
                                                                              : "compattatore "))
            << esito.uscita;
        EXPECT_EQ(esito.errori, "");
    }
}

TEST(Strumento, VersioneQuellaDelProgetto) {
    // The one version of the build (project() in CMakeLists.txt), in the packages' names too.
    const esito_strumento esito = compattatore_({"--version"});
    EXPECT_EQ(esito.stato, 0);
    // VERSIONE_PROGRAMMI is pasted next to string literals, so it must itself expand to a string
    // literal; the output is exactly one line.
    EXPECT_EQ(esito.uscita, "compattatore " VERSIONE_PROGRAMMI "\n");
}

// Only the train source exists: the missing line source is problem 101 and stops the run with
// status 1, because no grid can be built. TMPDIR points at a folder that does not exist.
TEST(Strumento, CompattaSenzaSorgenteNominaIlFileDellAutore) {
    const cartella_temporanea dir;
    scrivi_tutto(dir / "Orvesa_Cusvana_5927-.txt", "[generale]\r\n[fine]\r\n");
    // The temporary directory is never needed: one that does not exist stops nothing.
    const esito_strumento esito =
        compattatore_({"compatta", dir.percorso().string(), "Orvesa_Cusvana", "5927"},
                      dir / "nessuna_cartella_temporanea");
    // The run must leave the folder as it found it: the only file is the train source, with its
    // CRLF bytes untouched.
    EXPECT_EQ(esito.stato, 1);
    const std::string linea = (dir / "Orvesa_Cusvana_linea.txt").string();
    EXPECT_TRUE(esito.errori.starts_with(linea + ": problema 101: file della linea mancante\n"))
        << esito.errori;
    EXPECT_NE(esito.errori.find("compattatore: " + linea + ": nessuna griglia"), std::string::npos)
        << esito.errori;
    EXPECT_EQ(nomi_ordinati(dir.percorso()), std::vector<std::string>{"Orvesa_Cusvana_5927-.txt"});
    EXPECT_EQ(leggi_file_intero(dir / "Orvesa_Cusvana_5927-.txt"), "[generale]\r\n[fine]\r\n");

    // Without the train source the problem line comes first, then the reason.
    dati_linea(dir.percorso(), identita_predefinita());
    // Now the line source exists and the train source does not: status 3, problem 25 first, then
    // an indented line that begins with the train file's name and gives the reason.
    std::filesystem::remove(dir / "Orvesa_Cusvana_5927-.txt");
    const esito_strumento senza_treno =
        compattatore_({"compatta", dir.percorso().string(), "Orvesa_Cusvana", "5927"});
    EXPECT_EQ(senza_treno.stato, 3);
    const std::string treno = (dir / "Orvesa_Cusvana_5927-.txt").string();
    EXPECT_TRUE(senza_treno.errori.starts_with(
        treno + ": problema 25: errore di lettura: file illeggibile, troncato o valore non "
                "valido\n  " +
        treno + ": "))
        << senza_treno.errori;
    EXPECT_TRUE(std::filesystem::exists(dir / "Orvesa_Cusvana_linea.txt"));

    // A scenario folder that does not exist is status 1 with a "cartella non trovata" message, not
    // a problem number.
    const esito_strumento assente =
        compattatore_({"compatta", (dir / "nessuna").string(), "Orvesa_Cusvana", "5927"});
    EXPECT_EQ(assente.stato, 1);
    EXPECT_NE(assente.errori.find((dir / "nessuna").string() + ": cartella non trovata"),
              std::string::npos)
        << assente.errori;
}

// A train with no source keeps the engine's problem 25 and status, and the line under it
// says that no file has that name and which trains of the scenario are there.
TEST(Strumento, UnTrenoSenzaSorgenteNominaQuelliCheCiSono) {
    const cartella_temporanea dir;
    // Exporting gives train 5927; copying its source as 5931 makes two trains in the folder, so
    // the messages can list both.
    ASSERT_EQ(compattatore_({"esporta", dir.percorso().string()}).stato, 0);
    fs::copy_file(dir / "Orvesa_Cusvana_5927-.txt", dir / "Orvesa_Cusvana_5931-.txt");
    struct caso {
        std::string treno;
        std::string dopo;  // what the line under the problem adds after the file's name
    };
    // 5928 is one substitution from 5927 and two from 5931, and 5932 the reverse, so each case
    // expects the nearer name; "1" is far from both and gets only the list, with no guess.
    const caso casi[] = {
        // One edit from 5927, two from 5931: the nearer.
        {"5928", "; i treni di Orvesa_Cusvana qui: 5927, 5931; forse 5927?"},
        {"5932", "; i treni di Orvesa_Cusvana qui: 5927, 5931; forse 5931?"},
        {"1", "; i treni di Orvesa_Cusvana qui: 5927, 5931"},
    };
    for (const caso& c : casi) {
        const esito_strumento esito =
            compattatore_({"compatta", dir.percorso().string(), "Orvesa_Cusvana", c.treno});
        const std::string file = (dir / ("Orvesa_Cusvana_" + c.treno + "-.txt")).string();
        EXPECT_EQ(esito.stato, 3);
        EXPECT_EQ(esito.errori, file +
                                    ": problema 25: errore di lettura: file illeggibile, troncato "
                                    "o valore non valido\n  " +
                                    file + ": nessun file con questo nome" + c.dopo + "\n");
    }
}

// A name that is there but cannot be opened is no problem of the source, and no missing
// file either: the run stops naming it and the reason, and writes nothing.
TEST(Strumento, UnaSorgenteCheNonSiPuoAprireFermaLaCorsaColMotivo) {
    // Run once with the line source and once with the train source made unopenable.
    for (const bool treno : {false, true}) {
        const cartella_temporanea dir;
        ASSERT_EQ(compattatore_({"esporta", dir.percorso().string()}).stato, 0);
        const identita_scenario id = identita_predefinita();
        const fs::path sorgente = treno ? nomi_file::sorgente_treno(dir.percorso(), id)
                                        : nomi_file::sorgente_linea(dir.percorso(), id);
        fs::remove(sorgente);
        // The link's target is its own file name, resolved in the same folder, so opening it fails
        // with ELOOP; the expected message ends with the C library's text for that error.
        fs::create_symlink(sorgente.filename(), sorgente);  // a loop of one link
        const esito_strumento esito =
            compattatore_({"compatta", dir.percorso().string(), "Orvesa_Cusvana", "5927"});
        EXPECT_EQ(esito.stato, 1) << treno;
        EXPECT_TRUE(esito.errori.ends_with("compattatore: " + sorgente.string() +
                                           ": apertura non riuscita: " + std::strerror(ELOOP) +
                                           "\n"))
            << esito.errori;
        // The failure must not be reported as a problem of the source, and none of the three
        // compact files may exist afterwards.
        EXPECT_EQ(esito.errori.find("problema"), std::string::npos) << esito.errori;
        for (const fs::path& compatto : {nomi_file::linea_compatta(dir.percorso(), id),
                                         nomi_file::voci_compatte(dir.percorso(), id),
                                         nomi_file::celle_compatte(dir.percorso(), id)}) {
            EXPECT_FALSE(fs::exists(compatto)) << compatto;
        }
    }
}

// Valid files are built first through formato: 3 empty cells, numero_voci records with only record
// 85 named, and 4 plan values of 2.5. Each case below is one of them damaged by a cut or an extra
// byte.
TEST(Strumento, MostraRifiutaUnaDimensioneCheNonTornaConLaStruttura) {
    const cartella_temporanea dir;
    std::string celle;
    for (int i = 0; i < 3; ++i) {
        formato::aggiungi_cella(celle, cella{});
    }
    std::string voci;
    for (int i = 0; i < numero_voci; ++i) {
        voce v;
        v.nome = i == 85 ? "Orvesa_Cusvana" : "";
        formato::aggiungi_voce(voci, v);
    }
    std::string piano;
    for (int i = 0; i < 4; ++i) {
        formato::aggiungi_valore(piano, valore_piano{2.5});
    }
    struct caso {
        const char* nome;
        std::string dati;
        const char* motivo;
    };
    // Each file name ends like one of the three compact kinds (_5927.dat, _5927.sim, _linea.dat),
    // and every case expects status 1, empty stdout, and the file name followed by its reason on
    // stderr.
    const caso casi[] = {
        {"a_5927.dat", celle.substr(0, celle.size() - 1), "non è un multiplo di 15 byte"},
        {"b_5927.dat", "", "non è un multiplo di 15 byte"},
        {"a_5927.sim", voci.substr(0, voci.size() - 1), "il record 86"},
        {"b_5927.sim", voci + "x", "1 byte oltre gli 87 record"},
        {"c_5927.sim", voci.substr(0, 40 * 34), "il record 40"},
        {"a_linea.dat", piano.substr(0, piano.size() - 3), "il valore 3"},
        {"b_linea.dat", piano.substr(0, piano.size() - 10), "3 valori"},
        {"c_linea.dat", piano + std::string("\x07\x00", 2), "codice di tipo sconosciuto"},
    };
    for (const caso& k : casi) {
        scrivi_tutto(dir / k.nome, k.dati);
        const esito_strumento esito = compattatore_({"mostra", (dir / k.nome).string()});
        EXPECT_EQ(esito.stato, 1) << k.nome;
        EXPECT_EQ(esito.uscita, "") << k.nome;
        EXPECT_TRUE(esito.errori.starts_with("compattatore: " + (dir / k.nome).string() + ": "))
            << esito.errori;
        EXPECT_NE(esito.errori.find(k.motivo), std::string::npos) << k.nome << esito.errori;
    }

    // The whole files are read.
    for (const auto& [nome, dati] : {std::pair{"c_5927.dat", celle}, std::pair{"d_5927.sim", voci},
                                     std::pair{"d_linea.dat", piano}}) {
        scrivi_tutto(dir / nome, dati);
        const esito_strumento esito = compattatore_({"mostra", (dir / nome).string()});
        EXPECT_EQ(esito.stato, 0) << nome << esito.errori;
    }
    // Record 85 is shown with its name and record 86, left default, as "(vuota)".
    const esito_strumento generali = compattatore_({"mostra", (dir / "d_5927.sim").string()});
    EXPECT_NE(generali.uscita.find("voce 85: nome=\"Orvesa_Cusvana\"\n"), std::string::npos)
        << generali.uscita;
    EXPECT_NE(generali.uscita.find("voce 86: (vuota)\n"), std::string::npos);
    // Four values make two points, so the plan values are read as two columns of two: x from value
    // 0 to 1 and y from 2 to 3; both x values are 2.5.
    const esito_strumento linea = compattatore_({"mostra", (dir / "d_linea.dat").string()});
    EXPECT_NE(linea.uscita.find("2 punti (0 - 1)"), std::string::npos) << linea.uscita;
    EXPECT_NE(linea.uscita.find("x da 2.500 a 2.500"), std::string::npos) << linea.uscita;
}

namespace {

const identita_scenario predefinita = identita_predefinita();

// Exports the carried texts into `cartella` through the tool.
void esporta(const fs::path& cartella) {
    const esito_strumento esito = compattatore_({"esporta", cartella.string()});
    ASSERT_EQ(esito.stato, 0) << esito.errori;
}

// Where the caret should stand: the line (from 1) of the row that begins at byte `inizio`
// of `testo`, and the column (from 1) of `campo`, looked for after the keyword.
struct luogo_riga {
    int riga = 0;
    std::size_t colonna = 0;
};

// The line number is 1 plus the newlines before `inizio`. The row runs up to its '\r', since the
// sources use CRLF, and the field is searched only after the first comma so the keyword cannot
// match. For "pendenza, 20000, 4" the comma is at 8 and "20000" at 10, giving column 11.
luogo_riga trova(const std::string& testo, std::size_t inizio, const std::string& campo) {
    luogo_riga luogo;
    luogo.riga = 1 + static_cast<int>(std::count(testo.begin(),
                                                 testo.begin() + static_cast<long>(inizio), '\n'));
    const std::string riga = testo.substr(inizio, testo.find('\r', inizio) - inizio);
    luogo.colonna = riga.find(campo, riga.find(',')) + 1;
    return luogo;
}

// Walks PATH entries split on ':' and returns the first candidate the process may execute, or an
// empty path when none is found; "/usr/bin:/bin" is used when PATH is unset.
fs::path programma_in_path(const std::string& nome) {
    const char* path = std::getenv("PATH");
    std::string elenco = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t inizio = 0;
    // Using <= lets a trailing empty entry be tried; when no ':' remains, find gives npos, min
    // clamps it to the size, and inizio = size + 1 ends the loop.
    while (inizio <= elenco.size()) {
        const std::size_t fine = std::min(elenco.find(':', inizio), elenco.size());
        const fs::path candidato = fs::path(elenco.substr(inizio, fine - inizio)) / nome;
        if (::access(candidato.c_str(), X_OK) == 0) {
            return candidato;
        }
        inizio = fine + 1;
    }
    return {};
}

}  // namespace

// A compact file may come from anywhere: what is not a regular file is refused at once,
// without waiting on it or reading it, and so is a size no route can have. The time limit
// turns a read that never ends into a failure instead of a test that hangs.
TEST(Strumento, MostraRifiutaSubitoCioCheNonEUnFileCompatto) {
    const cartella_temporanea dir;
    // A FIFO, a link to /dev/zero, and a folder are each given a compact file's name. Reading any
    // of them would block or never end, so they must be refused from their file type alone.
    ASSERT_EQ(::mkfifo((dir / "tubo_linea.dat").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero_5927.dat");
    fs::create_directory(dir / "cartella_5927.sim");
    // About a gigabyte, and a whole number of cells, so that only the size is wrong.
    const std::uintmax_t giga = std::uintmax_t{15} << 26;
    for (const char* nome : {"grande_linea.dat", "grande_5927.dat", "grande_5927.sim"}) {
        scrivi_tutto(dir / nome, "");
        // resize_file extends the empty files without writing data, so creating them costs no real
        // disk space.
        fs::resize_file(dir / nome, giga);  // sparse: nothing to read but zeros
    }
    struct caso {
        const char* nome;
        const char* motivo;
    };
    std::vector<caso> casi = {
        {"tubo_linea.dat", "è una FIFO, non un file regolare"},
        {"zero_5927.dat", "è un dispositivo a caratteri, non un file regolare"},
        {"cartella_5927.sim", "è una cartella, non un file regolare"},
        {"grande_linea.dat", "più di 20140020 byte"},
        {"grande_5927.dat", "più di 302115 byte"},
        {"grande_5927.sim", "più di 2853687 byte"},
    };
    // A device node of its own, where the test may make one.
    if (::mknod((dir / "nodo_5927.sim").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0) {
        casi.push_back({"nodo_5927.sim", "è un dispositivo a caratteri, non un file regolare"});
    }
    // Each run goes through timeout with 20 seconds. A run it kills ends with timeout's own status
    // instead of 1, so a read that hangs fails the expectation instead of stalling the suite.
    const fs::path timeout = programma_in_path("timeout");
    ASSERT_FALSE(timeout.empty());
    for (const caso& k : casi) {
        const esito_strumento esito =
            lancia(timeout, {"20", PERCORSO_COMPATTATORE, "mostra", (dir / k.nome).string()});
        EXPECT_EQ(esito.stato, 1) << k.nome << esito.errori;
        EXPECT_EQ(esito.uscita, "") << k.nome;
        EXPECT_TRUE(esito.errori.starts_with("compattatore: " + (dir / k.nome).string() + ": "))
            << esito.errori;
        EXPECT_NE(esito.errori.find(k.motivo), std::string::npos) << k.nome << esito.errori;
    }
}

TEST(Strumento, MostraNonDaPerNumeriIValoriNonFinitiDellaPianta) {
    const cartella_temporanea dir;
    // Values are written x column first, then y. In the first case NaN is value 1, point 1 of x.
    // In the second, x holds values 0 and 1, and −∞ is value 3, point 1 of y.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinito = std::numeric_limits<double>::infinity();
    struct caso {
        const char* nome;
        std::vector<valore_piano> x, y;
        const char* motivo;
    };
    const caso casi[] = {
        {"nan_linea.dat",
         {1.0, nan, 3.0},
         {0.0, 0.0, 0.0},
         "il valore 1 (punto 1, colonna x) è NaN"},
        {"inf_linea.dat",
         {int16_t{1}, 2.0},
         {valore_piano{}, -infinito},
         "il valore 3 (punto 1, colonna y) è infinito"},
    };
    for (const caso& k : casi) {
        std::string piano;
        for (const auto* colonna : {&k.x, &k.y}) {
            for (const valore_piano& v : *colonna) {
                formato::aggiungi_valore(piano, v);
            }
        }
        scrivi_tutto(dir / k.nome, piano);
        const esito_strumento esito = compattatore_({"mostra", (dir / k.nome).string()});
        EXPECT_EQ(esito.stato, 1) << k.nome << esito.errori;
        EXPECT_EQ(esito.uscita, "") << k.nome;
        EXPECT_TRUE(esito.errori.starts_with("compattatore: " + (dir / k.nome).string() + ": "))
            << esito.errori;
        EXPECT_NE(esito.errori.find(k.motivo), std::string::npos) << k.nome << esito.errori;
    }
}

// The reference run: the one-shot program is copied into folder uno and run with no arguments; its
// outputs there are what the tool's compaction must reproduce byte for byte.
TEST(Strumento, EsportaPoiCompattaDaIFileDiOrvesaCusvanaSenzaToccareISorgenti) {
    const cartella_temporanea uno;
    fs::copy_file(PERCORSO_ORVESA_CUSVANA, uno / "orvesa_cusvana");
    const esito_strumento corsa = lancia(uno / "orvesa_cusvana", {});
    ASSERT_EQ(corsa.stato, 0) << corsa.errori;

    const cartella_temporanea due;
    // tmp is given to the compaction as TMPDIR; after the run it must be empty.
    const cartella_temporanea tmp;
    esporta(due.percorso());
    const fs::path d = due.percorso();
    EXPECT_EQ(nomi_ordinati(d),
              (std::vector<std::string>{"Orvesa_Cusvana_5927-.txt", "Orvesa_Cusvana_5927_note.txt",
                                        "Orvesa_Cusvana_5927_rallentamenti.txt",
                                        "Orvesa_Cusvana_5927_scheda_treno.txt",
                                        "Orvesa_Cusvana_linea.txt"}));
    for (const fs::path& testo :
         {nomi_file::note(d, predefinita), nomi_file::rallentamenti(d, predefinita),
          nomi_file::scheda(d, predefinita)}) {
        // The export must match the one-shot program's note, slowdown and train card texts
        // exactly.
        EXPECT_EQ(leggi_file_intero(testo), leggi_file_intero(uno / testo.filename().string()))
            << testo;
    }
    const std::string linea = leggi_file_intero(nomi_file::sorgente_linea(d, predefinita));
    const std::string treno = leggi_file_intero(nomi_file::sorgente_treno(d, predefinita));
    ASSERT_FALSE(linea.empty());
    ASSERT_FALSE(treno.empty());

    const esito_strumento esito =
        compattatore_({"compatta", d.string(), "Orvesa_Cusvana", "5927"}, tmp.percorso());
    ASSERT_EQ(esito.stato, 0) << esito.errori;
    EXPECT_EQ(esito.errori, "");
    const fs::path compatti[] = {nomi_file::linea_compatta(d, predefinita),
                                 nomi_file::voci_compatte(d, predefinita),
                                 nomi_file::celle_compatte(d, predefinita)};
    for (const fs::path& file : compatti) {
        const std::string attesi = leggi_file_intero(uno / file.filename().string());
        ASSERT_FALSE(attesi.empty()) << file;
        // Compared with == inside EXPECT_TRUE, so a mismatch prints only the file name, not the
        // binary contents.
        EXPECT_TRUE(leggi_file_intero(file) == attesi) << file << " differs from the one-shot run";
    }
    EXPECT_EQ(leggi_file_intero(nomi_file::sorgente_linea(d, predefinita)), linea);
    EXPECT_EQ(leggi_file_intero(nomi_file::sorgente_treno(d, predefinita)), treno);
    EXPECT_TRUE(nomi_ordinati(tmp.percorso()).empty()) << "work folder left behind";

    // Without the line file: an older one stays as it was, the others are the same.
    scrivi_tutto(compatti[0], "vecchio");
    const esito_strumento senza =
        compattatore_({"compatta", "--senza-linea", d.string(), "Orvesa_Cusvana", "5927"});
    ASSERT_EQ(senza.stato, 0) << senza.errori;
    EXPECT_EQ(leggi_file_intero(compatti[0]), "vecchio");
    EXPECT_TRUE(leggi_file_intero(compatti[1]) ==
                leggi_file_intero(uno / compatti[1].filename().string()));
    EXPECT_TRUE(leggi_file_intero(compatti[2]) ==
                leggi_file_intero(uno / compatti[2].filename().string()));
}

TEST(Strumento, UnProblemaNeiSorgentiNominaFileRigaEColonna) {
    // Each case replaces one exported row with a faulty one: the signal row duplicated, problem
    // 16; a speed row at 200000 m past the grid, 15; a station 750 m long, 9.
    const std::string segnale = "segnale,    4500,   1, 4, 0,  0, 0,    0,  0,0,0, 0";
    const std::string velocita = "velocita,     800,    90";
    const std::string stazione = "stazione,       0,  2,  700,";
    struct caso {
        const char* nome;
        bool del_treno;
        std::string riga;          // an existing row
        std::string sostituta;     // what takes its place
        std::string riga_colpita;  // the row the message points at
        std::string campo;         // the field under the caret: the one at fault
        const char* prima_riga;    // "problema N a P m: MEANING"
    };
    const caso casi[] = {
        {"segnale su una cella occupata", true, segnale, segnale + "\r\n" + segnale, segnale,
         "4500", "problema 16 a 4500 m: segnale su una cella gi\xC3\xA0 occupata"},
        {"riga oltre la griglia", true, velocita, velocita + "\r\nvelocita,  200000,    90",
         "velocita,  200000,    90", "200000",
         "problema 15 a 200000 m: posizione oltre la fine della griglia (o negativa)"},
        {"lunghezza di stazione", true, stazione, "stazione,       0,  2,  750,",
         "stazione,       0,  2,  750,", "750",
         "problema 9 a 0 m: lunghezza della stazione non multipla di 100 m"},
    };
    for (const caso& k : casi) {
        const cartella_temporanea dir;
        esporta(dir.percorso());
        const fs::path file = k.del_treno ? nomi_file::sorgente_treno(dir.percorso(), predefinita)
                                          : nomi_file::sorgente_linea(dir.percorso(), predefinita);
        std::string testo = leggi_file_intero(file);
        const std::size_t dove = testo.find(k.riga);
        ASSERT_NE(dove, std::string::npos) << k.nome;
        testo.replace(dove, k.riga.size(), k.sostituta);
        scrivi_tutto(file, testo);
        // rfind picks the last copy of the row the message points at: with the signal written
        // twice, only the second copy falls on an occupied cell.
        const luogo_riga luogo = trova(testo, dove + k.sostituta.rfind(k.riga_colpita), k.campo);

        const esito_strumento esito =
            compattatore_({"compatta", dir.percorso().string(), "Orvesa_Cusvana", "5927"});
        EXPECT_EQ(esito.stato, 3) << k.nome << esito.errori;
        // The message is "file:line:column: problem" on the first line, then the row indented by
        // two spaces, then a caret under the field at fault, with column − 1 spaces before it.
        const std::string attesa = file.string() + ":" + std::to_string(luogo.riga) + ":" +
                                   std::to_string(luogo.colonna) + ": " + k.prima_riga + "\n";
        EXPECT_TRUE(esito.errori.starts_with(attesa))
            << k.nome << "\nexpected: " << attesa << "got:      " << esito.errori;
        EXPECT_NE(esito.errori.find("\n  " + k.riga_colpita), std::string::npos) << esito.errori;
        EXPECT_NE(esito.errori.find("\n  " + std::string(luogo.colonna - 1, ' ') + "^\n"),
                  std::string::npos)
            << esito.errori;
        // A problem in the sources still yields status 3, leaves the source untouched, and lets
        // the cell file be written.
        EXPECT_EQ(leggi_file_intero(file), testo) << k.nome << ": source changed";
        EXPECT_TRUE(fs::exists(nomi_file::celle_compatte(dir.percorso(), predefinita))) << k.nome;
    }
}

TEST(Strumento, ControlloDIntestazioneFallitoDa2SenzaFileCompatti) {
    const cartella_temporanea dir;
    esporta(dir.percorso());
    const fs::path file = nomi_file::sorgente_treno(dir.percorso(), predefinita);
    std::string testo = leggi_file_intero(file);
    const std::string segnale = "segnale,    4500,   1, 4, 0,  0, 0,    0,  0,0,0, 0";
    const std::size_t dove = testo.find(segnale);
    ASSERT_NE(dove, std::string::npos);
    // A point with a value in cell 1 takes the slot of the fixed value 5121.
    testo.insert(dove, "abbattimento,   50,   5\r\n");
    scrivi_tutto(file, testo);
    const esito_strumento esito =
        compattatore_({"compatta", dir.percorso().string(), "Orvesa_Cusvana", "5927"});
    // A header check failure gives status 2, the bare text " Errore n. 1250" on stderr and no
    // compact file: only the .txt sources remain.
    EXPECT_EQ(esito.stato, 2) << esito.errori;
    EXPECT_EQ(esito.errori, " Errore n. 1250\n");
    EXPECT_EQ(esito.uscita, "");
    for (const auto& nome : nomi_ordinati(dir.percorso())) {
        EXPECT_TRUE(nome.ends_with(".txt")) << nome;
    }
}

TEST(Strumento, MostraEPiantaDelloScenarioCarrato) {
    const cartella_temporanea dir;
    esporta(dir.percorso());
    const fs::path d = dir.percorso();
    ASSERT_EQ(compattatore_({"compatta", d.string(), "Orvesa_Cusvana", "5927"}).stato, 0);

    // The signal of the row "segnale, 4500, 1, 4, 0, 0, 0, 0, 0,0,0, 0" in cell 91.
    const esito_strumento celle =
        compattatore_({"mostra", nomi_file::celle_compatte(d, predefinita).string()});
    ASSERT_EQ(celle.stato, 0) << celle.errori;
    // mostra prints a header row starting "cella" and then one row per cell; the header words
    // become keys for the columns of row 91.
    std::istringstream righe(celle.uscita);
    std::string riga;
    std::vector<std::string> colonne;
    std::map<std::string, std::string> cella_91;
    while (std::getline(righe, riga)) {
        std::istringstream parole(riga);
        std::vector<std::string> campi{std::istream_iterator<std::string>(parole), {}};
        if (!campi.empty() && campi[0] == "cella") {
            colonne = campi;
        } else if (!campi.empty() && campi[0] == "91") {
            for (std::size_t i = 0; i < colonne.size() && i < campi.size(); ++i) {
                cella_91[colonne[i]] = campi[i];
            }
        }
    }
    // The signal at 4500 m is in cell 4500 / 50 + 1 = 91, and the "m" column gives 91 × 50 = 4550.
    EXPECT_EQ(cella_91["m"], "4550");
    EXPECT_EQ(cella_91["tipo"], "1");
    EXPECT_EQ(cella_91["valore1"], "40");
    EXPECT_EQ(cella_91["valore2"], "0");
    EXPECT_EQ(cella_91["valore3"], "0");
    EXPECT_EQ(cella_91["valore4"], "3");
    EXPECT_EQ(cella_91["tempo"], "0");
    EXPECT_EQ(cella_91["oggetto"], "segnale");
    EXPECT_NE(celle.uscita.find(": 2161 celle da 50 m"), std::string::npos);

    const esito_strumento voci =
        compattatore_({"mostra", nomi_file::voci_compatte(d, predefinita).string()});
    ASSERT_EQ(voci.stato, 0) << voci.errori;
    EXPECT_NE(voci.uscita.find("voce  0: (vuota)\n"), std::string::npos);
    EXPECT_NE(voci.uscita.find("voce 85: dato1=1 dato2=32750 dato3=59500 nome=\"Orvesa_Cusvana\" "
                               "intero1=610 dato_finale="),
              std::string::npos)
        << voci.uscita;

    const esito_strumento piano =
        compattatore_({"mostra", nomi_file::linea_compatta(d, predefinita).string()});
    ASSERT_EQ(piano.stato, 0) << piano.errori;
    // The point counts add up: 2 integers, 107997 doubles and 2 empty points make the 108001
    // points numbered 0 to 108000.
    for (const char* attesa :
         {"108001 punti (0 - 108000)", "punti 0 - 1: Integer (2)",
          "punti 2 - 107998: Double (107997)", "punti 107999 - 108000: vuoto (2)"}) {
        EXPECT_NE(piano.uscita.find(attesa), std::string::npos) << attesa << "\n" << piano.uscita;
    }

    const fs::path svg = d / "pianta.svg";
    const esito_strumento pianta =
        compattatore_({"pianta", d.string(), "Orvesa_Cusvana", "5927", svg.string()});
    ASSERT_EQ(pianta.stato, 0) << pianta.errori;
    const std::string disegno = leggi_file_intero(svg);
    EXPECT_TRUE(disegno.starts_with("<?xml")) << disegno.substr(0, 100);
    for (const char* nome : {">ORVESA<", ">CUSVANA S.M.N.<", "quota relativa (m)"}) {
        EXPECT_NE(disegno.find(nome), std::string::npos) << nome;
    }
    // Both external programs must be on PATH. rsvg-convert renders the SVG to PNG; identify prints
    // width, height and, with %k, the number of distinct colours.
    const fs::path rsvg = programma_in_path("rsvg-convert");
    const fs::path identify = programma_in_path("identify");
    ASSERT_FALSE(rsvg.empty()) << "rsvg-convert (librsvg2-bin) is needed";
    ASSERT_FALSE(identify.empty()) << "identify (imagemagick) is needed";
    const fs::path png = d / "pianta.png";
    const esito_strumento resa = lancia(rsvg, {svg.string(), "-o", png.string()});
    ASSERT_EQ(resa.stato, 0) << resa.errori;
    const esito_strumento colori = lancia(identify, {"-format", "%w %h %k", png.string()});
    ASSERT_EQ(colori.stato, 0) << colori.errori;
    int larghezza = 0, altezza = 0, quanti = 0;
    std::istringstream(colori.uscita) >> larghezza >> altezza >> quanti;
    EXPECT_GE(larghezza, 800);
    EXPECT_GE(altezza, 800);
    // More than 10 colours at 800 × 800 or larger shows the picture holds drawing, not a
    // single-colour page.
    EXPECT_GT(quanti, 10) << "the picture is (nearly) one colour";
}

// controlla as a person and a CI job see it: the text report and its last line, the JSON
// lines read back, and the exit statuses.
TEST(Strumento, ControllaInTestoEInJson) {
    const cartella_temporanea dir;
    const fs::path d = dir.percorso();
    // "pendensa" is not a keyword and becomes a warning with a suggestion; "pendenza" at 20000 m
    // lies past the 5000 m line and is problem 15.
    scrivi_tutto(dir / "Prova_linea.txt",
                 "[generale]\r\nlunghezza percorso, 5000\r\n[pendenze]\r\npendensa, 100, 4\r\n"
                 "pendenza, 20000, 4\r\n[fine]\r\n");
    scrivi_tutto(dir / "Prova_1-.txt", "[generale]\r\nvelocita, 0, 50\r\n[fine]\r\n");

    const esito_strumento testo = compattatore_({"controlla", d.string(), "Prova", "1"});
    // controlla writes its report to stdout and leaves stderr empty; one problem makes the status
    // 3.
    EXPECT_EQ(testo.stato, 3);
    EXPECT_EQ(testo.errori, "");
    const std::string linea = (dir / "Prova_linea.txt").string();
    EXPECT_EQ(testo.uscita,
              linea +
                  ":4:1: avviso: \"pendensa\" non \xC3\xA8 una parola chiave: il campo viene "
                  "saltato; forse \"pendenza\"?\n"
                  "  pendensa, 100, 4\n"
                  "  ^\n" +
                  linea +
                  ":5:11: problema 15 a 20000 m: posizione oltre la fine della griglia (o "
                  "negativa)\n"
                  "  pendenza, 20000, 4\n"
                  "            ^\n"
                  "1 problema, 1 avviso\n");

    const esito_strumento json =
        compattatore_({"controlla", "--formato=json", d.string(), "Prova", "1"});
    EXPECT_EQ(json.stato, 3);
    std::istringstream righe(json.uscita);
    std::vector<nlohmann::json> oggetti;
    for (std::string r; std::getline(righe, r);) {
        oggetti.push_back(nlohmann::json::parse(r));
    }
    // One JSON object per line: the warning, the problem, then the summary.
    ASSERT_EQ(oggetti.size(), 3u);
    EXPECT_EQ(oggetti[0]["gravita"], "avviso");
    EXPECT_EQ(oggetti[0]["nome"], "campo_sconosciuto");
    EXPECT_TRUE(oggetti[0]["codice"].is_null());
    // The field's span, end exclusive, and the replacement suggested over it.
    EXPECT_EQ(oggetti[0]["colonna"], 1);
    // Spans end exclusive: "pendensa" is 8 characters, columns 1 to 9; "20000" is 5, columns 11 to
    // 16.
    EXPECT_EQ(oggetti[0]["colonna_fine"], 9);
    EXPECT_EQ(oggetti[0]["sostituzione"],
              (nlohmann::json{{"inizio", 1}, {"fine", 9}, {"testo", "pendenza"}}));
    EXPECT_EQ(oggetti[1]["file"], linea);
    EXPECT_EQ(oggetti[1]["riga"], 5);
    EXPECT_EQ(oggetti[1]["colonna"], 11);
    EXPECT_EQ(oggetti[1]["colonna_fine"], 16);
    EXPECT_TRUE(oggetti[1]["sostituzione"].is_null());
    // Last, the counts, under a key of their own.
    EXPECT_EQ(oggetti[2], (nlohmann::json{{"riepilogo", {{"problemi", 1}, {"avvisi", 1}}}}));
    EXPECT_EQ(oggetti[1]["gravita"], "problema");
    EXPECT_EQ(oggetti[1]["codice"], 15);
    EXPECT_EQ(oggetti[1]["nome"], "posizione_oltre_la_griglia");
    EXPECT_EQ(oggetti[1]["posizione"], 20000);
    EXPECT_EQ(oggetti[1]["testo_riga"], "pendenza, 20000, 4");

    // Warnings alone: 0, or 3 when they count as problems.
    scrivi_tutto(dir / "Prova_linea.txt",
                 "[generale]\r\nlunghezza percorso, 5000\r\n[pendenze]\r\npendensa, 100, 4\r\n"
                 "[fine]\r\n");
    // With the bad row gone only the warning is left: status 0, or 3 when warnings count as
    // problems. An unknown format is 64 and a missing folder 1.
    EXPECT_EQ(compattatore_({"controlla", d.string(), "Prova", "1"}).stato, 0);
    EXPECT_EQ(
        compattatore_({"controlla", "--avvisi-come-problemi", d.string(), "Prova", "1"}).stato, 3);
    EXPECT_EQ(compattatore_({"controlla", "--formato=xml", d.string(), "Prova", "1"}).stato, 64);
    EXPECT_EQ(compattatore_({"controlla", (dir / "nessuna").string(), "Prova", "1"}).stato, 1);
    // Nothing was written.
    EXPECT_EQ(nomi_ordinati(d), (std::vector<std::string>{"Prova_1-.txt", "Prova_linea.txt"}));
}

// A source that is no regular file (a FIFO here) is refused at once, never waited on.
TEST(Strumento, CompattaRifiutaUnaFifoComeSorgente) {
    const cartella_temporanea dir;
    dati_linea(dir.percorso(), identita_predefinita());
    const fs::path treno = dir / "Orvesa_Cusvana_5927-.txt";
    // The train source is made a FIFO with no writer; opening it for reading would block, so the
    // run ending at all shows it was refused from its type.
    ASSERT_EQ(::mkfifo(treno.c_str(), 0644), 0);
    const esito_strumento esito =
        compattatore_({"compatta", dir.percorso().string(), "Orvesa_Cusvana", "5927"});
    // The refusal is reported as problem 25 with status 3, and the FIFO itself is left in place.
    EXPECT_EQ(esito.stato, 3);
    EXPECT_TRUE(esito.errori.starts_with(treno.string() + ": problema 25: "));
    EXPECT_NE(esito.errori.find(treno.string() + ": è una FIFO, non un file regolare"),
              std::string::npos)
        << esito.errori;
    EXPECT_TRUE(fs::is_fifo(treno));
}
