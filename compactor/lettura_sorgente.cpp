// The reading frame shared by the line and train phases.
#include "compactor/lettura_sorgente.h"

#include "compactor/griglia.h"
#include "compactor/testo.h"

#include <algorithm>

namespace {

std::string_view senza_spazi(std::string_view campo) {
    // Only spaces are trimmed; an all-blank field yields an empty view.
    const std::size_t inizio = campo.find_first_not_of(' ');
    if (inizio == std::string_view::npos) {
        return {};
    }
    return campo.substr(inizio, campo.find_last_not_of(' ') - inizio + 1);
}

}  // namespace

problema_registrato& lettura_sorgente::registra_qui(problema p, std::optional<int32_t> posizione,
                                                    const luogo_campo& luogo, std::string motivo) {
    // When the current line began with a header that was read as a row, that note is attached to
    // every problem on the line.
    problema_registrato& r = c_.registra(p, posizione, origine(luogo), std::move(motivo));
    if (intestazione_letta_) {
        r.correlati.push_back(*intestazione_letta_);
    }
    return r;
}

esito_riga lettura_sorgente::problema_al_campo(problema p, std::optional<int32_t> posizione,
                                               const luogo_campo& luogo, esito_riga dopo) {
    registra_qui(p, posizione, luogo);
    segna_fermata(luogo);
    return dopo;
}

esito_riga lettura_sorgente::cella_occupata(problema p, int32_t posizione, const luogo_campo& luogo,
                                            int64_t cella, esito_riga dopo) {
    problema_registrato& r = registra_qui(p, posizione, luogo);
    // The cell and a note on whatever already holds it are added only for an index inside the
    // grid.
    if (nella_griglia(c_, cella)) {
        r.cella = static_cast<int32_t>(cella);
        r.correlati.push_back(c_.nota_sulla_cella(cella, origini()));
    }
    segna_fermata(luogo);
    return dopo;
}

esito_riga lettura_sorgente::fuori_passo(problema p, int32_t posizione, const luogo_campo& luogo,
                                         int32_t valore, int32_t passo, esito_riga dopo) {
    problema_registrato& r = registra_qui(p, posizione, luogo);
    if (valore >= 0) {
        // Rounds to the nearest multiple of passo, halves upward: 130 with passo 50 gives
        // (130+25)/50*50 = 150, and 124 gives 100. Negative values get no suggestion because
        // integer division truncates toward zero.
        r.sostituzione = std::to_string((int64_t{valore} + passo / 2) / passo * passo);
    }
    segna_fermata(luogo);
    return dopo;
}

void lettura_sorgente::registra_guasto(const errore_lettura& e) {
    // Before the first field there is no place to show.
    const luogo_campo luogo = e.luogo.value_or(l_.luogo());
    if (luogo.riga > 0) {
        problema_registrato& p =
            registra_qui(problema::errore_di_lettura, std::nullopt, luogo, e.what());
        // A row that ran out of fields on its own line fails on a later one.
        if (luogo_chiave_.riga > 0 && luogo_chiave_.riga < luogo.riga) {
            p.riga_della_chiave = luogo_chiave_.riga;
        }
        segna_fermata(luogo);
    } else {
        c_.registra_sul_file(problema::errore_di_lettura, file_, e.what());
    }
}

void lettura_sorgente::avvisa(avviso tipo, const luogo_campo& luogo, std::string testo) {
    c_.avvisa(tipo, quale_, luogo, testo);
}

void lettura_sorgente::avvisa_file(avviso tipo, std::string testo) {
    c_.avvisa(tipo, quale_, std::nullopt, testo);
}

std::string lettura_sorgente::leggi_testo() {
    std::string campo = l_.leggi_testo();
    // When controllo() is false the text is returned with no warnings.
    if (!controllo()) {
        return campo;
    }
    if (l_.su_piu_righe()) {
        avvisa(avviso::testo_su_piu_righe, l_.luogo(),
               "testo tra virgolette su più righe: le righe che contiene non vengono lette");
    }
    const auto controllo_byte = std::find_if(campo.begin(), campo.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes are those below 0x20 except tab, CR and LF, plus 0x7F; only the first one
        // found is reported.
        return (u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F;
    });
    if (controllo_byte != campo.end()) {
        avvisa(avviso::byte_di_controllo, l_.luogo(),
               "il campo contiene il byte di controllo " +
                   std::to_string(static_cast<unsigned char>(*controllo_byte)) +
                   ", che non è testo");
    }
    return campo;
}

