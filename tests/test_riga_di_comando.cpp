// The command line of compattatore against its definitions: every command's help (which
// writes nothing, and whose examples run), the one-line message of each kind of misuse,
// and the bash completion's tables.
#include "esegui_in_cartella.h"
#include "tools/errore_uso.h"
#include "tools/riga_di_comando.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Splits a line into words at any run of whitespace. Quotes get no special meaning, and an empty
// or all-blank line gives an empty vector.
std::vector<std::string> parole(const std::string& riga) {
    std::istringstream flusso(riga);
    std::vector<std::string> tutte;
    for (std::string p; flusso >> p;) {
        tutte.push_back(p);
    }
    return tutte;
}

// True only for an existing directory with no entries. The tests use it to show that a command
// created nothing in the folder it ran in.
bool vuota(const fs::path& cartella) {
    return fs::is_empty(cartella);
}

// A command line run in this process, on streams of its own.
esito_comando in_processo(const std::vector<std::string>& riga) {
    // The input stream is empty, so a command that reads standard input sees end of input at once.
    // Output and errors are captured apart, so a case can require text on one and nothing on the
    // other. The line starts with the command, not the program name.
    std::istringstream ingresso;
    std::ostringstream uscita, errori;
    esito_comando esito;
    esito.stato = esegui_riga_di_comando(riga, {ingresso, uscita, errori});
    esito.uscita = uscita.str();
    esito.errori = errori.str();
    return esito;
}

}  // namespace

// Every way of asking for a command's help must print exactly aiuto_comando(c), with status 0 and
// nothing on errors. That includes help with further words after --help, which must not run them.
// Then each command's examples must run in a prepared folder.
TEST(RigaDiComando, AiutoDiOgniComandoNonScriveNullaEIlSuoEsempioGira) {
    const cartella_temporanea vuota_;
    for (const comando& c : comandi()) {
        for (const std::vector<std::string>& riga :
             {std::vector<std::string>{c.nome, "--help"},
              {"help", c.nome},
              {c.nome, "-h"},
              // --help wins over the rest of the line, which is not run.
              {c.nome, "--help", "prova", "Orvesa_Cusvana", "5927", "x.svg"}}) {
            // The help runs share one empty folder, so the emptiness check further down catches a
            // file written by any of them.
            const esito_comando esito = esegui_in_cartella(vuota_.percorso(), riga);
            EXPECT_EQ(esito.stato, 0) << c.nome;
            EXPECT_EQ(esito.uscita, aiuto_comando(c)) << c.nome;
            EXPECT_EQ(esito.errori, "") << c.nome;
        }
        // Requiring a non-empty esempi list guarantees that the example loop below runs at least
        // one line for every command.
        EXPECT_NE(aiuto_comando(c).find("Esempi"), std::string::npos) << c.nome;
        EXPECT_FALSE(c.esempi.empty()) << c.nome;
    }
    for (const std::vector<std::string>& riga : {std::vector<std::string>{"--help"}, {"help"}}) {
        const esito_comando esito = esegui_in_cartella(vuota_.percorso(), riga);
        EXPECT_EQ(esito.stato, 0);
        EXPECT_EQ(esito.uscita, aiuto_generale());
        for (const comando& c : comandi()) {
            // Each command must be listed at the start of an indented line and followed by a
            // space. A name that only appears inside another word or in the middle of a sentence
            // does not satisfy this.
            EXPECT_NE(esito.uscita.find("\n  " + c.nome + " "), std::string::npos) << c.nome;
        }
    }
    // controlla writes nothing: its --senza-linea says how it reads instead.
    const auto controlla_c = std::find_if(comandi().begin(), comandi().end(),
                                          [](const comando& c) { return c.nome == "controlla"; });
    // ASSERT rather than EXPECT, because the next line dereferences the iterator.
    ASSERT_NE(controlla_c, comandi().end());
    const std::string controlla = aiuto_comando(*controlla_c);
    EXPECT_EQ(controlla.find("non scrive il piano"), std::string::npos) << controlla;
    EXPECT_NE(controlla.find("legge come compatta --senza-linea"), std::string::npos) << controlla;
    // This runs after all the help runs and before the examples, which do write. An empty folder
    // here shows that no help spelling wrote anything.
    EXPECT_TRUE(vuota(vuota_.percorso()));

    // The examples, each in a folder where the carried scenario was exported and compacted.
    for (const comando& c : comandi()) {
        // Each example gets a fresh folder, so files one example writes cannot affect the next.
        for (const std::string& esempio : c.esempi) {
            const cartella_temporanea qui;
            // The relative "prova" resolves inside the folder the command runs in. Exporting and
            // then compacting gives the examples both source and compact files to work on.
            ASSERT_EQ(esegui_in_cartella(qui.percorso(), {"esporta", "prova"}).stato, 0);
            ASSERT_EQ(
                esegui_in_cartella(qui.percorso(), {"compatta", "prova", "Orvesa_Cusvana", "5927"})
                    .stato,
                0);
            // Every example must be written as a full shell line starting with the program name.
            // That word is dropped so the line takes the same form as the other lines this test
            // passes, starting with the command.
            std::vector<std::string> riga = parole(esempio);
            ASSERT_EQ(riga.front(), "compattatore") << esempio;
            riga.erase(riga.begin());
            // osserva, and vedi --osserva, go on until Ctrl-C.
            const bool osserva = riga[0] == "osserva" ||
                                 std::find(riga.begin(), riga.end(), "--osserva") != riga.end();
            // Only the watching lines get 500 in place of -1, because they do not end on their
            // own. They are still expected to finish with status 0.
            const esito_comando esito =
                esegui_in_cartella(qui.percorso(), riga, osserva ? 500 : -1);
            // lsp reads its standard input, which is empty here: the end of input without
            // shutdown ends it with status 1.
            EXPECT_EQ(esito.stato, riga[0] == "lsp" ? 1 : 0) << esempio << "\n" << esito.errori;
        }
    }
}

