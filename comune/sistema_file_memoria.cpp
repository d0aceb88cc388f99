// The file seam in memory: a map from names to contents.
#include "comune/sistema_file_memoria.h"

#include "comune/errore_esecuzione.h"

#include <system_error>

namespace {

// The std::errc value becomes the seam's error number. testo_errore reads it back through the
// generic category, so the in-memory failures read like the platform's errno texts.
sistema_file::numero_errore numero_di(std::errc errore) {
    return static_cast<sistema_file::numero_errore>(errore);
}

// At most this many emptied buffers are kept.
constexpr std::size_t buffer_in_riserva = 8;

}  // namespace

std::string& sistema_file_in_memoria::nuovo(const std::filesystem::path& file,
                                            std::optional<std::size_t> dimensione) {
    // try_emplace leaves an entry already under the name untouched. metti over an existing name
    // therefore keeps that string's own buffer, and only a newly inserted entry draws one from the
    // reserve.
    const auto [posto, inserito] = file_.try_emplace(file);
    std::string& contenuto = posto->second;
    if (inserito) {
        // A file of known size takes the smallest buffer that holds it; a file still to be
        // written the largest, as it may well be the largest again.
        auto scelto = riserva_.end();
        for (auto b = riserva_.begin(); b != riserva_.end(); ++b) {
            // With kept capacities 100, 500 and 2000: a size of 300 skips 100 and picks 500, the
            // smallest that holds it. No size (a temporary file) picks 2000, the largest. A size
            // that no buffer holds picks none, and the entry starts with no buffer of its own.
            const bool adatto = !dimensione || b->capacity() >= *dimensione;
            if (adatto &&
                (scelto == riserva_.end() || (dimensione ? b->capacity() < scelto->capacity()
                                                         : b->capacity() > scelto->capacity()))) {
                scelto = b;
            }
        }
        if (scelto != riserva_.end()) {
            contenuto = std::move(*scelto);
            riserva_.erase(scelto);
        }
    }
    // Clearing keeps the capacity, so the entry comes back empty whether it was already there,
    // reused from the reserve or just made.
    contenuto.clear();
    return contenuto;
}

void sistema_file_in_memoria::rilascia(std::string&& contenuto) {
    // A string within its own small buffer holds no allocation worth keeping; when the
    // reserve is full, the smallest buffer makes room for a larger one.
    if (contenuto.capacity() <= std::string().capacity()) {
        return;
    }
    contenuto.clear();
    if (riserva_.size() < buffer_in_riserva) {
        riserva_.push_back(std::move(contenuto));
        return;
    }
    // The reserve is full: the smallest kept buffer is found and gives way only to a larger one.
    // With 1000 as the smallest and 4000 coming in, 4000 takes its place; with 4000 smallest and
    // 1000 coming in, the reserve is unchanged and the caller's string keeps its buffer.
    auto piu_piccolo = riserva_.begin();
    for (auto b = riserva_.begin(); b != riserva_.end(); ++b) {
        if (b->capacity() < piu_piccolo->capacity()) {
            piu_piccolo = b;
        }
    }
    if (piu_piccolo->capacity() < contenuto.capacity()) {
        *piu_piccolo = std::move(contenuto);
    }
}

void sistema_file_in_memoria::metti(const std::filesystem::path& file, std::string_view contenuto) {
    // Passing the size lets nuovo choose a kept buffer that already fits, so assign need not grow
    // it.
    nuovo(file, contenuto.size()).assign(contenuto);
}

const std::string* sistema_file_in_memoria::trova(const std::filesystem::path& file) const {
    const auto trovato = file_.find(file);
    // The pointer stays valid while the entry is in the map, as map nodes do not move; elimina,
    // rinomina from this name or svuota end it.
    return trovato == file_.end() ? nullptr : &trovato->second;
}

void sistema_file_in_memoria::svuota() {
    // Each content goes to the reserve before the map drops it. Clearing aperti_ makes every
    // handle still held by a writer fail later steps with bad_file_descriptor.
    for (auto& [nome, contenuto] : file_) {
        rilascia(std::move(contenuto));
    }
    file_.clear();
    aperti_.clear();
}

