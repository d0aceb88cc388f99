// The proposal: the rows of the two sources, read back from the decoded compact files. Each
// kind of row is the inverse of its reader or store: a cell position p becomes the row
// position that the reader sends back to that cell, a packed value the columns it was packed
// from, a run of equal cells one row at the run's start.
#pragma once

#include "compactor/modello.h"
#include "comune/identita.h"
#include "tools/decompila/decompila.h"
#include "tools/decompila/righe.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace decompilazione {

struct righe_montagna;

// A signal cell and the two kinds read back from it.
struct segnale_trovato {
    std::size_t cella;
    int sx, dx;
};

class proposta {
public:
    proposta(const file_compatti_decodificati& f, const identita_scenario& id, bool senza_linea);

    std::vector<std::string> non_esprimibile;
    // Cells of value 180 left to the walk; those it does not place become rows.
    std::set<std::size_t> abbattimenti_del_cammino;

    // Whether the record 84's length agrees with the cells, the plan and the names.
    bool controlla_struttura();
    std::string linea();
    std::string treno(const std::set<std::size_t>& abbattimenti_da_scrivere);

    // Whether the train source puts back a stop of the reader on the last station row.
    void fermata_alla_stazione(bool si) { fermata_alla_stazione_ = si; }
    // What the train rows cannot express, from the last call of treno().
    const std::vector<std::string>& messaggi_treno() const { return messaggi_treno_; }
    const std::string& nome_celle() const { return nome_celle_; }
    const std::string& nome_voci() const { return nome_voci_; }
    const std::string& nome_piano() const { return nome_piano_; }

private:
    // Cell i with the header's slots left out of cell 1; its place in the messages.
    cella oggetto(std::size_t i) const;
    std::string dove_cella(std::size_t i) const;

    // The line source, section by section (proposta_linea.cpp).
    void generale_linea(testo_sorgente& t);
    void progressive(testo_sorgente& t);
    void ripetizione_segnali(testo_sorgente& t);
    void curve(testo_sorgente& t);
    void punto_non_calcolato(std::size_t i);
    void pendenze(testo_sorgente& t);
    void indicatori_vmax(testo_sorgente& t);
    void indicazioni(testo_sorgente& t);
    // Its mountains (proposta_montagne.cpp).
    void montagne(testo_sorgente& t);
    std::size_t montagna(testo_sorgente& t, righe_montagna& righe, std::size_t i);

    // The train source, section by section (proposta_treno.cpp).
    void generale_treno(testo_sorgente& t);
    void corsa(testo_sorgente& t, int (*campo)(const cella&), int fattore, const char* modello);
    int stazioni(testo_sorgente& t);
    int ultima_stazione() const;
    void riga_stazione(testo_sorgente& t, int k, bool fermata);

    // The cells of the train stores' patterns (proposta_memorie_treno.cpp).
    void rallentamenti(testo_sorgente& t);
    std::size_t fine_del_rallentamento(std::size_t s, const std::vector<bool>& spiegata) const;
    std::pair<int64_t, int> inizio_del_rallentamento(std::size_t s,
                                                     const std::vector<bool>& spiegata) const;
    void segnali(testo_sorgente& t);
    std::optional<std::pair<int, int>> tipi_del_segnale(std::size_t c) const;
    std::vector<std::size_t> ordine_dei_segnali(const std::vector<segnale_trovato>& s) const;
    void riga_segnale(testo_sorgente& t, const segnale_trovato& segnale) const;
    void abbattimenti(testo_sorgente& t, const std::set<std::size_t>& da_scrivere);

    const file_compatti_decodificati& f_;
    identita_scenario id_;
    bool senza_linea_;
    std::string nome_celle_, nome_voci_, nome_piano_;
    int32_t n_celle_ = 0;
    std::vector<std::string> messaggi_treno_;
    bool fermata_alla_stazione_ = false;
};

}  // namespace decompilazione
