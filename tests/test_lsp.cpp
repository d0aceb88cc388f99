// The language server driven by a small scripted client: the framing and its faults, the
// lifecycle and its error codes, the pairing of a line file with its trains, and the text
// turned back into Windows-1252, a station named with "à" and "€" included. The server
// runs in this process on string streams, or, when COMPATTATORE_LSP names a command line
// (the Windows program under Wine), as that program fed the same bytes.
#include "compactor/righe_formato.h"
#include "tools/lsp/codifica.h"
#include "tools/lsp/messaggi.h"
#include "tools/lsp/protocollo.h"
#include "tools/strumento.h"

#include "aiuti.h"
#include "casi_correlati.h"
#include "generatore_coppie.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string leggi_tutto(const std::filesystem::path& file) {
    return leggi_file_intero(file);
}

using json = nlohmann::json;

std::string incornicia(const std::string& corpo) {
    return "Content-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
}
std::string richiesta(int id, const std::string& metodo, const json& parametri = json::object()) {
    return incornicia(
        json{{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", parametri}}.dump());
}
std::string notifica(const std::string& metodo, const json& parametri = json::object()) {
    return incornicia(json{{"jsonrpc", "2.0"}, {"method", metodo}, {"params", parametri}}.dump());
}
std::string avvio(const json& capacita = json::object()) {
    return richiesta(1, "initialize", {{"processId", nullptr}, {"capabilities", capacita}}) +
           notifica("initialized");
}
const std::string chiusura = richiesta(99, "shutdown") + notifica("exit");

struct conversazione {
    int stato = -1;
    std::vector<json> messaggi;
    std::string registro;

    // The answer to request `id`, or null.
    json risposta(int id) const {
        for (const json& m : messaggi) {
            if (m.contains("id") && m["id"] == id && !m.contains("method")) {
                return m;
            }
        }
        return nullptr;
    }
    // The last diagnostics published for `uri`, or null when none were.
    json diagnostiche(const std::string& uri) const {
        json ultime;
        for (const json& m : messaggi) {
            if (m.value("method", "") == "textDocument/publishDiagnostics" &&
                m["params"]["uri"] == uri) {
                ultime = m["params"]["diagnostics"];
            }
        }
        return ultime;
    }
};

// The server fed `ingresso` whole: in this process, or as the program COMPATTATORE_LSP
// names, its standard input and output through files.
conversazione parla(const std::string& ingresso, opzioni_lsp opzioni = {}) {
    conversazione c;
    std::string uscita;
    if (const char* programma = std::getenv("COMPATTATORE_LSP")) {
        cartella_temporanea cartella;
        scrivi_tutto(cartella / "ingresso", ingresso);
        const std::string comando =
            std::string(programma) + " lsp <'" + (cartella / "ingresso").string() + "' >'" +
            (cartella / "uscita").string() + "' 2>'" + (cartella / "registro").string() + "'";
        const int stato = std::system(comando.c_str());
        c.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
        uscita = leggi_tutto(cartella / "uscita");
        c.registro = leggi_tutto(cartella / "registro");
    } else {
        std::istringstream in(ingresso);
        std::ostringstream out;
        std::ostringstream log;
        server_lsp server(out, log, opzioni);
        c.stato = server.esegui(in);
        uscita = out.str();
        c.registro = log.str();
    }
    std::istringstream letto(uscita);
    lettore_messaggi lettore(letto);
    for (messaggio_letto m = lettore.leggi(); m.cosa != messaggio_letto::tipo::fine;
         m = lettore.leggi()) {
        EXPECT_EQ(m.cosa, messaggio_letto::tipo::corpo) << m.errore;
        if (m.cosa != messaggio_letto::tipo::corpo) {
            break;
        }
        c.messaggi.push_back(json::parse(m.corpo));
    }
    return c;
}

// A path as the editor names it (under Wine, on the drive that maps the Linux root).
std::string uri(const std::filesystem::path& file) {
    const char* unita = std::getenv("COMPATTATORE_LSP_UNITA");
    return unita != nullptr ? "file:///" + std::string(unita) + uri_da_percorso(file).substr(7)
                            : uri_da_percorso(file);
}

TEST(Lsp, CicloDiVitaEStatoDUscita) {
    const conversazione c = parla(avvio() + chiusura);
    EXPECT_EQ(c.stato, 0);
    const json inizio = c.risposta(1);
    ASSERT_TRUE(inizio.contains("result")) << inizio;
    EXPECT_EQ(inizio["result"]["serverInfo"]["name"], "compattatore");
    EXPECT_EQ(inizio["result"]["serverInfo"]["version"], VERSIONE_PROGRAMMI);
    const json& capacita = inizio["result"]["capabilities"];
    EXPECT_EQ(capacita["positionEncoding"], "utf-16");
    EXPECT_EQ(capacita["textDocumentSync"]["change"], 1);
    EXPECT_EQ(c.risposta(99)["result"], nullptr);
    // The client that offers utf-8 gets it.
    const conversazione utf8 =
        parla(avvio({{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}}) + chiusura);
    EXPECT_EQ(utf8.risposta(1)["result"]["capabilities"]["positionEncoding"], "utf-8");
    // exit without shutdown, and the end of input, end with status 1.
    EXPECT_EQ(parla(avvio() + notifica("exit")).stato, 1);
    EXPECT_EQ(parla(avvio()).stato, 1);
    EXPECT_EQ(parla("").stato, 1);
}

TEST(Lsp, CodiciDErrore) {
    struct caso {
        const char* nome;
        std::string messaggi;
        int id;  // the request whose answer is looked at; 0 for the one with a null id
        int codice;
    };
    const std::vector<caso> casi = {
        {"prima di initialize", richiesta(5, "textDocument/hover") + avvio(), 5, -32002},
        {"metodo sconosciuto", avvio() + richiesta(5, "textDocument/nonEsiste"), 5, -32601},
        {"parametri sbagliati", avvio() + richiesta(5, "textDocument/hover", {{"x", 1}}), 5,
         -32602},
        {"dopo shutdown", avvio() + richiesta(4, "shutdown") + richiesta(5, "textDocument/hover"),
         5, -32600},
        {"non è JSON", avvio() + incornicia("{\"jsonrpc\": \"2.0\", "), 0, -32700},
        {"un elenco", avvio() + incornicia("[1, 2]"), 0, -32600},
        {"senza jsonrpc", avvio() + incornicia(R"({"id": 5, "method": "shutdown"})"), 5, -32600},
        {"id di un tipo sbagliato",
         avvio() + incornicia(R"({"jsonrpc":"2.0","id":[1],"method":"shutdown"})"), 0, -32600},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.nome);
        const conversazione c = parla(k.messaggi + chiusura);
        json risposta;
        for (const json& m : c.messaggi) {
            if (m.contains("error") && m["id"] == (k.id == 0 ? json() : json(k.id))) {
                risposta = m;
            }
        }
        ASSERT_FALSE(risposta.is_null());
        EXPECT_EQ(risposta["error"]["code"], k.codice);
        // The server goes on: shutdown is still answered.
        EXPECT_EQ(c.stato, 0);
    }
    // An unknown notification is left alone: no message at all answers it.
    const conversazione c = parla(avvio() + notifica("$/qualcosa", {{"a", 1}}) + chiusura);
    EXPECT_EQ(c.messaggi.size(), 2u);
}

TEST(Lsp, CorniciGuaste) {
    // Each fault is followed by a good request, which is answered: the reader finds its
    // way to the next header.
    struct caso {
        const char* nome;
        std::string guasto;
    };
    const std::vector<caso> casi = {
        {"riga senza due punti", "questa non e' un'intestazione\r\n\r\n"},
        {"lunghezza non numerica", "Content-Length: dieci\r\n\r\n"},
        {"lunghezza negativa", "Content-Length: -4\r\n\r\n"},
        {"nessuna lunghezza", "Content-Type: application/json\r\n\r\n"},
        {"oltre il limite", "Content-Length: 2048\r\n\r\n" + std::string(2048, 'x')},
        {"corpo più lungo del dichiarato", "Content-Length: 2\r\n\r\n{}}}\r\n"},
        {"intestazione incollata", "xyzContent-Length: 2\r\n\r\n{}"},
        {"solo LF", "Content-Length: 2\n\n{}"},
        {"riga lunghissima", std::string(100000, 'a') + "\r\n\r\n"},
    };
    opzioni_lsp opzioni;
    opzioni.limite_messaggio = 1024;
    for (const caso& k : casi) {
        SCOPED_TRACE(k.nome);
        const conversazione c =
            parla(avvio() + k.guasto + richiesta(7, "shutdown") + notifica("exit"), opzioni);
        EXPECT_TRUE(c.risposta(7).contains("result"));
        EXPECT_EQ(c.stato, 0);
    }
    // A message cut short ends the server, after a line on its log.
    conversazione troncato = parla(avvio() + "Content-Length: 100\r\n\r\n{\"jsonrpc\"");
    if (std::getenv("COMPATTATORE_LSP") != nullptr &&
        troncato.registro.find("compattatore lsp:") == std::string::npos) {
        // Under Wine the redirected standard error once came back empty (1 run in 4, the
        // server's status right): one more conversation tells that from a lost line.
        troncato = parla(avvio() + "Content-Length: 100\r\n\r\n{\"jsonrpc\"");
    }
    EXPECT_EQ(troncato.stato, 1);
    EXPECT_NE(troncato.registro.find("compattatore lsp:"), std::string::npos);
}

TEST(Lsp, LettoreDeiMessaggi) {
    std::istringstream in(
        "Content-Length: 3\r\ncontent-type: x\r\n\r\nabc\r\n\r\nCONTENT-LENGTH:1\r\n\r\nz"
        "Content-Length: 9\r\n\r\nab");
    lettore_messaggi lettore(in);
    messaggio_letto m = lettore.leggi();
    EXPECT_EQ(m.cosa, messaggio_letto::tipo::corpo);
    EXPECT_EQ(m.corpo, "abc");
    m = lettore.leggi();
    EXPECT_EQ(m.corpo, "z");
    EXPECT_EQ(lettore.leggi().cosa, messaggio_letto::tipo::troncato);
    EXPECT_EQ(lettore.leggi().cosa, messaggio_letto::tipo::fine);
    EXPECT_EQ(valore_lunghezza(" 12 "), 12);
    EXPECT_EQ(valore_lunghezza("1e3"), -1);
    EXPECT_EQ(valore_lunghezza("99999999999999999999"), -1);
}

// The header a line opens with, for completion and the outline: indented or not, closed or
// not, and nothing for a row or for brackets inside one.
TEST(Lsp, IntestazioneDellaRiga) {
    const std::pair<std::string_view, std::string_view> casi[] = {
        {"[curve]", "[curve]"},     {" \t[Pendenze] nota, 3", "[Pendenze]"},
        {"[montagne", "[montagne"}, {"cartello_indicatore, 800, [X]", ""},
        {"- [cartelli] -", ""},     {" \t", ""},
    };
    for (const auto& [riga, attesa] : casi) {
        EXPECT_EQ(intestazione_della_riga(riga), attesa) << riga;
    }
}

TEST(Lsp, TestoInWindows1252EColonne) {
    struct caso {
        std::string utf8;
        std::string bytes;
        std::size_t colonna;    // a byte of line 1
        uint32_t utf16, utf8_;  // where the editor counts it
        std::size_t persi;
    };
    const std::vector<caso> casi = {
        {"a\xC3\xA0"
         "b",
         "a\xE0"
         "b",
         2, 2, 3, 0},  // à
        {"\xE2\x82\xAC"
         "x",
         "\x80x", 1, 1, 3, 0},  // €
        {"\xC2\x80\xC2\x9F"
         "x",
         "\x80\x9F"
         "x",
         2, 2, 4, 0},  // U+0080, U+009F
        {"\xC5\x82"
         "x",
         "?x", 1, 1, 2, 1},  // ł
        {"\xEF\xBF\xBD"
         "x",
         "?x", 1, 1, 3, 1},  // U+FFFD
        {"\xF0\x9D\x84\x9E"
         "x",
         "?x", 1, 2, 4, 1},  // outside the BMP
        {"\xFF"
         "x",
         "?x", 1, 1, 1, 1},  // no UTF-8
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.bytes);
        const testo_sorgente t16 =
            testo_sorgente::dall_editor(k.utf8 + "\r\nriga due\n", unita_colonne::utf16);
        const testo_sorgente t8 =
            testo_sorgente::dall_editor(k.utf8 + "\r\nriga due\n", unita_colonne::utf8);
        EXPECT_EQ(t16.bytes(), k.bytes + "\r\nriga due\n");
        EXPECT_EQ(t16.riga(1), k.bytes);
        EXPECT_EQ(t16.riga(2), "riga due");
        EXPECT_EQ(t16.carattere(1, k.colonna), k.utf16);
        EXPECT_EQ(t8.carattere(1, k.colonna), k.utf8_);
        EXPECT_EQ(t16.colonna(1, k.utf16), k.colonna);
        EXPECT_EQ(t8.colonna(1, k.utf8_), k.colonna);
        EXPECT_EQ(t16.persi().size(), k.persi);
        EXPECT_EQ(t16.carattere(2, 4), 4u);
    }
    EXPECT_EQ(percorso_da_uri("file:///tmp/a%20b/%C3%A0.txt"),
              std::filesystem::path(u8"/tmp/a b/\u00e0.txt"));
    EXPECT_EQ(uri_da_percorso(u8"/tmp/a b/\u00e0.txt"), "file:///tmp/a%20b/%C3%A0.txt");
}

// The carried scenario exported into a fresh folder, for the tests of documents.
class LspScenario : public ::testing::Test {
protected:
    void SetUp() override {
        std::ostringstream nomi;
        comando_esporta(cartella.percorso(), nomi);
        linea = leggi_tutto(file_linea());
        treno = leggi_tutto(file_treno());
    }
    std::filesystem::path file_linea() const {
        return nomi_file::sorgente_linea(cartella.percorso(), identita_predefinita());
    }
    std::filesystem::path file_treno() const {
        return nomi_file::sorgente_treno(cartella.percorso(), identita_predefinita());
    }
    static std::string sostituisci(std::string testo, const std::string& da, const std::string& a) {
        const std::size_t dove = testo.find(da);
        EXPECT_NE(dove, std::string::npos) << da;
        return dove == std::string::npos ? testo : testo.replace(dove, da.size(), a);
    }
    static std::string apri(const std::string& u, const std::string& testo) {
        return notifica(
            "textDocument/didOpen",
            {{"textDocument",
              {{"uri", u}, {"languageId", "orvesa"}, {"version", 1}, {"text", testo}}}});
    }
    static std::string cambia(const std::string& u, int versione, const std::string& testo) {
        return notifica("textDocument/didChange",
                        {{"textDocument", {{"uri", u}, {"version", versione}}},
                         {"contentChanges", json::array({{{"text", testo}}})}});
    }
    // The messages of the checker's list for the files on disk, as the server shows them.
    std::multiset<std::string> di_controlla(const std::filesystem::path& file) const {
        std::multiset<std::string> messaggi;
        for (const segnalazione& s :
             controlla_sorgenti(cartella.percorso(), identita_predefinita(), false)) {
            if ((s.origine ? s.origine->file : s.file) == file) {
                std::string m = s.problema ? "problema " + std::to_string(*s.codice) : "avviso";
                if (s.posizione) {
                    m += " a " + std::to_string(*s.posizione) + " m";
                }
                messaggi.insert(m + ": " + s.messaggio);
            }
        }
        return messaggi;
    }
    static std::multiset<std::string> messaggi(const json& diagnostiche) {
        std::multiset<std::string> m;
        for (const json& d : diagnostiche) {
            m.insert(d["message"].get<std::string>());
        }
        return m;
    }

    cartella_temporanea cartella;
    std::string linea, treno;
};

TEST_F(LspScenario, UnaModificaControllaLaCoppiaEPubblicaPerEntrambi) {
    // On disk, a station off its multiple of 50 m in the train file.
    const std::string treno_guasto = sostituisci(treno, "stazione,    3100,", "stazione,    3110,");
    scrivi_tutto(file_treno(), treno_guasto);
    // In the editor, a misspelt keyword in the line file, not saved.
    const std::string linea_modificata = sostituisci(linea, "pendenza,  850 ", "pendenzza,  850 ");
    const std::string ul = uri(file_linea());
    const std::string ut = uri(file_treno());
    const conversazione c = parla(avvio() + apri(ul, linea) + cambia(ul, 2, linea_modificata) +
                                  richiesta(3, "textDocument/codeAction",
                                            {{"textDocument", {{"uri", ul}}},
                                             {"range",
                                              {{"start", {{"line", 0}, {"character", 0}}},
                                               {"end", {{"line", 5000}, {"character", 0}}}}},
                                             {"context", {{"diagnostics", json::array()}}}}) +
                                  chiusura);
    EXPECT_EQ(c.stato, 0);
    const json sulla_linea = c.diagnostiche(ul);
    const json sul_treno = c.diagnostiche(ut);
    ASSERT_TRUE(sulla_linea.is_array());
    ASSERT_TRUE(sul_treno.is_array()) << "the train file on disk is checked and published too";
    // The same list as controlla on the same texts, message for message.
    scrivi_tutto(file_linea(), linea_modificata);
    EXPECT_EQ(messaggi(sulla_linea), di_controlla(file_linea()));
    EXPECT_EQ(messaggi(sul_treno), di_controlla(file_treno()));
    ASSERT_FALSE(sul_treno.empty());
    bool problema_8 = false;
    for (const json& d : sul_treno) {
        if (d["code"] == 8) {
            problema_8 = true;
            EXPECT_EQ(d["severity"], 1);
            EXPECT_EQ(d["source"], "compattatore");
            // The range covers exactly the field "3110".
            const std::size_t inizio_riga = treno_guasto.find("stazione,    3110,");
            const int riga = static_cast<int>(
                std::count(treno_guasto.begin(), treno_guasto.begin() + inizio_riga, '\n'));
            EXPECT_EQ(d["range"]["start"], (json{{"line", riga}, {"character", 13}}));
            EXPECT_EQ(d["range"]["end"], (json{{"line", riga}, {"character", 17}}));
        }
    }
    EXPECT_TRUE(problema_8);
    // The misspelt keyword: a warning by name, and its hint as a quick fix.
    bool parola = false;
    for (const json& d : sulla_linea) {
        if (d["code"] == "campo_sconosciuto") {
            parola = true;
            EXPECT_EQ(d["severity"], 2);
        }
    }
    EXPECT_TRUE(parola);
    const json azioni = c.risposta(3).at("result");
    ASSERT_EQ(azioni.size(), 1u) << azioni;
    EXPECT_EQ(azioni[0]["edit"]["changes"][ul][0]["newText"], "pendenza");
}

// A misspelt section header holding a row keyword: a warning at the header, whose nearest
// section is offered as the quick fix that replaces the whole header.
TEST_F(LspScenario, UnaSezioneSconosciutaHaLaSuaCorrezione) {
    const std::string modificata = sostituisci(linea, "[montagne]", "[montagna]");
    const int riga = static_cast<int>(
        std::count(modificata.begin(), modificata.begin() + modificata.find("[montagna]"), '\n'));
    const std::string ul = uri(file_linea());
    const conversazione c = parla(avvio() + apri(ul, modificata) +
                                  richiesta(2, "textDocument/codeAction",
                                            {{"textDocument", {{"uri", ul}}},
                                             {"range",
                                              {{"start", {{"line", riga}, {"character", 0}}},
                                               {"end", {{"line", riga}, {"character", 10}}}}},
                                             {"context", {{"diagnostics", json::array()}}}}) +
                                  chiusura);
    EXPECT_EQ(c.stato, 0);
    const json intervallo = {{"start", {{"line", riga}, {"character", 0}}},
                             {"end", {{"line", riga}, {"character", 10}}}};
    int avvisi = 0;
    for (const json& d : c.diagnostiche(ul)) {
        if (d["code"] == "sezione_sconosciuta") {
            ++avvisi;
            EXPECT_EQ(d["severity"], 2);
            EXPECT_EQ(d["range"], intervallo);
            EXPECT_EQ(d["message"],
                      "avviso: sezione sconosciuta; forse [montagne]? \xC3\x88 letta come riga "
                      "\"montagna\"");
        }
    }
    EXPECT_EQ(avvisi, 1);
    const json azioni = c.risposta(2).at("result");
    ASSERT_EQ(azioni.size(), 1u) << azioni;
    EXPECT_EQ(azioni[0]["edit"]["changes"][ul][0]["newText"], "[montagne]");
    EXPECT_EQ(azioni[0]["edit"]["changes"][ul][0]["range"], intervallo);
}

// A problem that concerns a second row carries it as related information: the other row's
// field and what the note says there.
TEST(Lsp, UnProblemaTraDueRigheHaLAltraComeInformazioneCorrelata) {
    for (const casi_correlati::caso& c : casi_correlati::tutti()) {
        SCOPED_TRACE(c.nome);
        cartella_temporanea cartella;
        const auto file = [&](bool nel_treno) {
            return nel_treno
                       ? nomi_file::sorgente_treno(cartella.percorso(), identita_predefinita())
                       : nomi_file::sorgente_linea(cartella.percorso(), identita_predefinita());
        };
        scrivi_tutto(file(false), c.linea);
        scrivi_tutto(file(true), c.treno);
        const std::string u = uri(file(c.nel_treno));
        const conversazione k = parla(
            avvio() +
            notifica("textDocument/didOpen", {{"textDocument",
                                               {{"uri", u},
                                                {"languageId", "orvesa"},
                                                {"version", 1},
                                                {"text", c.nel_treno ? c.treno : c.linea}}}}) +
            chiusura);
        json attese = json::array();
        for (const casi_correlati::nota_attesa& n : c.note) {
            const json inizio = {{"line", n.riga - 1}, {"character", n.colonna - 1}};
            const json fine = {{"line", n.riga - 1}, {"character", n.testo_riga.size()}};
            attese.push_back(
                {{"location",
                  {{"uri", uri(file(n.nel_treno))}, {"range", {{"start", inizio}, {"end", fine}}}}},
                 {"message", n.messaggio}});
        }
        int trovate = 0;
        for (const json& d : k.diagnostiche(u)) {
            if (d["code"] == c.codice) {
                ++trovate;
                EXPECT_EQ(d["range"]["start"]["line"], c.riga - 1);
                EXPECT_EQ(d["relatedInformation"], attese);
            }
        }
        EXPECT_EQ(trovate, 1);
    }
}

// On sources with several problems at once, the server publishes controlla's list, each
// entry once, on the file it names (an entry that names none on the line file): so every
// problem that compatta prints reaches the editor too.
TEST_F(LspScenario, OgniVoceDiControllaUnaVoltaSuSorgentiConPiuProblemi) {
    generatore_coppie generatore;
    const std::string ul = uri(file_linea());
    const std::string ut = uri(file_treno());
    int con_piu_problemi = 0;
    for (int n = 0; n < 60; ++n) {
        const auto [l, t] = generatore.coppia();
        const auto con_crlf = [](const std::vector<std::string>& righe) {
            std::string testo;
            for (const std::string& r : righe) {
                testo += r + "\r\n";
            }
            return testo;
        };
        scrivi_tutto(file_linea(), con_crlf(l));
        scrivi_tutto(file_treno(), con_crlf(t));
        SCOPED_TRACE(unisci(t));
        const conversazione c =
            parla(avvio() + apri(ul, con_crlf(l)) + apri(ut, con_crlf(t)) + chiusura);
        std::multiset<std::string> attese_linea, attese_treno;
        int problemi = 0;
        for (const segnalazione& s :
             controlla_sorgenti(cartella.percorso(), identita_predefinita(), false)) {
            std::string m = s.problema ? "problema " + std::to_string(*s.codice) : "avviso";
            if (s.posizione) {
                m += " a " + std::to_string(*s.posizione) + " m";
            }
            const std::filesystem::path f = s.origine ? s.origine->file : s.file;
            (f == file_treno() ? attese_treno : attese_linea).insert(m + ": " + s.messaggio);
            problemi += s.problema ? 1 : 0;
        }
        EXPECT_EQ(messaggi(c.diagnostiche(ul)), attese_linea);
        EXPECT_EQ(messaggi(c.diagnostiche(ut)), attese_treno);
        con_piu_problemi += problemi > 1 ? 1 : 0;
    }
    EXPECT_GE(con_piu_problemi, 10);
}

TEST_F(LspScenario, HoverMostraLeCelleEIRecordCheLaRigaScrive) {
    // What a row became in the model: the line's first maximum-speed sign (800 m, 85 km/h)
    // stands on cell 17, 850 to 900 m, with its speed in valore1 as 1700; the train's
    // station at 3100 m leaving at 17:31:30 holds its time in seconds in its record.
    const std::string ul = uri(file_linea());
    const std::string ut = uri(file_treno());
    const auto riga_di = [](const std::string& testo, const std::string& inizio) {
        const std::size_t dove = testo.find(inizio);
        EXPECT_NE(dove, std::string::npos) << inizio;
        return static_cast<int>(std::count(testo.begin(), testo.begin() + dove, '\n'));
    };
    const auto chiedi = [](int id, const std::string& u, int riga) {
        return richiesta(
            id, "textDocument/hover",
            {{"textDocument", {{"uri", u}}}, {"position", {{"line", riga}, {"character", 2}}}});
    };
    const int cartello = riga_di(linea, "indicatori_vmax,  800,");
    const int stazione = riga_di(treno, "stazione,    3100,");
    const conversazione c = parla(avvio() + apri(ul, linea) + apri(ut, treno) +
                                  chiedi(2, ul, cartello) + chiedi(3, ut, stazione) + chiusura);
    EXPECT_EQ(c.stato, 0);
    const std::string sul_cartello = c.risposta(2).at("result").at("contents").at("value");
    EXPECT_NE(sul_cartello.find("cella 17 (850 – 900 m): `tipo=6 valore1=1700"), std::string::npos)
        << sul_cartello;
    EXPECT_NE(sul_cartello.find("cartello velocità massima"), std::string::npos) << sul_cartello;
    const std::string sulla_stazione = c.risposta(3).at("result").at("contents").at("value");
    const std::size_t voce = sulla_stazione.find("- voce ");
    ASSERT_NE(voce, std::string::npos) << sulla_stazione;
    const std::string record = sulla_stazione.substr(voce, sulla_stazione.find('\n', voce) - voce);
    for (const std::string& atteso :
         std::vector<std::string>{"dato3=3100", "nome=\"ORVESA SAN FIRMO\"",
                                  "dato_finale=" + std::to_string((17 * 60 + 31) * 60 + 30)}) {
        EXPECT_NE(record.find(atteso), std::string::npos) << atteso << " in " << record;
    }
}

// Hover and outline take a row's fields where the checker's reading took them: a quoted
// name keeps its comma, blanks separate numbers, a row may go on on the next line, and a
// comment field gives its place to the next.
TEST_F(LspScenario, HoverESimboliPrendonoICampiDallaLettura) {
    struct caso {
        const char* riga;    // as the carried train file has it
        const char* invece;  // what the test writes instead
        const char* dove;    // the hover stands on this text
        std::vector<std::string> attese;
    };
    const std::vector<caso> casi = {
        {"ORVESA SAN FIRMO",
         "\"Bivio, Nord\"",
         "Bivio",
         {"- nome: `\"Bivio, Nord\"`", "- posizione (m): `3100`"}},
        {"orologio,    17              27            30 ",
         "orologio,    17              27            30 ",
         "27",
         {"**orologio**", "- ore (h): `17`", "- minuti (min): `27`", "- secondi (s): `30`"}},
        {"velocita,     800,    90",
         "velocita,     800\r\n        90",
         "      90",
         {"**velocità**", "- posizione (m): `800`", "- velocità (km/h): `90`"}},
        {"velocita,    2050,   110",
         "- nota -, velocita,    2050,   110",
         "nota",
         {"**velocità**", "- posizione (m): `2050`", "- velocità (km/h): `110`"}},
    };
    std::string testo = treno;
    for (const caso& c : casi) {
        testo = sostituisci(testo, c.riga, c.invece);
    }
    const std::string ut = uri(file_treno());
    std::string conversazione_ = avvio() + apri(uri(file_linea()), linea) + apri(ut, testo);
    int id = 2;
    for (const caso& c : casi) {
        const std::size_t dove = testo.find(c.dove);
        const std::size_t inizio_riga = testo.rfind('\n', dove) + 1;
        const int riga = static_cast<int>(std::count(testo.begin(), testo.begin() + dove, '\n'));
        conversazione_ +=
            richiesta(id++, "textDocument/hover",
                      {{"textDocument", {{"uri", ut}}},
                       {"position", {{"line", riga}, {"character", dove - inizio_riga + 1}}}});
    }
    conversazione_ +=
        richiesta(id, "textDocument/documentSymbol", {{"textDocument", {{"uri", ut}}}}) + chiusura;
    const conversazione c = parla(conversazione_);
    for (std::size_t i = 0; i < casi.size(); ++i) {
        const json risposta = c.risposta(static_cast<int>(i) + 2).at("result");
        ASSERT_TRUE(risposta.is_object()) << casi[i].invece;
        const std::string testo_hover = risposta.at("contents").at("value");
        for (const std::string& attesa : casi[i].attese) {
            EXPECT_NE(testo_hover.find(attesa), std::string::npos) << attesa << " in\n"
                                                                   << testo_hover;
        }
    }
    bool trovata = false;
    const json simboli = c.risposta(id)["result"];
    for (const json& sezione : simboli) {
        for (const json& s : sezione.value("children", json::array())) {
            trovata = trovata || (s["name"] == "\"Bivio, Nord\"" && s["detail"] == "3100 m");
        }
    }
    EXPECT_TRUE(trovata) << c.risposta(id);
}

TEST_F(LspScenario, ChiusuraENomeConAccentoEEuro) {
    // A station named with "à" and "€", and an unmappable "ł" in a sign's text: the
    // checker reads the Windows-1252 bytes, and "ł" is a warning where it stands.
    const std::string ut = uri(file_treno());
    const std::string ul = uri(file_linea());
    std::string testo = sostituisci(treno, "ORVESA SAN FIRMO", "CITT\xC3\x80 \xE2\x82\xAC");
    testo = sostituisci(testo, "stazione,    3100,", "stazione,    3110,");
    std::string testo_linea =
        sostituisci(linea, "(Galleria Capo Orvino)", "(Galleria \xC5\x81upo)");
    const conversazione c =
        parla(avvio() + apri(ut, testo) + apri(ul, testo_linea) +
              richiesta(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", ut}}}}) +
              notifica("textDocument/didClose", {{"textDocument", {{"uri", ut}}}}) +
              notifica("textDocument/didClose", {{"textDocument", {{"uri", ul}}}}) + chiusura);
    EXPECT_EQ(c.stato, 0);
    // The symbol is the station's name as the checker read it, turned back to UTF-8.
    bool trovata = false;
    const json simboli = c.risposta(2)["result"];
    for (const json& sezione : simboli) {
        for (const json& s : sezione.value("children", json::array())) {
            trovata =
                trovata || (s["name"] == "CITT\xC3\x80 \xE2\x82\xAC" && s["detail"] == "3110 m");
        }
    }
    EXPECT_TRUE(trovata) << c.risposta(2);
    // Before the closes, the "ł" was a warning at its place; after them, both files'
    // diagnostics are cleared, as nothing of the scenario is open.
    bool avviso = false;
    for (const json& m : c.messaggi) {
        if (m.value("method", "") == "textDocument/publishDiagnostics" &&
            m["params"]["uri"] == ul) {
            for (const json& d : m["params"]["diagnostics"]) {
                avviso = avviso || d["code"] == "carattere_non_rappresentabile";
            }
        }
    }
    EXPECT_TRUE(avviso);
    EXPECT_EQ(c.diagnostiche(ut), json::array());
    EXPECT_EQ(c.diagnostiche(ul), json::array());
}

TEST_F(LspScenario, FileCambiatiSulDiscoEUnTettoPerFile) {
    // Only the line file is open; the train file changes on disk behind the editor's back
    // and the client says so: the train is checked again and published. In this process
    // only, as the disk changes between two parts of the conversation.
    if (std::getenv("COMPATTATORE_LSP") != nullptr) {
        GTEST_SKIP();
    }
    const std::string ul = uri(file_linea());
    const std::string ut = uri(file_treno());
    const std::string prima =
        avvio() + apri(ul, linea) +
        richiesta(2, "textDocument/hover",
                  {{"textDocument", {{"uri", ul}}}, {"position", {{"line", 0}, {"character", 0}}}});
    const std::string poi = notifica("workspace/didChangeWatchedFiles",
                                     {{"changes", json::array({{{"uri", ut}, {"type", 2}}})}}) +
                            chiusura;
    const auto conversa = [&](opzioni_lsp opzioni) {
        scrivi_tutto(file_treno(), treno);
        std::ostringstream uscita;
        std::ostringstream registro;
        server_lsp server(uscita, registro, opzioni);
        std::istringstream parte_uno(prima);
        server.esegui(parte_uno);
        const std::size_t pubblicati_prima = uscita.str().size();
        scrivi_tutto(file_treno(), sostituisci(treno, "stazione,    3100,", "stazione,    3110,"));
        std::istringstream parte_due(poi);
        EXPECT_EQ(server.esegui(parte_due), 0);
        conversazione c;
        std::istringstream letto(uscita.str().substr(pubblicati_prima));
        lettore_messaggi lettore(letto);
        for (messaggio_letto m = lettore.leggi(); m.cosa == messaggio_letto::tipo::corpo;
             m = lettore.leggi()) {
            c.messaggi.push_back(json::parse(m.corpo));
        }
        return c;
    };
    // The station off its multiple, and the rows never read after it: two entries.
    const conversazione c = conversa({});
    ASSERT_TRUE(c.diagnostiche(ut).is_array());
    EXPECT_EQ(c.diagnostiche(ut).size(), 2u) << c.diagnostiche(ut);
    // With a cap of one per file, the first of them and the line that counts the other.
    opzioni_lsp opzioni;
    opzioni.limite_per_file = 1;
    const conversazione tetto = conversa(opzioni);
    ASSERT_EQ(tetto.diagnostiche(ut).size(), 2u) << tetto.diagnostiche(ut);
    EXPECT_EQ(tetto.diagnostiche(ut)[0]["code"], 8);
    EXPECT_EQ(tetto.diagnostiche(ut)[1]["code"], "segnalazioni_non_mostrate");
    EXPECT_NE(tetto.diagnostiche(ut)[1]["message"].get<std::string>().find("1 segnalazione in più"),
              std::string::npos)
        << tetto.diagnostiche(ut)[1];
}

TEST_F(LspScenario, CompattazioneAlSalvataggioSenzaAttendereIlBlocco) {
    // The switch on: a save compacts the scenario on disk; while another run holds the
    // folder's lock, the save is skipped with a message, and nothing waits. In this process
    // only: Wine's lock is not the Linux one.
    if (std::getenv("COMPATTATORE_LSP") != nullptr) {
        GTEST_SKIP();
    }
    const std::string ut = uri(file_treno());
    const std::string salva = notifica("textDocument/didSave", {{"textDocument", {{"uri", ut}}}});
    const std::string inizio =
        richiesta(1, "initialize",
                  {{"capabilities", json::object()},
                   {"initializationOptions", {{"compattaAlSalvataggio", true}}}}) +
        notifica("initialized") + apri(ut, treno);
    const std::filesystem::path sim =
        nomi_file::voci_compatte(cartella.percorso(), identita_predefinita());
    {
        const blocco_cartella altro(cartella.percorso(), "prova");
        const conversazione c = parla(inizio + salva + chiusura);
        EXPECT_EQ(c.stato, 0);
        bool detto = false;
        for (const json& m : c.messaggi) {
            detto = detto || (m.value("method", "") == "window/showMessage" &&
                              m["params"]["message"].get<std::string>().find("saltata") !=
                                  std::string::npos);
        }
        EXPECT_TRUE(detto);
        EXPECT_FALSE(std::filesystem::exists(sim));
    }
    const conversazione c = parla(inizio + salva + chiusura);
    EXPECT_EQ(c.stato, 0);
    EXPECT_TRUE(std::filesystem::exists(sim));
}

}  // namespace