// Every misuse must exit with status 64, print one line on errors, and print nothing on output. A
// case's message is compared in full, so any change to wording or punctuation shows up here.
TEST(RigaDiComando, OgniUsoErratoDettoInUnaRigaCon64) {
    const cartella_temporanea dir;
    struct caso {
        std::vector<std::string> riga;
        std::string errore;
    };
    // The shared tail of every compatta message: a pointer to that command's help and the newline
    // that ends the single line.
    const std::string aiuto_compatta = " (aiuto: compattatore help compatta)\n";
    // Suggestions come only within two edits. "compata" and "vedo" are one edit away, "--verison"
    // is two (two swapped letters), and "--nessuna" is too far for any. The case with "pianta"
    // shows that the given words fill the required arguments in order.
    const std::vector<caso> casi = {
        {{}, "compattatore: manca il comando (aiuto: compattatore --help)\n"},
        {{"boh"}, "compattatore: comando sconosciuto: boh (aiuto: compattatore --help)\n"},
        {{"--boh"}, "compattatore: opzione sconosciuta: --boh (aiuto: compattatore --help)\n"},
        {{"help", "boh"},
         "compattatore help: comando sconosciuto: boh (aiuto: compattatore help help)\n"},
        // A name at most two edits from a command's or an option's gets a suggestion.
        {{"compata", "d", "S", "T"},
         "compattatore: comando sconosciuto: compata; forse compatta? (aiuto: compattatore "
         "--help)\n"},
        {{"help", "vedo"},
         "compattatore help: comando sconosciuto: vedo; forse vedi? (aiuto: compattatore help "
         "help)\n"},
        {{"--verison"},
         "compattatore: opzione sconosciuta: --verison; forse --version? (aiuto: compattatore "
         "--help)\n"},
        {{"controlla", "--formto=json", "d"},
         "compattatore controlla: opzione sconosciuta: --formto=json; forse --formato? (aiuto: "
         "compattatore help controlla)\n"},
        {{"compatta", "d", "S", "T", "--senza-line"},
         "compattatore compatta: opzione sconosciuta: --senza-line; forse --senza-linea?" +
             aiuto_compatta},
        {{"compatta", "--nessuna", "d", "S", "T"},
         "compattatore compatta: opzione sconosciuta: --nessuna" + aiuto_compatta},
        {{"compatta", "d", "S", "T", "-x"},
         "compattatore compatta: opzione sconosciuta: -x" + aiuto_compatta},
        {{"compatta", "d", "S", "T", "X"},
         "compattatore compatta: argomento in più: X" + aiuto_compatta},
        {{"compatta", "d", "S"}, "compattatore compatta: manca l'argomento TRENO" + aiuto_compatta},
        // The words given fill the required arguments first: DIR alone lacks FILE.svg.
        {{"pianta", "d"},
         "compattatore pianta: manca l'argomento FILE.svg (aiuto: compattatore help pianta)\n"},
        {{"esporta"},
         "compattatore esporta: manca l'argomento DIR (aiuto: compattatore help esporta)\n"},
        {{"mostra", "a", "b"},
         "compattatore mostra: argomento in più: b (aiuto: compattatore help mostra)\n"},
        {{"compatta", "--senza-linea=forse", "d", "S", "T"},
         "compattatore compatta: l'opzione --senza-linea non vuole un valore" + aiuto_compatta},
        // A flag's value is refused whatever it says: CLI11 would read "=0" as the flag off.
        {{"compatta", "--senza-linea=0", "d", "S", "T"},
         "compattatore compatta: l'opzione --senza-linea non vuole un valore" + aiuto_compatta},
        {{"compatta", "--help=1"},
         "compattatore compatta: l'opzione --help non vuole un valore" + aiuto_compatta},
        // After "--" a word is an argument, whatever it looks like.
        {{"compatta", "d", "S", "--", "--senza-linea"},
         "compattatore compatta: TRENO \"--senza-linea\" non può iniziare con '-'" +
             aiuto_compatta},
        {{"compatta", "d", "--", "S", "T", "X"},
         "compattatore compatta: argomento in più: X" + aiuto_compatta},
        {{"controlla", "d", "S", "T", "--formato"},
         "compattatore controlla: l'opzione --formato vuole un valore: --formato=testo|json "
         "(aiuto: compattatore help controlla)\n"},
        {{"controlla", "--formato=xml", "d", "S", "T"},
         "compattatore controlla: l'opzione --formato vuole testo|json, non \"xml\" (aiuto: "
         "compattatore help controlla)\n"},
        {{"compatta", "d", "../x", "T"},
         "compattatore compatta: SCENARIO \"../x\" non può contenere '/', '\\' o '..': nominerebbe "
         "un file fuori dalla cartella DIR" +
             aiuto_compatta},
        {{"compatta", "d", "S", ""}, "compattatore compatta: TRENO è vuoto" + aiuto_compatta},
        {{"compatta", "--lavori=0", "d", "S", "T"},
         "compattatore compatta: l'opzione --lavori vuole un numero intero da 1 in su, non \"0\"" +
             aiuto_compatta},
        {{"vedi", "d", "S"},
         "compattatore vedi: manca l'argomento TRENO (o FILE.html non finisce in .html) (aiuto: "
         "compattatore help vedi)\n"},
        {{"vedi", "d", "S", "T", "p.html", "x"},
         "compattatore vedi: argomento in più: x (aiuto: compattatore help vedi)\n"},
        {{"controlla", "--lavori=2x", "d"},
         "compattatore controlla: l'opzione --lavori vuole un numero intero da 1 in su, non "
         "\"2x\" (aiuto: compattatore help controlla)\n"},
    };
    // The cases run in this process, with no folder of their own.
    for (const caso& c : casi) {
        const esito_comando esito = in_processo(c.riga);
        // Each word is wrapped in brackets, so an empty word, as in the empty TRENO case, is
        // visible in a failure message.
        std::string riga;
        for (const std::string& a : c.riga) {
            riga += " [" + a + "]";
        }
        EXPECT_EQ(esito.stato, 64) << riga;
        EXPECT_EQ(esito.errori, c.errore) << riga;
        EXPECT_EQ(esito.uscita, "") << riga;
    }
    EXPECT_TRUE(vuota(dir.percorso()));
}