void lettura_sorgente::campo_sconosciuto(const std::string& campo, fase_riga fase) {
    const std::string_view nudo = senza_spazi(campo);
    // Nothing is reported unless checking is on and the field is non-empty and first on its line.
    // A field holding both square brackets is also not reported here.
    if (!controllo() || nudo.empty() || !l_.primo_della_riga() ||
        (nudo.find('[') != std::string_view::npos && nudo.find(']') != std::string_view::npos)) {
        return;
    }
    std::string testo = "\"" + testo_utf8(nudo.substr(0, 40)) +
                        (nudo.size() > 40 ? "...\"" : "\"") +
                        " non è una parola chiave: il campo viene saltato";
    std::string_view vicina;
    // A candidate replaces the current one only when strictly closer, so on a tie the first
    // keyword stays. An empty form gets d = migliore and can never win. Names over 40 bytes get no
    // suggestion at all.
    std::size_t migliore = 3;  // at most two edits away
    if (nudo.size() <= 40) {
        // In the general section, also the keywords of the rows read only after it.
        // On a tie, the keyword the writer puts first.
        for (const riga_formato* r : righe_come_scritte(quale_)) {
            if (r->fase != fase && !(fase == fase_riga::generale && r->intere)) {
                continue;
            }
            for (const std::string_view parola : r->forme) {
                const std::size_t d = parola.empty() ? migliore : distanza(nudo, parola);
                if (d < migliore) {
                    migliore = d;
                    vicina = parola;
                }
            }
        }
    }
    if (migliore == 0) {
        // The keyword of a row that is read only after the general section.
        testo +=
            ": la sezione [generale] finisce solo alla prima intestazione tra parentesi "
            "quadre, e questa riga le sta ancora dentro";
    } else if (!vicina.empty()) {
        testo += "; forse \"";
        // The pair gives the suggestion's offset and length inside testo, so the keyword alone can
        // be offered as a replacement.
        const std::pair<std::size_t, std::size_t> sostituzione{testo.size(), vicina.size()};
        testo += std::string(vicina) + "\"?";
        c_.avvisa(avviso::campo_sconosciuto, quale_, l_.luogo(), testo, sostituzione);
        return;
    }
    avvisa(avviso::campo_sconosciuto, l_.luogo(), std::move(testo));
}

void lettura_sorgente::sezione_sconosciuta(fase_riga fase, bool piano) {
    // Cleared on every call, so a header note applies only to the line where the header stood.
    intestazione_letta_.reset();
    const std::string_view nudo = senza_spazi(c_.riga);
    if (!l_.primo_della_riga() || nudo.size() < 2 || nudo.front() != '[' || nudo.back() != ']') {
        return;
    }
    const std::string_view vicina = piu_vicina(nudo, sezioni_del_file(quale_));
    // A header that exactly matches a known section of this file raises nothing.
    if (!vicina.empty() && distanza(nudo, vicina) == 0) {
        return;
    }
    // The reader takes a header that holds a row keyword as that row.
    std::string lette;
    int quante = 0;
    for (const riga_formato& r : righe_formato()) {
        // Collects every row of this file and phase that accepts the line, joined as "\"a\" e
        // \"b\"".
        if (r.file == quale_ && r.fase == fase && riconosce(r, c_.riga, piano)) {
            lette += (quante++ == 0 ? "\"" : " e \"") + std::string(r.nome) + "\"";
        }
    }
    if (quante > 0) {
        // This note is set before the controllo() test, so problems on the line carry it even when
        // warnings are off.
        intestazione_letta_ =
            nota_correlata{"la riga comincia con l'intestazione " + testo_utf8(nudo.substr(0, 40)) +
                               (quante == 1 ? ", letta come riga " : ", letta come righe ") + lette,
                           std::nullopt, origine(l_.luogo())};
    }
    if (!controllo()) {
        return;
    }
    std::string testo = "sezione sconosciuta";
    std::optional<std::pair<std::size_t, std::size_t>> sostituzione;
    if (!vicina.empty()) {
        testo += "; forse ";
        sostituzione = std::pair<std::size_t, std::size_t>{testo.size(), vicina.size()};
        testo += std::string(vicina) + "?";
    }
    if (quante > 0) {
        // After a "; forse X?" suggestion a new sentence starts with "È"; otherwise the clause
        // continues after a colon.
        testo += std::string(vicina.empty() ? ": è letta" : " È letta") +
                 (quante == 1 ? " come riga " : " come righe ") + lette;
    }
    if (sostituzione) {
        c_.avvisa(avviso::sezione_sconosciuta, quale_, l_.luogo(), testo, *sostituzione);
    } else {
        avvisa(avviso::sezione_sconosciuta, l_.luogo(), std::move(testo));
    }
}

void lettura_sorgente::segna_fermata(const luogo_campo& luogo) {
    // Only the first stop is kept, together with the value of righe_ at that moment, which
    // avvisa_righe_non_lette compares against later.
    if (controllo() && !fermata_) {
        fermata_ = luogo;
        righe_alla_fermata_ = righe_;
    }
}

void lettura_sorgente::avvisa_righe_non_lette() {
    if (!fermata_ || righe_ <= righe_alla_fermata_) {
        return;
    }
    // n counts what righe_ has grown by since the stop; with no stop, or no growth, nothing is
    // reported.
    const int n = righe_ - righe_alla_fermata_;
    avvisa(
        avviso::righe_non_lette, *fermata_,
        "il compattatore smette di leggere questo file qui: " + std::to_string(n) +
            (n == 1 ? " riga successiva non viene letta" : " righe successive non vengono lette"));
}
