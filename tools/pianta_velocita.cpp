// The speed panel: the speed limit of each cell as steps, with the signals along its top
// and the speed signs along its foot.
#include "tools/pianta_profili.h"

#include "compactor/leggibile.h"

#include <algorithm>
#include <cmath>
#include <string>

void disegna_velocita(scrittore_svg& svg, const scenario_letto& s, const impaginazione_profili& p) {
    const double cima = p.cima_velocita();
    const double alto = profili::alto_velocita;
    constexpr misura in_kmh = misura_della_cella("velocita_limite");
    // Each cell's stored limit, converted to km/h through the measure of the velocita_limite
    // field.
    const auto kmh = [&](std::size_t i) {
        return static_cast<double>(numero_in_unita(s.celle[i].velocita_limite, in_kmh));
    };
    double massima = 0;
    for (std::size_t i = 0; i < p.celle_utili; ++i) {
        massima = std::max(massima, kmh(i));
    }
    // A route whose top speed is below 20 km/h still gets an axis spanning at least 20, split into
    // four.
    const double passo = passo_tondo(std::max(massima, 20.0) / 4);
    // One step of headroom keeps the signal marks above the line.
    const double tetto = (std::floor(massima / passo) + 1) * passo;
    const auto y = [&](double v) { return cima + alto - v / tetto * alto; };

    riquadro_pannello(svg, cima, alto);
    asse_valori(svg, cima, alto, 0, tetto, passo, "velocità massima (km/h)");
    riferimenti(svg, s, p, cima, alto, false);
    dati_percorso linea;
    // Each cell is drawn as a flat segment over its 50 m. The traccia to the next cell's start
    // draws the vertical jump between two limits.
    for (std::size_t i = 0; i < p.celle_utili; ++i) {
        const double inizio = p.x(static_cast<double>(i) * 50);
        if (i == 0) {
            linea.sposta(inizio, y(kmh(i)));
        } else {
            linea.traccia(inizio, y(kmh(i)));
        }
        linea.traccia(p.x(static_cast<double>(i + 1) * 50), y(kmh(i)));
    }
    svg.percorso(linea, std::string("fill=\"none\" stroke=\"") + colore::velocita +
                            "\" stroke-width=\"1.8\"");
    // Signals are dots along the panel's top and speed signs are small squares along its foot;
    // metri_oggetto places both.
    for (const std::size_t c : s.segnali) {
        svg.cerchio(p.x(metri_oggetto(c)), cima + 7, 3.5,
                    std::string("fill=\"") + colore::segnale + "\"");
    }
    for (const std::size_t c : s.cartelli) {
        svg.rettangolo(p.x(metri_oggetto(c)) - 3, cima + alto - 8, 6, 6,
                       std::string("fill=\"") + colore::cartello +
                           "\" stroke=\"#5d4037\" stroke-width=\"0.6\"");
    }
}
