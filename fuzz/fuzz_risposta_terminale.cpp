// libFuzzer target of the access-terminal reply collector. Built by clang++
// only (target fuzz_risposta_terminale); run it with the seed folder, e.g.
//   fuzz_risposta_terminale -max_len=40000 -max_total_time=60 fuzz/semi_risposta_terminale
#include "ControlloRispostaTerminale.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t dimensione) {
    const QByteArray letti(reinterpret_cast<const char*>(dati), qsizetype(dimensione));
    const QString errore = controllaRispostaTerminale(letti);
    if (!errore.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(errore));
        std::abort();
    }
    return 0;
}