std::string sistema_file_in_memoria::leggi(
    const std::filesystem::path& file,
    const std::function<void(std::uintmax_t)>& controlla_dimensione) {
    const std::string* contenuto = trova(file);
    // A missing name is refused with the same wording a real open uses, naming the file.
    if (contenuto == nullptr) {
        throw errore_esecuzione(file,
                                "apertura non riuscita: " +
                                    testo_errore(numero_di(std::errc::no_such_file_or_directory)));
    }
    // The size goes to the caller's check before anything is copied, as the interface asks; the
    // file is then returned by copy.
    controlla_dimensione(contenuto->size());
    return *contenuto;
}

bool sistema_file_in_memoria::file_regolare(const std::filesystem::path& file) {
    // Only files are stored, so any stored name is a regular file.
    return trova(file) != nullptr;
}

std::vector<std::string> sistema_file_in_memoria::nomi_nella_cartella(
    const std::filesystem::path& cartella) {
    std::vector<std::string> nomi;
    for (const auto& [file, contenuto] : file_) {
        // Only direct children match: a name in a deeper folder has a different parent and is not
        // listed.
        if (file.parent_path() == cartella) {
            nomi.push_back(file.filename().string());
        }
    }
    return nomi;
}

void sistema_file_in_memoria::elimina(const std::filesystem::path& file) {
    if (const auto trovato = file_.find(file); trovato != file_.end()) {
        rilascia(std::move(trovato->second));
        file_.erase(trovato);
    }
}

sistema_file::maniglia sistema_file_in_memoria::crea_temporaneo(
    const std::filesystem::path& destinazione, std::filesystem::path& temporaneo) {
    // Six base-36 digits of a counter, as the pattern of the real temporary files wants.
    constexpr std::string_view cifre = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The counter is the handle. It starts at 0 and only grows, so no handle equals
    // nessuna_maniglia. The digits are filled from the right: 37 gives "000011", as 37 = 1·36 + 1.
    const maniglia numero = prossima_++;
    std::string coda(6, '0');
    for (std::size_t i = coda.size(), resto = static_cast<std::size_t>(numero); i-- > 0;
         resto /= cifre.size()) {
        coda[i] = cifre[resto % cifre.size()];
    }
    temporaneo = destinazione.parent_path() /
                 ("." + destinazione.filename().string() + std::string(segno_temporaneo) + coda);
    // No size is given, so the new temporary file takes the largest kept buffer.
    nuovo(temporaneo, std::nullopt);
    aperti_[numero] = temporaneo;
    return numero;
}

sistema_file::numero_errore sistema_file_in_memoria::scrivi(maniglia file, const char* dati,
                                                            std::size_t quanti) {
    const auto aperto = aperti_.find(file);
    if (aperto == aperti_.end()) {
        return numero_di(std::errc::bad_file_descriptor);
    }
    // The bytes are appended to the file under the name recorded when the handle was made.
    file_[aperto->second].append(dati, quanti);
    return 0;
}

sistema_file::numero_errore sistema_file_in_memoria::sincronizza(maniglia file) {
    // There is nothing to flush; only the handle is checked.
    return aperti_.contains(file) ? 0 : numero_di(std::errc::bad_file_descriptor);
}

sistema_file::numero_errore sistema_file_in_memoria::chiudi(maniglia file) {
    // The handle is forgotten, so a second close of it gets bad_file_descriptor.
    return aperti_.erase(file) == 1 ? 0 : numero_di(std::errc::bad_file_descriptor);
}

sistema_file::numero_errore sistema_file_in_memoria::rinomina(const std::filesystem::path& da,
                                                              const std::filesystem::path& a) {
    const auto origine = file_.find(da);
    if (origine == file_.end()) {
        return numero_di(std::errc::no_such_file_or_directory);
    }
    // Renaming a name onto itself leaves the file as it was and succeeds.
    if (da != a) {
        // The swap puts the new content under `a`. It also moves the replaced content, or an empty
        // string when `a` was new, into the old entry. rilascia then keeps that buffer or lets it
        // go.
        std::string& destinazione = file_[a];
        std::swap(destinazione, origine->second);
        rilascia(std::move(origine->second));
        file_.erase(origine);
    }
    return 0;
}

sistema_file::numero_errore sistema_file_in_memoria::sincronizza_cartella(
    const std::filesystem::path&) {
    // Nothing here survives a power cut anyway, so there is nothing to make durable.
    return 0;
}

std::string sistema_file_in_memoria::testo_errore(numero_errore numero) const {
    return std::generic_category().message(static_cast<int>(numero));
}
