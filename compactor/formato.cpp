// Encoding and decoding of the compact files' records.
#include "compactor/formato.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace formato {
namespace {

// Appends the number's bytes through metti_le, so the output is little-endian whatever the host's
// byte order. The static_assert limits this template to arithmetic types, so a std::string takes
// the name overload below instead.
template <typename T>
void aggiungi(std::string& uscita, T valore) {
    static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
    char byte[sizeof(T)];
    metti_le(byte, valore);
    uscita.append(byte, sizeof(T));
}

template <typename T>
bool leggi(std::string_view dati, std::size_t& pos, T& valore) {
    // The bound is written as a subtraction so that pos + sizeof(T) cannot overflow; a pos past
    // the end also fails. On failure neither pos nor valore is changed.
    if (pos > dati.size() || dati.size() - pos < sizeof(T)) {
        return false;
    }
    valore = prendi_le<T>(dati.data() + pos);
    pos += sizeof(T);
    return true;
}

// A name: its length as a 2-byte signed number, then its bytes.
void aggiungi(std::string& uscita, const std::string& nome) {
    aggiungi(uscita, static_cast<int16_t>(nome.size()));
    uscita += nome;
}

bool leggi(std::string_view dati, std::size_t& pos, std::string& nome) {
    int16_t lunghezza = 0;
    // The length is consumed before the name is checked, so pos has already moved on a refused
    // name; the record readers work on a copy of pos, so the caller's position is kept. Example:
    // bytes 03 00 'a' 'b' 'c' give "abc" and move pos by 5.
    if (!leggi(dati, pos, lunghezza) || lunghezza < 0 ||
        dati.size() - pos < static_cast<std::size_t>(lunghezza)) {
        return false;
    }
    nome.assign(dati.substr(pos, static_cast<std::size_t>(lunghezza)));
    pos += static_cast<std::size_t>(lunghezza);
    return true;
}

}  // namespace

void aggiungi_cella(std::string& uscita, const cella& c) {
    char byte[byte_cella];
    codifica_cella(byte, c);
    uscita.append(byte, byte_cella);
}

void aggiungi_voce(std::string& uscita, const voce& v) {
    // The check runs before any byte is appended, so a refused record leaves uscita unchanged;
    // 32767 is the largest value the int16_t length cast can hold.
    if (v.nome.size() > byte_nome_massimo) {
        throw std::length_error("nome di " + std::to_string(v.nome.size()) +
                                " byte: il formato ne ammette al massimo 32767");
    }
    // Fields are visited in record order, and each one goes to the overload for its type: numbers
    // in their own widths, nome with its length prefix. Together they produce the .sim layout.
    per_ogni_campo(v, [&uscita](std::string_view, const auto& campo, std::string_view,
                                const misura&) { aggiungi(uscita, campo); });
}

void aggiungi_valore(std::string& uscita, const valore_piano& v) {
    char byte[byte_valore_massimo];
    // Only the bytes codifica_valore actually wrote are appended: 2, 4 or 10 of them.
    uscita.append(byte, codifica_valore(byte, v));
}

std::optional<cella> leggi_cella(std::string_view dati, std::size_t& pos) {
    cella c;
    std::size_t p = pos;
    // Reading works on the copy p, and && stops at the first field that fails, so a record cut
    // short leaves pos at the record's start.
    bool letta = true;
    per_ogni_campo(c, [&](std::string_view, auto& campo, const misura&) {
        letta = letta && leggi(dati, p, campo);
    });
    if (!letta) {
        return std::nullopt;
    }
    pos = p;
    return c;
}

std::optional<voce> leggi_voce(std::string_view dati, std::size_t& pos) {
    voce v;
    std::size_t p = pos;
    // As for cells: on a cut record pos stays at the record's start, and no field after the
    // failing one is read.
    bool letta = true;
    per_ogni_campo(v, [&](std::string_view, auto& campo, std::string_view, const misura&) {
        letta = letta && leggi(dati, p, campo);
    });
    if (!letta) {
        return std::nullopt;
    }
    pos = p;
    return v;
}

std::optional<valore_piano> leggi_valore(std::string_view dati, std::size_t& pos) {
    std::size_t p = pos;
    uint16_t codice = 0;
    if (!leggi(dati, p, codice)) {
        return std::nullopt;
    }
    valore_piano valore;
    // Example: bytes 05 00 followed by eight bytes give a double and advance pos by 10. For
    // codice_vuoto no bytes follow the code, and any other code refuses the value without moving
    // pos.
    if (codice == codice_integer) {
        int16_t intero = 0;
        if (!leggi(dati, p, intero)) {
            return std::nullopt;
        }
        valore = intero;
    } else if (codice == codice_double) {
        double doppio = 0;
        if (!leggi(dati, p, doppio)) {
            return std::nullopt;
        }
        valore = doppio;
    } else if (codice != codice_vuoto) {
        return std::nullopt;
    }
    pos = p;
    return valore;
}

}  // namespace formato
