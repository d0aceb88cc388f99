// The command line of compattatore on CLI11: each command's definition (comandi()) is
// turned into a CLI11 subcommand, the help is written in Italian from the definitions by a
// formatter, and CLI11's findings become one-line Italian messages with status 64.
#include "tools/riga_di_comando.h"

#include "compactor/testo.h"
#include "comune/processo.h"
#include "comune/stato_uscita.h"
#include "tools/decompila/decompila.h"
#include "tools/errore_uso.h"
#include "tools/libreria.h"
#include "tools/lsp/protocollo.h"
#include "tools/osserva.h"
#include "tools/scenari.h"
#include "tools/strumento.h"
#include "tools/vedi.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

// Looks the option up in the map that opzioni_date fills. An option that was not given yields
// nullopt, so callers can fall back to their default. A flag that was given is stored with an
// empty string, so it yields "" and not nullopt.
std::optional<std::string> parametri::valore(const std::string& nome) const {
    const auto trovata = opzioni.find(nome);
    if (trovata == opzioni.end()) {
        return std::nullopt;
    }
    return trovata->second;
}

// Reads the option's value as a decimal int, or yields nullopt when the option is absent so the
// caller's value_or default applies. For example "3x" stops parsing at 'x', so dove != fine. "+3"
// fails because from_chars accepts no plus sign. "-1" with minimo 0 parses but is below the
// minimum. Each of these throws errore_uso naming the option and the text given.
std::optional<int> parametri::numero(const std::string& nome, int minimo) const {
    const std::optional<std::string> testo = valore(nome);
    if (!testo) {
        return std::nullopt;
    }
    int n = 0;
    const char* fine = testo->data() + testo->size();
    const auto [dove, errore] = std::from_chars(testo->data(), fine, n);
    // Three rejections: a value out of int range (or no digits at all), characters after the
    // number, and a value below minimo.
    if (errore != std::errc() || dove != fine || n < minimo) {
        throw errore_uso("l'opzione " + nome + " vuole un numero intero da " +
                         std::to_string(minimo) + " in su, non \"" + *testo + "\"");
    }
    return n;
}

