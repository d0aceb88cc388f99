// The framing of the editor's messages, read byte by byte for the headers and in one
// piece for the body.
#include "tools/lsp/messaggi.h"

#include "compactor/testo.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>
#include <utility>

namespace {

// Compares byte by byte after std::tolower. The cast to unsigned char keeps bytes above 127 in the
// range tolower accepts. Lengths must match first, so "content-length" equals "Content-Length" but
// "Content-Lengthx" does not.
bool uguale_senza_maiuscole(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns the first start position whose slice matches ignoring case, trying every offset in turn.
// A text shorter than what is sought returns npos at once.
std::size_t trova_senza_maiuscole(std::string_view testo, std::string_view cercato) {
    if (testo.size() < cercato.size()) {
        return std::string_view::npos;
    }
    // Written as i + size <= size so the unsigned subtraction that could wrap is never needed.
    for (std::size_t i = 0; i + cercato.size() <= testo.size(); ++i) {
        if (uguale_senza_maiuscole(testo.substr(i, cercato.size()), cercato)) {
            return i;
        }
    }
    return std::string_view::npos;
}

constexpr std::string_view nome_lunghezza = "Content-Length";

}  // namespace

// Blanks are trimmed first, then every remaining byte must be a digit, so signs, hex and inner
// blanks all give -1. At most 18 digits keeps n below 10^18, so n * 10 + digit cannot pass the
// long long limit. Example: " 42 " gives 42, "+5" gives -1, "" gives -1.
long long valore_lunghezza(std::string_view valore) {
    valore = senza_blanchi(valore);
    if (valore.empty() || valore.size() > 18) {
        return -1;
    }
    long long n = 0;
    for (const char c : valore) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

lettore_messaggi::lettore_messaggi(std::istream& ingresso, std::size_t limite)
    : ingresso_(ingresso), limite_(limite) {}

// in_avail only counts bytes already in the stream buffer, so a true answer promises data without
// a blocking read. A stream with no buffer answers false.
bool lettore_messaggi::altro_in_attesa() const {
    return ingresso_.rdbuf() != nullptr && ingresso_.rdbuf()->in_avail() > 0;
}

// Reads through sbumpc one byte at a time so nothing past the '\n' is taken from the buffer, which
// leaves the body whole for sgetn. Bytes past limite_riga are consumed but not kept, so a long
// line still ends where it should.
bool lettore_messaggi::leggi_riga(std::string& riga, bool& troncata) {
    riga.clear();
    troncata = false;
    std::streambuf* sb = ingresso_.rdbuf();
    bool letto = false;
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // End of input after some bytes of a line marks it cut short and still returns true.
            // End of input before any byte returns false.
            troncata = letto;
            return letto;
        }
        letto = true;
        if (c == '\n') {
            break;
        }
        if (riga.size() < limite_riga) {
            riga.push_back(static_cast<char>(c));
        }
    }
    // Only one '\r' is dropped, which turns a CRLF ending into the same line an LF ending gives.
    if (!riga.empty() && riga.back() == '\r') {
        riga.pop_back();
    }
    return true;
}

namespace {

// A result with only its kind and error set; corpo stays empty.
messaggio_letto fallito(messaggio_letto::tipo cosa, std::string errore) {
    messaggio_letto m;
    m.cosa = cosa;
    m.errore = std::move(errore);
    return m;
}

// One header line: a Content-Length sets `lunghezza` (or `errore`); anything else that is
// not a header sets `errore`.
void leggi_intestazione(std::string_view r, long long& lunghezza, std::string& errore) {
    // The name is what comes before the first colon. A line with no colon, an empty name or a
    // blank inside the name is not a well-formed header. The same is true of a name other than
    // Content-Length when "Content-Length:" appears later in the line. Example: "}Content-Length:
    // 12" has the name "}Content-Length", and the search finds the real header at offset 1.
    const std::size_t due_punti = r.find(':');
    std::string_view nome = due_punti == std::string_view::npos ? r : r.substr(0, due_punti);
    if (due_punti == std::string_view::npos || nome.empty() ||
        nome.find_first_of(" \t") != std::string_view::npos ||
        (!uguale_senza_maiuscole(nome, nome_lunghezza) &&
         trova_senza_maiuscole(r, std::string(nome_lunghezza) + ":") != std::string_view::npos)) {
        // Not a header: the rest of a body whose length was wrong, or noise. A
        // Content-Length glued to its end is still found.
        const std::size_t dove = trova_senza_maiuscole(r, std::string(nome_lunghezza) + ":");
        if (dove == std::string_view::npos) {
            errore = "riga di intestazione non valida";
            return;
        }
        // From here r starts at the found name, so nome is exactly its 14 bytes and the value
        // begins after the colon.
        r = r.substr(dove);
        nome = r.substr(0, nome_lunghezza.size());
    }
    if (uguale_senza_maiuscole(nome, nome_lunghezza)) {
        // nome.size() + 1 skips the colon in both cases, because nome ends right before it.
        const long long n = valore_lunghezza(r.substr(nome.size() + 1));
        // A later valid Content-Length overwrites lunghezza, so the last one wins. errore is kept
        // only for the report made when no length was usable.
        if (n < 0) {
            errore = "Content-Length non valido";
        } else {
            lunghezza = n;
        }
    }
    // Content-Type and any other header are left as they are.
}

}  // namespace