// Data goes to the output stream and nothing else goes there. A "--" placed before or between
// arguments only ends option parsing and does not shift the arguments.
TEST(RigaDiComando, IComandiScrivonoSuiFlussiDatiEDopoIlSeparatoreSoloArgomenti) {
    const cartella_temporanea dir;
    const std::string d = dir.percorso().string();
    const esito_comando esportati = in_processo({"esporta", d});
    ASSERT_EQ(esportati.stato, 0) << esportati.errori;
    // esporta prints each file it writes on its own line; the train source must be among them.
    EXPECT_NE(esportati.uscita.find("Orvesa_Cusvana_5927-.txt\n"), std::string::npos);

    const esito_comando controllati = in_processo({"controlla", "--", d, "Orvesa_Cusvana", "5927"});
    EXPECT_EQ(controllati.stato, 0) << controllati.errori;
    // A clean check prints only the summary line, with both counts at zero.
    EXPECT_EQ(controllati.uscita, "0 problemi, 0 avvisi\n");

    const esito_comando compattati = in_processo({"compatta", d, "--", "Orvesa_Cusvana", "5927"});
    EXPECT_EQ(compattati.stato, 0) << compattati.errori;
    // compatta prints the full path of each file it writes, one per line, in the order line file,
    // then .sim, then .dat.
    EXPECT_EQ(compattati.uscita, (dir / "Orvesa_Cusvana_linea.dat").string() + "\n" +
                                     (dir / "Orvesa_Cusvana_5927.sim").string() + "\n" +
                                     (dir / "Orvesa_Cusvana_5927.dat").string() + "\n");
    EXPECT_EQ(compattati.errori, "");
}

