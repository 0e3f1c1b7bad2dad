#pragma once
#include "db/TzMacroQuery.h"
#include "shopfloor/avanzamento.h"
#include <QString>
#include <functional>

class Connection;

// The older manual recording window's own rules, without widgets: the
// article flags read from the ticket, the stock path of its save, the
// good-quantity check, the serial registry's phase and the confirmation code
// asked when the raw materials are missing.
namespace avanzamentoManualeOld {

inline const QString ErroreQuantitaBuoni = QStringLiteral("Inserire Quantità Buoni");
inline const QString TitoloMateriaPrima = QStringLiteral("Metria prima non Dichiarata!");

// The job-order article's class: `genera_sn` (serialised) and
// `id_tipo_classe_articolo` = 1 (single piece).
struct ClasseArticolo {
    bool serializzata = false;
    bool pezzoUnico = false;
};
ClasseArticolo leggiClasse(Connection& db, const QString& codiceBolla);

// How the save moves stock: a kit phase the plain way, else nothing for a
// single piece, else per serial for a serialised article, else plain.
enum class Movimento { Semplice, Nessuno, PerSerial };
Movimento tipoMovimento(bool prevedeAllestimento, bool pezzoUnico, bool serializzata);

// "Qta.Buoni" as the whole number the save hands over (halves away from
// zero); a text that does not read as a number raises EKvaValidation(ErroreQuantitaBuoni) before anything
// is written.
int quantitaBuoni(const QString& testo);

// The serial registry: the serials standing exactly at the previous phase.
int faseRegistroSn(Connection& db, const QString& codiceCommessa, int fase);
FrammentoSql condizioneRegistroSn(const QString& codiceCommessa, int fasePrecedente);

// The ten capital letters A to E the user must type to save without raw
// materials. The letters come from `lettera` (0 to 4 each call); tests set
// it, otherwise they are drawn at random.
void impostaGeneratoreLettere(std::function<int()> lettera);
QString codiceConferma();
QString testoConferma(const QString& codice);

// The stock step of the save: plain (`acq.avanzamento_quantita_buoni` with the
// good quantity, nothing when it is 0), per serial (each serial's label
// quantity, its phase advance, then the staged movements kept), or none.
void movimentaMagazzino(Connection& db, int idLavorazione, const avanzamento::Lavorazione& l, Movimento movimento);

// The progress texts of its save. The stock moves after the non-conformities
// are written, as in the newer window (the server derives the scrap's
// movements from them), so its text shows there, the bar kept where it was.
avanzamento::AvvisiSalvataggio avvisiSalvataggio();

// The save as one unit of work: the good quantity must read as a number
// where it is written (EKvaValidation before anything), the scrap is the sum
// of every non-conformity, a single-piece article gets no machine row, and
// the stock follows `movimento`. Returns the work id.
int salva(Connection& db, avanzamento::Lavorazione l, bool pezzoUnico, Movimento movimento,
          const avanzamento::Passo& passo = {});

}  // namespace avanzamentoManualeOld