// lunghezza starts at -1 so a header block without a valid Content-Length is caught at the end.
std::optional<messaggio_letto> lettore_messaggi::leggi_intestazioni(long long& lunghezza) {
    lunghezza = -1;
    std::string errore;
    std::string riga;
    bool troncata = false;
    bool alcuna_riga = false;
    for (;;) {
        // leggi_riga returned false, so input ended on a line boundary. With no header seen this
        // is the clean end (tipo::fine is the default kind).
        if (!leggi_riga(riga, troncata)) {
            // End of input: between messages only when no header had begun.
            return alcuna_riga ? fallito(messaggio_letto::tipo::troncato,
                                         "l'ingresso finisce dentro le intestazioni")
                               : messaggio_letto{};
        }
        // Input ended in the middle of a header line.
        if (troncata) {
            return fallito(messaggio_letto::tipo::troncato,
                           "l'ingresso finisce dentro le intestazioni");
        }
        // The empty line ends the headers only once a header has been read.
        if (riga.empty()) {
            if (!alcuna_riga) {
                continue;  // blank lines between messages
            }
            break;
        }
        alcuna_riga = true;
        leggi_intestazione(riga, lunghezza, errore);
    }
    // A bad header is reported only when no Content-Length was usable. Beside a valid length it is
    // ignored.
    if (lunghezza < 0) {
        return fallito(messaggio_letto::tipo::intestazione_errata,
                       errore.empty() ? "manca Content-Length" : errore);
    }
    return std::nullopt;
}

// The buffer is 16 KiB on the stack. Exactly lunghezza bytes are consumed, and the result is
// troppo_lungo even when the whole body was skipped.
messaggio_letto lettore_messaggi::salta_corpo(unsigned long long lunghezza) {
    // Skipped in pieces, so that the next message is read where it begins.
    char scarto[1 << 14];
    for (unsigned long long resto = lunghezza; resto > 0;) {
        const std::streamsize letti = ingresso_.rdbuf()->sgetn(
            scarto,
            static_cast<std::streamsize>(std::min<unsigned long long>(resto, sizeof scarto)));
        // sgetn returns 0 at the end of input, so a body cut short ends the skip as truncated.
        if (letti <= 0) {
            return fallito(messaggio_letto::tipo::troncato,
                           "l'ingresso finisce dentro un messaggio troppo lungo");
        }
        resto -= static_cast<unsigned long long>(letti);
    }
    return fallito(messaggio_letto::tipo::troppo_lungo,
                   "Content-Length " + std::to_string(lunghezza) + " oltre il limite di " +
                       std::to_string(limite_) + " byte");
}

// The body is sized up front. sgetn may return fewer bytes than asked, so the loop reads until the
// body is full or input ends.
messaggio_letto lettore_messaggi::leggi_corpo(std::size_t lunghezza) {
    messaggio_letto m;
    m.corpo.resize(lunghezza);
    std::size_t letti = 0;
    while (letti < m.corpo.size()) {
        const std::streamsize n = ingresso_.rdbuf()->sgetn(
            m.corpo.data() + letti, static_cast<std::streamsize>(m.corpo.size() - letti));
        if (n <= 0) {
            return fallito(messaggio_letto::tipo::troncato,
                           "l'ingresso finisce dopo " + std::to_string(letti) + " dei " +
                               std::to_string(lunghezza) + " byte del messaggio");
        }
        letti += static_cast<std::size_t>(n);
    }
    m.cosa = messaggio_letto::tipo::corpo;
    return m;
}

// Reaching past leggi_intestazioni means lunghezza is 0 or more, so the unsigned casts keep its
// value. After the limit check, the size_t cast cannot lose bytes.
messaggio_letto lettore_messaggi::leggi() {
    long long lunghezza = -1;
    if (std::optional<messaggio_letto> finito = leggi_intestazioni(lunghezza)) {
        return std::move(*finito);
    }
    if (static_cast<unsigned long long>(lunghezza) > limite_) {
        return salta_corpo(static_cast<unsigned long long>(lunghezza));
    }
    return leggi_corpo(static_cast<std::size_t>(lunghezza));
}

void scrivi_messaggio(std::ostream& uscita, std::string_view corpo) {
    // The length is the byte count of the body, which the editor uses to find where the next
    // message starts. The flush sends the message at once.
    uscita << "Content-Length: " << corpo.size() << "\r\n\r\n" << corpo;
    uscita.flush();
}