namespace {

// The lines "    NAME) echo 'WORDS' ;;" of a function of the completion script.
std::map<std::string, std::string> tabella_completamento(const std::string& script,
                                                         const std::string& funzione) {
    // The body runs from "FUNCTION() {" to the first line that starts with "}". If the function is
    // absent, inizio is npos and substr throws std::out_of_range, which gtest reports as a
    // failure.
    std::map<std::string, std::string> tabella;
    const std::size_t inizio = script.find(funzione + "() {");
    const std::size_t fine = script.find("\n}", inizio);
    const std::string corpo = script.substr(inizio, fine - inizio);
    // For example, the line "\n    compatta) echo '--x --help' ;;" gives the key "compatta" with
    // the value "--x --help". Keys are lowercase letters only, and a repeated key keeps its last
    // words.
    const std::regex voce(R"(\n +([a-z]+)\) echo '([^']*)' ;;)");
    for (std::sregex_iterator i(corpo.begin(), corpo.end(), voce), f; i != f; ++i) {
        tabella[(*i)[1]] = (*i)[2];
    }
    return tabella;
}

// These are the type words the completion script is expected to use. The empty string after the
// switch covers a value outside the listed enumerators.
std::string nome_tipo(tipo_argomento t) {
    switch (t) {
        case tipo_argomento::cartella: return "cartella";
        case tipo_argomento::scenario: return "scenario";
        case tipo_argomento::treno: return "treno";
        case tipo_argomento::file_compatto: return "file_compatto";
        case tipo_argomento::file_svg: return "file_svg";
        case tipo_argomento::file_html: return "file_html";
        case tipo_argomento::file: return "file";
        case tipo_argomento::comando: return "comando";
    }
    return "";
}

}  // namespace

// The expected tables are built from comandi(). Command names are joined by single spaces in
// definition order. Options appear as "--f " for a flag, "--v= " for a free value, and "--c=x
// --c=y " for each choice, with "--help" last. Arguments appear as type names, with "?" marking an
// optional one.
TEST(RigaDiComando, IlCompletamentoSegueLeDefinizioni) {
    const std::string script =
        leggi_file_intero(fs::path(PERCORSO_SORGENTI) / "pacchetti/compattatore.bash");
    std::string nomi;
    std::map<std::string, std::string> opzioni;
    std::map<std::string, std::string> argomenti;
    for (const comando& c : comandi()) {
        nomi += (nomi.empty() ? "" : " ") + c.nome;
        std::string o;
        for (const opzione& op : c.opzioni) {
            if (op.scelte.empty()) {
                // An option with no valore takes no value, so it is proposed bare. Otherwise "="
                // is proposed, so the user types the value right after it.
                o += op.nome + (op.valore.empty() ? " " : "= ");
            }
            for (const std::string& s : op.scelte) {
                o += op.nome + "=" + s + " ";
            }
        }
        opzioni[c.nome] = o + "--help";
        std::string a;
        for (const argomento& arg : c.argomenti) {
            a += (a.empty() ? "" : " ") + nome_tipo(arg.tipo) + (arg.facoltativo ? "?" : "");
        }
        argomenti[c.nome] = a;
    }
    // The command list must appear as its own assignment line, exactly, with nothing else on that
    // line.
    EXPECT_NE(script.find("\n_compattatore_comandi='" + nomi + "'\n"), std::string::npos) << nomi;
    EXPECT_EQ(tabella_completamento(script, "_compattatore_opzioni"), opzioni);
    EXPECT_EQ(tabella_completamento(script, "_compattatore_argomenti"), argomenti);
}

