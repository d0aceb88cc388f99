// The names a command line may give for a scenario or a train.
#include "tools/errore_uso.h"

#include <cstdio>

void controlla_nome(std::string_view ruolo, const std::string& nome) {
    const std::string chi = std::string(ruolo) + " \"" + nome + "\"";
    if (nome.empty()) {
        throw errore_uso(std::string(ruolo) + " è vuoto");
    }
    for (const char c : nome) {
        // Bytes are compared as 128 to 255 after the cast, so every byte of a multibyte UTF-8
        // letter is refused here.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) {
            char esadecimale[8];
            std::snprintf(esadecimale, sizeof esadecimale, "0x%02X", byte);
            throw errore_uso(std::string(ruolo) + " contiene il byte " + esadecimale +
                             ": i file dello scenario hanno un byte per carattere, e sono "
                             "ammessi solo i caratteri ASCII stampabili");
        }
    }
    // This check runs after the byte scan, so a name holding both a control byte and a leading '-'
    // reports the byte.
    if (nome.front() == '-') {
        throw errore_uso(chi + " non può iniziare con '-'");
    }
    // ".." is refused anywhere in the name, so "a..b" fails as well as "../x".
    if (nome.find_first_of("/\\") != std::string::npos || nome.find("..") != std::string::npos) {
        throw errore_uso(chi +
                         " non può contenere '/', '\\' o '..': nominerebbe un file fuori "
                         "dalla cartella DIR");
    }
}

std::string nome_accettato(const std::string& nome) {
    // The letters U+00C0 to U+00FF without their accents ('_' for the two signs among them).
    static constexpr std::string_view senza_accento =
        "AAAAAAACEEEEIIIIDNOOOOO_OUUUUYTsaaaaaaaceeeeiiiidnooooo_ouuuuyty";
    std::string accettato;
    for (std::size_t i = 0; i < nome.size(); ++i) {
        const auto byte = static_cast<unsigned char>(nome[i]);
        unsigned punto = byte;
        // A two-byte UTF-8 letter of the same range.
        if ((byte == 0xC3) && i + 1 < nome.size() &&
            (static_cast<unsigned char>(nome[i + 1]) & 0xC0) == 0x80) {
            // The code point comes from the continuation byte's low six bits: C3 A8 gives 0xC0 +
            // 0x28 = 0xE8, index 40 of the table, which is 'e'.
            punto = 0xC0 + (static_cast<unsigned char>(nome[++i]) & 0x3F);
        }
        if (punto >= 0x20 && punto <= 0x7E && punto != '/' && punto != '\\') {
            accettato += static_cast<char>(punto);
        } else if (punto >= 0xC0 && punto <= 0xFF) {
            accettato += senza_accento[punto - 0xC0];
        } else {
            accettato += '_';
        }
    }
    // Each pass drops one dot and searches again from the start, so "...." shrinks to "." after
    // three passes.
    for (std::size_t punti = accettato.find(".."); punti != std::string::npos;
         punti = accettato.find("..")) {
        accettato.erase(punti, 1);
    }
    // An all-'-' name gives npos here, so the erase empties it.
    accettato.erase(0, accettato.find_first_not_of('-'));
    return accettato.empty() ? "_" : accettato;
}