namespace {

// Built by literal concatenation, so VERSIONE_PROGRAMMI has to expand to a string literal.
// --version prints this text.
constexpr std::string_view versione = "compattatore " VERSIONE_PROGRAMMI;

// Validates the two names before anything uses them. The caller must guarantee that argomenti
// holds primo and primo + 1; colloca ensures this by allowing only counts where SCENARIO and TRENO
// are both given.
identita_scenario identita_da(const parametri& p, std::size_t primo) {
    controlla_nome("SCENARIO", p.argomenti[primo]);
    controlla_nome("TRENO", p.argomenti[primo + 1]);
    return {p.argomenti[primo], p.argomenti[primo + 1]};
}

// DIR is the only, required argument, so index 0 always exists after colloca.
int esegui_esporta(const parametri& p, const flussi& f) {
    return comando_esporta(p.argomenti[0], f.uscita);
}

// Library mode when no SCENARIO TRENO is given.
opzioni_libreria opzioni_di_libreria(const parametri& p) {
    // --lavori falls back to the processor count. hardware_concurrency may return 0, so the max
    // with 1u makes the fallback at least one scenario at a time. Progress output depends on
    // whether the error stream is a terminal.
    opzioni_libreria opzioni;
    opzioni.senza_linea = p.ha("--senza-linea");
    opzioni.lavori =
        p.numero("--lavori")
            .value_or(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    opzioni.avanzamento = errori_su_terminale();
    return opzioni;
}

// For compatta, colloca allows only 1 or 3 words. One word is DIR alone and selects library mode
// over DIR and its subfolders. Three words are DIR SCENARIO TRENO and compact that single
// scenario.
int esegui_compatta(const parametri& p, const flussi& f) {
    if (p.argomenti.size() == 1) {
        return esegui_libreria(p.argomenti[0], opzioni_di_libreria(p), f.uscita, f.errori);
    }
    return compatta_scenario(p.argomenti[0], identita_da(p, 1), p.ha("--senza-linea"), f.uscita,
                             f.errori);
}

// The minimum is 0 here because the help states that --limite=0 shows every finding. Without the
// option, limite_segnalazioni_predefinito applies.
std::size_t limite_di(const parametri& p) {
    return static_cast<std::size_t>(
        p.numero("--limite", 0).value_or(static_cast<int>(limite_segnalazioni_predefinito)));
}

// A missing --formato compares unequal to "json" and gives testo. Any other value was already
// refused by the option's choices in opzioni_date.
opzioni_controllo opzioni_di_controlla(const parametri& p) {
    opzioni_controllo opzioni;
    opzioni.formato =
        p.valore("--formato") == "json" ? formato_controllo::json : formato_controllo::testo;
    opzioni.avvisi_come_problemi = p.ha("--avvisi-come-problemi");
    opzioni.senza_linea = p.ha("--senza-linea");
    opzioni.limite = limite_di(p);
    return opzioni;
}

// In library mode the same library run as compatta is reused, with controlla switched on and the
// check options attached. --lavori only matters in this branch.
int esegui_controlla(const parametri& p, const flussi& f) {
    if (p.argomenti.size() == 1) {
        opzioni_libreria opzioni = opzioni_di_libreria(p);
        opzioni.controlla = true;
        opzioni.controllo = opzioni_di_controlla(p);
        return esegui_libreria(p.argomenti[0], opzioni, f.uscita, f.errori);
    }
    return controlla_scenario(p.argomenti[0], identita_da(p, 1), opzioni_di_controlla(p), f.uscita);
}

// FILE is the only, required argument.
int esegui_mostra(const parametri& p, const flussi& f) {
    return comando_mostra(p.argomenti[0], f.uscita);
}

// The one scenario of DIR, when no SCENARIO TRENO is given; several, or none, are a
// misuse that names what is there.
identita_scenario unico_scenario(const std::filesystem::path& cartella) {
    // Every scenario is expanded into one pair per train. A single linea file with two train files
    // therefore counts as two pairs and is refused like two scenarios, listed for example as "A 1,
    // A 2".
    const scenari_trovati trovati = trova_scenari(cartella, false);
    std::vector<identita_scenario> coppie;
    for (const scenario_trovato& s : trovati.scenari) {
        for (const std::string& t : s.treni) {
            coppie.push_back({s.nome, t});
        }
    }
    if (coppie.size() == 1) {
        return coppie[0];
    }
    if (coppie.empty()) {
        throw errore_uso("nessuno scenario in " + cartella.string() +
                         ": nessun SCENARIO_linea.txt con un SCENARIO_TRENO-.txt accanto");
    }
    std::string elenco;
    for (const identita_scenario& c : coppie) {
        // The separator is left out before the first pair, so the list reads "X 1, Y 2".
        elenco += (elenco.empty() ? "" : ", ") + c.nome_scenario + " " + c.numero_treno;
    }
    throw errore_uso(std::to_string(coppie.size()) + " scenari in " + cartella.string() + " (" +
                     elenco + "): scegline uno con SCENARIO TRENO");
}

// pianta accepts 2 or 4 words, and FILE.svg is always the last one. With 2 words it is at index 1
// and the scenario is inferred from DIR. With 4 words it is at index 3, after SCENARIO TRENO.
int esegui_pianta(const parametri& p, const flussi& f) {
    if (p.argomenti.size() == 2) {
        return comando_pianta(p.argomenti[0], unico_scenario(p.argomenti[0]), p.argomenti[1],
                              f.uscita);
    }
    return comando_pianta(p.argomenti[0], identita_da(p, 1), p.argomenti[3], f.uscita);
}

// DIR, DIR FILE.html, DIR SCENARIO TRENO or DIR SCENARIO TRENO FILE.html. Two arguments
// are DIR FILE.html only when the second names a page (or is "-"): "vedi DIR SCENARIO"
// with TRENO forgotten would otherwise write a file named after the scenario.
int esegui_vedi(const parametri& p, const flussi& f) {
    // colloca allows 1, 2, 3 or 4 words here. DIR is required, SCENARIO TRENO form one group, and
    // FILE.html forms a group of its own.
    const std::filesystem::path cartella = p.argomenti[0];
    const std::size_t n = p.argomenti.size();
    if (n == 2) {
        // The extension is lowercased before comparing, so "PAGINA.HTML" counts as a page. A bare
        // scenario name has the empty extension and is refused.
        std::string estensione = std::filesystem::path(p.argomenti[1]).extension().string();
        std::transform(estensione.begin(), estensione.end(), estensione.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (p.argomenti[1] != "-" && estensione != ".html" && estensione != ".htm") {
            throw errore_uso("manca l'argomento TRENO (o FILE.html non finisce in .html)");
        }
    }
    // Three or four words carry SCENARIO TRENO at indices 1 and 2. With one or two words the
    // scenario must be the only one in DIR.
    const identita_scenario identita = n >= 3 ? identita_da(p, 1) : unico_scenario(cartella);
    std::optional<std::filesystem::path> file_html;
    // Only the even counts end in FILE.html. Otherwise file_html stays empty and comando_vedi
    // chooses the page's name.
    if (n == 2 || n == 4) {
        file_html = p.argomenti[n - 1];
    }
    return comando_vedi(cartella, identita, file_html, p.ha("--osserva"), f.uscita, f.errori);
}

// osserva accepts 1 or 3 words. Without the pair, coppia stays empty and every scenario of DIR is
// watched.
int esegui_osserva(const parametri& p, const flussi& f) {
    std::optional<identita_scenario> coppia;
    if (p.argomenti.size() == 3) {
        coppia = identita_da(p, 1);
    }
    return comando_osserva(p.argomenti[0], coppia, f.uscita, f.errori);
}

// lsp takes no arguments and speaks over the given streams. Only the limit of findings per file is
// passed on.
int esegui_lsp(const parametri& p, const flussi& f) {
    return comando_lsp(limite_di(p), f.ingresso, f.uscita, f.errori);
}

// Here SCENARIO and TRENO are required and only USCITA is optional. A fourth word is the output
// folder; otherwise the sources are written into DIR itself.
int esegui_decompila(const parametri& p, const flussi& f) {
    opzioni_decompila opzioni;
    opzioni.senza_linea = p.ha("--senza-linea");
    opzioni.parziale = p.ha("--parziale");
    opzioni.sovrascrivi = p.ha("--sovrascrivi");
    const std::filesystem::path cartella = p.argomenti[0];
    return decompila_scenario(
        cartella, identita_da(p, 1),
        p.argomenti.size() == 4 ? std::filesystem::path(p.argomenti[3]) : cartella, opzioni,
        f.uscita, f.errori);
}

// Declared ahead because the help command's definition in comandi() names it before the
// help-writing functions it relies on are defined.
int esegui_aiuto(const parametri&, const flussi&);

// Arguments shared by several commands. In SCENARIO and TRENO the trailing true marks them
// optional. Both keep the same default group, so colloca and forma_argomenti treat them as a pair
// given together or not at all.
const argomento dir_scenario{"DIR", "la cartella dello scenario", tipo_argomento::cartella};
const argomento scenario{"SCENARIO", "il nome dello scenario (SCENARIO_linea.txt)",
                         tipo_argomento::scenario, true};
const argomento treno{"TRENO", "il numero del treno (SCENARIO_TRENO-.txt)", tipo_argomento::treno,
                      true};
const argomento dir_libreria{"DIR",
                             "la cartella dello scenario; senza SCENARIO TRENO, ogni "
                             "scenario nella cartella e nelle sue sottocartelle",
                             tipo_argomento::cartella};
const opzione lavori{"--lavori", "N",
                     "senza SCENARIO TRENO: quanti scenari alla volta (il predefinito: "
                     "tanti quanti i processori); l'uscita è la stessa, nello stesso ordine"};
// The empty braces leave the choices open. The final 0 is the minimum that opzioni_date checks
// through numero, so --limite=0 is accepted.
const opzione limite{"--limite",
                     "N",
                     "quante segnalazioni mostrare per file (il predefinito: 1000); le altre "
                     "sono contate in una riga, i problemi di compatta mostrati sempre; 0 le "
                     "mostra tutte",
                     {},
                     0};
const opzione senza_linea{"--senza-linea", "",
                          "non scrive il piano del percorso SCENARIO_linea.dat: uno più "
                          "vecchio resta com'è"};
// The checker writes nothing: the option only reads as compatta --senza-linea reads.
const opzione senza_linea_controlla{
    "--senza-linea", "",
    "legge come compatta --senza-linea: senza il piano del percorso le righe delle curve non "
    "vengono lette"};

}  // namespace

// The table is built once, on the first call, as a function-local static and lives until exit. For
// that reason cerca_comando and definisci can keep pointers to its entries. Its order is the order
// of the general help and of the names offered as suggestions. The FILE.html argument of vedi is
// optional in group 1, separate from SCENARIO TRENO, so that it can be given alone.
const std::vector<comando>& comandi() {
    static const std::vector<comando> tutti = {
        {"esporta",
         "scrive i cinque testi dello scenario Orvesa_Cusvana, treno 5927",
         "Scrive in DIR (creata se serve) i cinque testi dello scenario Orvesa_Cusvana, treno "
         "5927, byte per byte come li scrive orvesa_cusvana, e ne stampa i nomi.",
         {{"DIR", "la cartella dove scrivere", tipo_argomento::cartella}},
         {},
         {"compattatore esporta prova"},
         esegui_esporta},
        {"compatta",
         "compatta le sorgenti di uno scenario nei tre file compatti",
         "Compatta DIR/SCENARIO_linea.txt e DIR/SCENARIO_TRENO-.txt nei file "
         "DIR/SCENARIO_linea.dat, DIR/SCENARIO_TRENO.sim e DIR/SCENARIO_TRENO.dat, ciascuno "
         "sostituito per intero, e ne stampa i nomi; i problemi dei dati vanno sullo standard "
         "error. I file sorgente restano come sono. Senza SCENARIO TRENO compatta ogni "
         "scenario trovato in DIR e sotto (ogni SCENARIO_linea.txt con ogni "
         "SCENARIO_TRENO-.txt accanto), un problema di un file della linea detto una volta "
         "per scenario, e chiude con un riassunto; lo stato d'uscita è il peggiore.",
         {dir_libreria, scenario, treno},
         {senza_linea, lavori},
         {"compattatore compatta prova Orvesa_Cusvana 5927", "compattatore compatta prova",
          "compattatore compatta --lavori=2 ."},
         esegui_compatta},
        {"controlla",
         "elenca ogni problema e ogni riga sospetta delle sorgenti, senza scrivere nulla",
         "Legge le stesse sorgenti di compatta e non scrive nulla: elenca, nell'ordine dei "
         "file, ogni problema e ogni avviso (una riga che il compattatore accetta ma che "
         "quasi mai è voluta), poi una riga che li conta. Senza SCENARIO TRENO controlla "
         "ogni scenario trovato in DIR e sotto, come compatta; in JSON ogni oggetto ha "
         "anche le chiavi scenario e treno.",
         {dir_libreria, scenario, treno},
         {{"--formato",
           "testo|json",
           "testo per chi legge (il predefinito), json: un oggetto JSON per riga, l'ultimo "
           "con il solo riepilogo",
           {"testo", "json"}},
          {"--avvisi-come-problemi", "", "anche un avviso dà lo stato d'uscita 3"},
          limite,
          senza_linea_controlla,
          lavori},
         {"compattatore controlla prova Orvesa_Cusvana 5927",
          "compattatore controlla --formato=json prova"},
         esegui_controlla},
        {"mostra",
         "mostra un file compatto come una tabella",
         "Decodifica un file .sim, .dat o _linea.dat (scelto dalla fine del nome) in una "
         "tabella leggibile.",
         {{"FILE", "il file compatto", tipo_argomento::file_compatto}},
         {},
         {"compattatore mostra prova/Orvesa_Cusvana_5927.sim"},
         esegui_mostra},
        {"pianta",
         "disegna il percorso, il profilo altimetrico e la velocità massima in SVG",
         "Disegna dai tre file compatti di DIR la pianta del percorso, il profilo "
         "altimetrico e la velocità massima in un file SVG (- per lo standard output). Senza "
         "SCENARIO TRENO, quello di DIR, se ce n'è uno solo.",
         {dir_scenario,
          scenario,
          treno,
          {"FILE.svg", "il disegno da scrivere, - per lo standard output",
           tipo_argomento::file_svg}},
         {},
         {"compattatore pianta prova Orvesa_Cusvana 5927 prova/pianta.svg",
          "compattatore pianta prova prova/pianta.svg"},
         esegui_pianta},
        {"vedi",
         "scrive una pagina HTML per esplorare il percorso nel browser",
         "Scrive dai tre file compatti di DIR una pagina HTML che contiene tutto (stile, "
         "codice e dati), da aprire in un browser: la pianta del percorso, la quota con le "
         "pendenze e la velocità massima con segnali, stazioni e rallentamenti, su un solo "
         "asse dei chilometri, con zoom fino alla singola cella da 50 m; puntando una cella, "
         "una stazione o un segnale se ne leggono i campi. Con le sorgenti accanto, i "
         "problemi e gli avvisi di controlla stanno sul percorso e in un elenco. Il file è "
         "DIR/SCENARIO_TRENO.html se non è dato (- per lo standard output). Senza SCENARIO "
         "TRENO, quello di DIR, se ce n'è uno solo.",
         {dir_scenario,
          scenario,
          treno,
          {"FILE.html", "la pagina da scrivere (DIR/SCENARIO_TRENO.html), - per lo standard output",
           tipo_argomento::file_html, true, 1}},
         {{"--osserva", "",
           "riscrive la pagina a ogni salvataggio di una sorgente, compattando prima come "
           "osserva; la pagina aperta mostra la nuova entro 2 s con la stessa vista"}},
         {"compattatore vedi prova",
          "compattatore vedi prova Orvesa_Cusvana 5927 prova/percorso.html",
          "compattatore vedi --osserva prova"},
         esegui_vedi},
        {"osserva",
         "compatta di nuovo a ogni salvataggio di una sorgente",
         "Osserva DIR e, a ogni salvataggio di una sorgente (scritta sul posto o sostituita "
         "con un nuovo file), compatta di nuovo lo scenario come compatta, dopo 200 ms senza "
         "altri salvataggi: una riga con l'ora, i nomi dei file compatti e i problemi. Senza "
         "SCENARIO TRENO, ogni scenario di DIR. Una sorgente che cambia mentre viene letta "
         "non dà file compatti: viene riletta al salvataggio successivo. Ctrl-C termina con "
         "stato 0.",
         {dir_scenario, scenario, treno},
         {},
         {"compattatore osserva prova", "compattatore osserva prova Orvesa_Cusvana 5927"},
         esegui_osserva},
        {"decompila",
         "riscrive le due sorgenti dai tre file compatti",
         "Legge DIR/SCENARIO_linea.dat, DIR/SCENARIO_TRENO.sim e DIR/SCENARIO_TRENO.dat e "
         "scrive in USCITA (DIR se manca; creata se serve) SCENARIO_linea.txt e "
         "SCENARIO_TRENO-.txt, una riga per ciò che l'autore intendeva, che compattate "
         "ridanno gli stessi file byte per byte. Scrive entrambe le sorgenti o nessuna; una "
         "sorgente che c'è già non viene sostituita senza --sovrascrivi. Ciò che nessuna "
         "sorgente può dare è rifiutato (stato 1) nominando il file, il record o la cella.",
         {{"DIR", "la cartella dei file compatti", tipo_argomento::cartella},
          {"SCENARIO", "il nome dello scenario (SCENARIO_linea.dat)", tipo_argomento::scenario},
          {"TRENO", "il numero del treno (SCENARIO_TRENO.sim)", tipo_argomento::treno},
          {"USCITA", "la cartella dove scrivere le sorgenti", tipo_argomento::cartella, true}},
         {{"--senza-linea", "",
           "senza SCENARIO_linea.dat: la sorgente della linea senza curve, per compatta "
           "--senza-linea"},
          {"--parziale", "",
           "scrive anche sorgenti che ridanno file diversi, elencando i record e le celle "
           "diversi (stato 3)"},
          {"--sovrascrivi", "", "sostituisce le sorgenti che ci sono già in USCITA"}},
         {"compattatore decompila prova Orvesa_Cusvana 5927 sorgenti"},
         esegui_decompila},
        {"lsp",
         "il server dei linguaggi: i problemi di controlla nell'editor",
         "Parla con un editor sullo standard input e sullo standard output (Language "
         "Server Protocol 3.17, JSON-RPC 2.0 con Content-Length): l'elenco di controlla "
         "sotto i campi mentre si scrive, per SCENARIO_linea.txt e ogni SCENARIO_TRENO-.txt "
         "della stessa cartella; su una riga, cosa diventa; le parole chiave della sezione; "
         "le sezioni e le stazioni; le correzioni che il controllo conosce; a richiesta, "
         "compatta al salvataggio. Il testo dell'editor (UTF-8) torna in Windows-1252. Il "
         "registro va sullo standard error. Termina con stato 0 dopo shutdown ed exit, 1 "
         "altrimenti.",
         {},
         {limite},
         {"compattatore lsp", "compattatore lsp --limite=0"},
         esegui_lsp},
        {"help",
         "mostra l'aiuto di un comando",
         "Mostra l'aiuto di COMANDO, come COMANDO --help, o quello generale.",
         {{"COMANDO", "il comando di cui mostrare l'aiuto", tipo_argomento::comando, true}},
         {},
         {"compattatore help compatta"},
         esegui_aiuto},
    };
    return tutti;
}

namespace {

// Linear search by exact name. A word that names no command yields nullptr, which callers use to
// fall back to the general help or messages.
const comando* cerca_comando(const std::string& nome) {
    for (const comando& c : comandi()) {
        if (c.nome == nome) {
            return &c;
        }
    }
    return nullptr;
}

// "DIR [SCENARIO TRENO] FILE.svg": the optional arguments in one pair of brackets.
std::string forma_argomenti(const comando& c) {
    // Worked for pianta: DIR gives " DIR"; SCENARIO opens " [SCENARIO"; TRENO, in the same group,
    // adds " TRENO"; FILE.svg is required, so it closes the bracket and adds " FILE.svg". For
    // vedi, FILE.html belongs to another group, so the first bracket closes and a new one opens,
    // giving " DIR [SCENARIO TRENO] [FILE.html]".
    std::string forma;
    bool in_parentesi = false;
    int gruppo = 0;
    for (const argomento& a : c.argomenti) {
        // A change of group among optional arguments closes the open bracket; the next branch then
        // opens a new one.
        if (a.facoltativo && in_parentesi && a.gruppo != gruppo) {
            forma += "]";
            in_parentesi = false;
        }
        if (a.facoltativo && !in_parentesi) {
            forma += " [";
            in_parentesi = true;
            gruppo = a.gruppo;
        } else {
            if (!a.facoltativo && in_parentesi) {
                forma += "]";
                in_parentesi = false;
            }
            forma += " ";
        }
        forma += a.nome;
    }
    // A trailing optional group is still open at the end and is closed here. The result begins
    // with a space, which aiuto_comando relies on.
    return in_parentesi ? forma + "]" : forma;
}

// A flag shows only its name. An option with a value shows a placeholder, as
// "--formato=testo|json".
std::string forma_opzione(const opzione& o) {
    return o.valore.empty() ? o.nome : o.nome + "=" + o.valore;
}

// Words put on lines of at most 90 columns, every line after the first indented.
std::string a_capo(const std::string& testo, std::size_t rientro) {
    // usate starts at rientro because the caller has already written that many columns before the
    // first line. Example: with usate 85, a 5-letter word needs 85 + 1 + 5 = 91 > 90, so it goes
    // on a new line indented by rientro. The first word of a line is never moved, even when it
    // alone passes 90. Newlines in testo are lost, since the stream splits on any whitespace.
    std::string risultato;
    std::size_t usate = rientro;
    std::istringstream parole(testo);
    std::string parola;
    bool prima = true;
    while (parole >> parola) {
        if (!prima && usate + 1 + parola.size() > 90) {
            risultato += "\n" + std::string(rientro, ' ');
            usate = rientro;
            prima = true;
        }
        risultato += (prima ? "" : " ") + parola;
        usate += parola.size() + (prima ? 0 : 1);
        prima = false;
    }
    return risultato;
}

// Lines "  NAME  text" with the texts in one column.
void colonna(std::ostringstream& testo,
             const std::vector<std::pair<std::string, std::string>>& voci) {
    // The widest name sets the column. Example: for "DIR" and "SCENARIO" the width is 8 and
    // rientro 12, so "DIR" is padded with 7 spaces and wrapped lines of a description start under
    // its first word.
    std::size_t larghezza = 0;
    for (const auto& [nome, _] : voci) {
        larghezza = std::max(larghezza, nome.size());
    }
    const std::size_t rientro = 2 + larghezza + 2;
    for (const auto& [nome, descrizione] : voci) {
        testo << "  " << nome << std::string(larghezza + 2 - nome.size(), ' ')
              << a_capo(descrizione, rientro) << "\n";
    }
}

// Its description is used both for CLI11's help flag in definisci and for the "-h, --help" line of
// every command's help.
const opzione opzione_aiuto{"--help", "", "mostra questo aiuto"};

}  // namespace

// " [OPZIONI]" appears in the usage only for commands that define options. The Opzioni section is
// always printed, because -h, --help is listed for every command. The heading is singular when
// there is exactly one example.
std::string aiuto_comando(const comando& c) {
    std::ostringstream testo;
    testo << "Uso: compattatore " << c.nome << (c.opzioni.empty() ? "" : " [OPZIONI]")
          << forma_argomenti(c) << "\n\n"
          << a_capo(c.descrizione, 0) << "\n";
    std::vector<std::pair<std::string, std::string>> voci;
    for (const argomento& a : c.argomenti) {
        voci.emplace_back(a.nome, a.descrizione);
    }
    if (!voci.empty()) {
        testo << "\nArgomenti:\n";
        colonna(testo, voci);
    }
    voci.clear();
    for (const opzione& o : c.opzioni) {
        voci.emplace_back(forma_opzione(o), o.descrizione);
    }
    voci.emplace_back("-h, --help", opzione_aiuto.descrizione);
    testo << "\nOpzioni:\n";
    colonna(testo, voci);
    testo << (c.esempi.size() == 1 ? "\nEsempio:\n" : "\nEsempi:\n");
    for (const std::string& e : c.esempi) {
        testo << "  " << e << "\n";
    }
    return testo.str();
}

// Lists each command with its summary, in table order, followed by the name rules and the meaning
// of the exit statuses.
std::string aiuto_generale() {
    std::ostringstream testo;
    testo << "Uso: compattatore COMANDO [OPZIONI] ARGOMENTI\n"
             "     compattatore help COMANDO | --help | --version\n"
             "\nComandi:\n";
    std::vector<std::pair<std::string, std::string>> voci;
    for (const comando& c : comandi()) {
        voci.emplace_back(c.nome, c.riassunto);
    }
    colonna(testo, voci);
    testo << "\nL'aiuto di ogni comando: compattatore help COMANDO (o compattatore COMANDO "
             "--help).\n"
             "\n"
             "SCENARIO e TRENO: solo caratteri ASCII stampabili, senza '/', '\\' e '..', non "
             "vuoti\ne non inizianti con '-'.\n"
             "\n"
             "Stato d'uscita: 0 fatto; 1 errore di esecuzione; 2 controllo d'intestazione "
             "fallito\n(nessun file compatto scritto); 3 file compatti scritti ma problema nei "
             "dati\nsorgente (controlla: almeno un problema); 64 riga di comando errata.\n";
    return testo.str();
}

namespace {

// "; forse X?" with the name nearest to `scritto` among `nomi`, or nothing when none is
// near. An option is compared without the value given with it ("--formto=json").
std::string forse(std::string_view scritto, const std::vector<std::string_view>& nomi) {
    // The word is cut at the first '='. When there is no '=', find returns npos and substr keeps
    // the whole word. An empty result from piu_vicina means nothing is close enough, and then no
    // hint is added.
    const std::string_view parola = scritto.substr(0, scritto.find('='));
    const std::string_view vicina = piu_vicina(parola, nomi);
    return vicina.empty() ? std::string() : "; forse " + std::string(vicina) + "?";
}

// Every command name is a candidate, help included.
std::string comando_sconosciuto(std::string_view scritto) {
    std::vector<std::string_view> nomi;
    for (const comando& c : comandi()) {
        nomi.push_back(c.nome);
    }
    return "comando sconosciuto: " + std::string(scritto) + forse(scritto, nomi);
}

// Without a command, the candidates are the two options of the main application. With a command,
// --version is dropped and that command's options are added, with --help kept.
std::string opzione_sconosciuta(std::string_view scritta, const comando* c) {
    std::vector<std::string_view> nomi{"--help", "--version"};
    if (c != nullptr) {
        nomi.pop_back();
        for (const opzione& o : c->opzioni) {
            nomi.push_back(o.nome);
        }
    }
    return "opzione sconosciuta: " + std::string(scritta) + forse(scritta, nomi);
}

// The help of CLI11 replaced by the one written from the definitions.
class formato_italiano : public CLI::FormatterBase {
public:
    // The application's name chooses the text. A subcommand's name finds its definition. The main
    // application is named "compattatore", which matches no command and so gets the general help.
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        const comando* c = cerca_comando(app->get_name());
        return c ? aiuto_comando(*c) : aiuto_generale();
    }
};

// No argument prints the general help. An unknown command name throws errore_uso, so it ends with
// the usage status like any other misuse.
int esegui_aiuto(const parametri& p, const flussi& f) {
    if (p.argomenti.empty()) {
        f.uscita << aiuto_generale();
        return stato_uscita::fatto;
    }
    const comando* c = cerca_comando(p.argomenti[0]);
    if (!c) {
        throw errore_uso(comando_sconosciuto(p.argomenti[0]));
    }
    f.uscita << aiuto_comando(*c);
    return stato_uscita::fatto;
}

// What CLI11 gathered for one subcommand.
struct raccolta {
    // Words that CLI11 placed on the positional "argomenti", in the order given, before the words
    // after "--" are appended.
    std::vector<std::string> argomenti;
    // Values of the options that take one, keyed by option name, bound to CLI11 by reference in
    // definisci.
    std::map<std::string, std::string> valori;
    // One entry per flag, bound by reference. operator[] in definisci creates each entry before
    // binding, and map references stay valid as more entries are added.
    std::map<std::string, bool> bandiere;
};

// The arguments given, placed on the definition's: the optional ones of a group all or
// none. The command tells the groups given apart by the count.
std::vector<std::string> colloca(const comando& c, const std::vector<std::string>& dati) {
    // Builds every count that is allowed: the required ones plus any subset of whole optional
    // groups. Worked for vedi: 1 required, group 0 has 2, group 1 has 1. conti goes {1} → {1,3} →
    // {1,3,2,4}. A count in that list is returned unchanged, and the command tells the forms apart
    // by that count.
    const std::size_t tutti = c.argomenti.size();
    if (dati.size() > tutti) {
        throw errore_uso("argomento in più: " + dati[tutti]);
    }
    std::map<int, std::size_t> gruppi;
    std::size_t obbligatori = 0;
    for (const argomento& a : c.argomenti) {
        if (a.facoltativo) {
            ++gruppi[a.gruppo];
        } else {
            ++obbligatori;
        }
    }
    std::vector<std::size_t> conti = {obbligatori};
    for (const auto& [_, quanti] : gruppi) {
        const std::vector<std::size_t> prima = conti;
        for (const std::size_t n : prima) {
            conti.push_back(n + quanti);
        }
    }
    if (std::find(conti.begin(), conti.end(), dati.size()) != conti.end()) {
        return dati;
    }
    // Fewer than the required ones: the words given fill the required ones in order, so the
    // first one left empty is missing ("pianta DIR" lacks FILE.svg, not SCENARIO).
    if (dati.size() < obbligatori) {
        // Walks the required arguments only. The one at position dati.size() among them is the
        // first with no word. Example: "pianta DIR" allows {2,4}, and the second required
        // argument, FILE.svg, is named.
        std::size_t dati_richiesti = 0;
        for (const argomento& a : c.argomenti) {
            if (!a.facoltativo && dati_richiesti++ == dati.size()) {
                throw errore_uso("manca l'argomento " + a.nome);
            }
        }
    }
    // Reached for a count between the allowed ones. Example: "compatta prova X" has 2 words
    // against {1,3}, so argomenti[2], TRENO, is named. Another example: "pianta prova X 5927" has
    // 3 words against {2,4}, so FILE.svg is named.
    throw errore_uso("manca l'argomento " + c.argomenti[dati.size()].nome);
}

// CLI11's own findings (an option without its value, a flag given one) said in Italian,
// with the option of the command that the message names.
std::string in_italiano(const CLI::ParseError& e, const comando* c) {
    // The command's options are checked in definition order. The first one whose name appears in
    // CLI11's English message decides the wording. Without a command, or without a match, the
    // message stays generic.
    const std::string messaggio = e.what();
    if (c) {
        for (const opzione& o : c->opzioni) {
            if (messaggio.find(o.nome) != std::string::npos) {
                return o.valore.empty()
                           ? "l'opzione " + o.nome + " non vuole un valore"
                           : "l'opzione " + o.nome + " vuole un valore: " + forma_opzione(o);
            }
        }
    }
    return "riga di comando non valida";
}

}  // namespace

namespace {

// The words of a command line: those CLI11 reads, and those after "--", which are
// arguments whatever they look like.
struct parole_della_riga {
    // The words before the first "--", parsed by CLI11.
    std::vector<std::string> opzioni_e_argomenti;
    // The words after the first "--". They are arguments whatever they look like, and any later
    // "--" is one of them.
    std::vector<std::string> solo_argomenti;
};

// Only the first "--" splits. Example: "vedi -- -x" gives ["vedi"] and ["-x"].
parole_della_riga dividi_al_separatore(const std::vector<std::string>& riga) {
    const auto separatore = std::find(riga.begin(), riga.end(), "--");
    if (separatore == riga.end()) {
        return {riga, {}};
    }
    return {{riga.begin(), separatore}, {separatore + 1, riga.end()}};
}

// A flag takes no value: CLI11 would read "--senza-linea=0" as the flag turned off.
void rifiuta_valori_delle_bandiere(const std::vector<std::string>& parole, const comando& c) {
    // Only words before "--" are examined. A word is refused only when it starts with "--",
    // contains '=', and its name before '=' is --help or a flag of the command. So "--lavori=2"
    // passes, while "--senza-linea=0" and "--help=x" throw.
    for (const std::string& parola : parole) {
        const std::size_t uguale = parola.find('=');
        if (!parola.starts_with("--") || uguale == std::string::npos) {
            continue;
        }
        const std::string nome = parola.substr(0, uguale);
        const bool bandiera =
            nome == "--help" || std::any_of(c.opzioni.begin(), c.opzioni.end(), [&](auto& o) {
                return o.nome == nome && o.valore.empty();
            });
        if (bandiera) {
            throw errore_uso("l'opzione " + nome + " non vuole un valore");
        }
    }
}

// The application CLI11 parses: a subcommand per definition, whose flags, option values
// and arguments go into the command's raccolta.
using raccolte = std::map<const CLI::App*, std::pair<const comando*, std::unique_ptr<raccolta>>>;

// allow_extras lets unknown words stay in remaining() instead of raising CLI11's own errors, so
// rifiuta_il_resto can word them in Italian. At most one subcommand may be chosen. Repeated valued
// options keep the last value given, so "--lavori=2 --lavori=4" yields 4. The positional
// "argomenti" takes any number of words. Each raccolta is bound to CLI11 before its unique_ptr
// moves into sotto; the move leaves the object where it is, so the bindings keep pointing at it.
void definisci(CLI::App& app, raccolte& sotto) {
    app.formatter(std::make_shared<formato_italiano>());
    app.set_help_flag("-h,--help", opzione_aiuto.descrizione);
    app.set_version_flag("--version", std::string(versione), "mostra la versione");
    app.allow_extras();
    app.require_subcommand(0, 1);
    for (const comando& c : comandi()) {
        CLI::App* s = app.add_subcommand(c.nome, c.riassunto);
        s->allow_extras();
        auto r = std::make_unique<raccolta>();
        for (const opzione& o : c.opzioni) {
            if (o.valore.empty()) {
                s->add_flag(o.nome, r->bandiere[o.nome], o.descrizione);
            } else {
                s->add_option(o.nome, r->valori[o.nome], o.descrizione)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
            }
        }
        s->add_option("argomenti", r->argomenti)->expected(0, -1)->allow_extra_args();
        sotto[s] = {&c, std::move(r)};
    }
}

// What is left after the parse that no definition takes: an unknown option, a word
// too many, or no command at all.
void rifiuta_il_resto(const CLI::App& app, const std::vector<CLI::App*>& scelti) {
    // No subcommand chosen: the first leftover word of the main application decides the message. A
    // leading '-' makes it an unknown option; anything else is an unknown command. When nothing is
    // left, no command was given at all.
    if (scelti.empty()) {
        const std::vector<std::string> resto = app.remaining();
        if (resto.empty()) {
            throw errore_uso("manca il comando");
        }
        throw errore_uso(resto[0].starts_with("-") ? opzione_sconosciuta(resto[0], nullptr)
                                                   : comando_sconosciuto(resto[0]));
    }
    // Only the first leftover is reported. It is treated as an unknown option, with suggestions
    // from that command's options, or as an extra argument.
    const std::vector<std::string> resto = scelti[0]->remaining();
    if (!resto.empty()) {
        throw errore_uso(resto[0].starts_with("-")
                             ? opzione_sconosciuta(resto[0], cerca_comando(scelti[0]->get_name()))
                             : "argomento in più: " + resto[0]);
    }
}

// The options given to command `c`, each checked against its definition.
std::map<std::string, std::string> opzioni_date(const comando& c, const CLI::App& sotto,
                                                raccolta& r) {
    // A flag is recorded, with an empty value, only when it was set. A valued option is recorded
    // only when it appeared on the line, which sotto.count reports. Options not given are
    // therefore absent, and parametri::valore and numero return nullopt so defaults apply.
    // Example: "--limite=-1" is refused here by numero with minimum 0, even before the command
    // runs.
    parametri p;
    for (const opzione& o : c.opzioni) {
        if (o.valore.empty()) {
            if (r.bandiere[o.nome]) {
                p.opzioni[o.nome] = "";
            }
        } else if (sotto.count(o.nome) > 0) {
            const std::string& v = r.valori[o.nome];
            if (!o.scelte.empty() &&
                std::find(o.scelte.begin(), o.scelte.end(), v) == o.scelte.end()) {
                throw errore_uso("l'opzione " + o.nome + " vuole " + o.valore + ", non \"" + v +
                                 "\"");
            }
            p.opzioni[o.nome] = v;
            if (o.valore == "N") {
                // A count: refused here, whether it is used or not.
                p.numero(o.nome, o.minimo);
            }
        }
    }
    return p.opzioni;
}

}  // namespace

// The order matters. The command is found first so that every message can name it. Flag values are
// refused before CLI11 could accept them. Then come the parse, the leftover check, the arguments
// after "--" appended, their placement by colloca, the option checks, and finally the command
// runs. Any errore_uso thrown on this path, including from inside the command, becomes one line on
// the error stream with the usage status. Other exceptions propagate.
int esegui_riga_di_comando(const std::vector<std::string>& riga, const flussi& f) {
    const parole_della_riga parole = dividi_al_separatore(riga);
    // The command named, for the messages: the first word that names one.
    const comando* scelto = nullptr;
    // The first word equal to a command name is taken. A word like "--formato=json" never matches,
    // since no command name starts with "--".
    for (const std::string& parola : parole.opzioni_e_argomenti) {
        if ((scelto = cerca_comando(parola)) != nullptr) {
            break;
        }
    }
    try {
        if (scelto) {
            rifiuta_valori_delle_bandiere(parole.opzioni_e_argomenti, *scelto);
        }
        CLI::App app("", "compattatore");
        raccolte sotto;
        definisci(app, sotto);
        try {
            // CLI11 takes the words of a vector last first.
            app.parse(std::vector<std::string>(parole.opzioni_e_argomenti.rbegin(),
                                               parole.opzioni_e_argomenti.rend()));
        } catch (const CLI::CallForHelp&) {
            // The help flag may come from the main application or from a subcommand. The text is
            // produced by formato_italiano, which picks the help according to the name of the
            // application it is asked about.
            f.uscita << app.help();
            return stato_uscita::fatto;
        } catch (const CLI::CallForVersion&) {
            // The version text is printed as the output, with status fatto, not as an error.
            f.uscita << versione << "\n";
            return stato_uscita::fatto;
        } catch (const CLI::ParseError& e) {
            // Every other CLI11 finding is reworded. The command found earlier lets the message
            // name the option concerned.
            throw errore_uso(in_italiano(e, scelto));
        }
        // rifiuta_il_resto throws when nothing was chosen, so scelti[0] is valid after it.
        const std::vector<CLI::App*> scelti = app.get_subcommands();
        rifiuta_il_resto(app, scelti);
        auto& [c, r] = sotto.at(scelti[0]);
        // The words after "--" follow the words CLI11 collected, so they always take the later
        // positions.
        r->argomenti.insert(r->argomenti.end(), parole.solo_argomenti.begin(),
                            parole.solo_argomenti.end());
        parametri p;
        p.argomenti = colloca(*c, r->argomenti);
        p.opzioni = opzioni_date(*c, *scelti[0], *r);
        // The command's return value is the process status. An errore_uso thrown inside it is
        // still caught below.
        return c->esegui(p, f);
    } catch (const errore_uso& e) {
        // Example: "compattatore vedi: manca l'argomento TRENO (...) (aiuto: compattatore help
        // vedi)". When no command was named, the pointer is to "--help".
        f.errori << "compattatore" << (scelto ? " " + scelto->nome : std::string()) << ": "
                 << e.what() << " (aiuto: compattatore "
                 << (scelto ? "help " + scelto->nome : std::string("--help")) << ")\n";
        return stato_uscita::uso_errato;
    }
}