// This sources the real completion script in bash and checks what it proposes for partly typed
// lines. The exported "prova" folder supplies the scenario and train names.
TEST(RigaDiComando, IlCompletamentoPropone) {
    const fs::path bash = cerca_programma("bash");
    // Without bash this test is skipped rather than failed.
    if (bash.empty()) {
        GTEST_SKIP() << "bash not found";
    }
    const cartella_temporanea qui;
    ASSERT_EQ(esegui_in_cartella(qui.percorso(), {"esporta", "prova"}).stato, 0);
    const fs::path script = fs::path(PERCORSO_SORGENTI) / "pacchetti/compattatore.bash";
    struct caso {
        std::string parole;  // the words typed, the last one being completed
        std::string attese;  // the proposals, one per line
    };
    const std::vector<caso> casi = {
        {"compattatore con", "controlla\n"},
        {"compattatore controlla --f", "--formato=testo\n--formato=json\n"},
        {"compattatore compatta pro", "prova\n"},
        {"compattatore compatta prova ", "Orvesa_Cusvana\n"},
        {"compattatore controlla --formato=json prova Orvesa_Cusvana ", "5927\n"},
        {"compattatore help pi", "pianta\n"},
    };
    for (const caso& c : casi) {
        std::string parole_ = c.parole;
        // The words are separated by single spaces, so the count of spaces is the index of the
        // last word. For "compattatore compatta prova " that gives 3, and the appended "" makes
        // that fourth word an empty word being completed.
        int ultima = 0;
        for (char ch : c.parole) {
            ultima += ch == ' ';
        }
        const fs::path uscita = qui / "proposte";
        // The shell first moves into the folder, so "pro" can complete to the exported folder. The
        // typed words go unquoted into the array, which works here because no case contains a
        // quote. printf prints each proposal on its own line.
        const std::string comando =
            "cd '" + qui.percorso().string() + "' && '" + bash.string() +
            "' -c 'shopt -s extglob; source \"" + script.string() + "\"; COMP_WORDS=(" + c.parole +
            (c.parole.ends_with(" ") ? "\"\"" : "") + "); COMP_CWORD=" + std::to_string(ultima) +
            "; _compattatore; printf \"%s\\n\" \"${COMPREPLY[@]}\"' > '" + uscita.string() + "'";
        // A non-zero status from the shell fails the case before its proposals are compared.
        ASSERT_EQ(std::system(comando.c_str()), 0) << c.parole;
        EXPECT_EQ(leggi_file_intero(uscita), c.attese) << c.parole;
    }
}

// The name a refused scenario or train would be read under: accents dropped in UTF-8 and in
// Windows-1252, other refused bytes as "_", no "-" in front, ".." as ".".
TEST(RigaDiComando, IlNomeAccettatoPiuVicino) {
    // Leading dashes are dropped ("-A" gives "A"), yet "--" becomes "_". A double dot collapses to
    // one, and slashes, backslashes and a tab each become "_". A name that is already accepted
    // comes back unchanged.
    const std::pair<std::string, std::string> casi[] = {
        {"Citt\xC3\xA0", "Citta"},
        {"Citt\xE0", "Citta"},
        {"-A", "A"},
        {"--", "_"},
        {"a..b", "a.b"},
        {"a/b\\c", "a_b_c"},
        {"\xC3\x89poca 5927", "Epoca 5927"},
        {"tab\tx", "tab_x"},
        {"ok_1", "ok_1"},
    };
    for (const auto& [nome, atteso] : casi) {
        EXPECT_EQ(nome_accettato(nome), atteso) << nome;
        // Each result must itself pass controlla_nome, so for these cases the name offered in
        // place of a refused one is one the check accepts.
        EXPECT_NO_THROW(controlla_nome("TRENO", atteso)) << nome;
    }
}
