#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The customer sales statistics without widgets: the periods of a run, the
// document queries that count and value offers and orders per period, and
// the articles ordered in the period.
namespace statistiche {

enum class Periodicita { Nessuna, Mesi, Trimestri, Semestri, Anni };

// The items of the "Periodicità" list, in order.
QStringList VociPeriodicita();
// An item of the list; Nessuna for anything else (the empty list).
Periodicita PeriodicitaDaTesto(const QString& testo);

// The key of the period holding `data`: y*100+m for months, y*10+q for
// quarters, y*10+s for half years, y for years.
int ChiavePeriodo(Periodicita periodicita, const QDate& data);
// The label under the bars: "m/y", "q/y", "s/y" or "y", without leading zeros.
QString EtichettaPeriodo(Periodicita periodicita, int chiave);

// The four document counts of a period, in the order the charts show them.
enum class Documenti {
    Offerte = 0,            // num1/val1
    OfferteTrasformate,     // num2/val2: offers turned into orders
    OrdiniSenzaOfferta,     // num3/val3
    Ordini,                 // num4/val4: every order
};
inline constexpr int NumeroDocumenti = 4;

// One row of the period table.
struct Periodo {
    QString nomePeriodo;
    int ordinamento = 0;
    std::array<qint64, NumeroDocumenti> num{};
    std::array<Decimal, NumeroDocumenti> val{};
};

// One row per period from the one holding `inizio` to the one holding
// `termine`, in order, with every count and value 0 (none with Nessuna or
// with `termine` before `inizio`).
std::vector<Periodo> PreparaPeriodiStatistica(Periodicita periodicita, const QDate& inizio,
                                              const QDate& termine);

inline const QString ErrorePeriodicita = QStringLiteral("Inserire il valore per la periodicità");
inline const QString ErroreDate =
    QStringLiteral("Attenzione: inserire una data di termine succesiva alla data di inizio");
inline const QString ErroreDateMancanti = QStringLiteral("Inserire le date di inizio e di termine");
// Throws EKvaValidation with one of the texts above; equal dates are accepted.
void ValidaParametri(Periodicita periodicita, const QDate& inizio, const QDate& termine);
// The automatic refresh runs only where ValidaParametri would pass.
bool ParametriValidi(Periodicita periodicita, const QDate& inizio, const QDate& termine);

// The customer condition of the queries: the document's customer equal to
// the code (bound), or every customer ("0=0") without one.
FrammentoSql CondizioneCliente(const std::optional<QString>& codiceCliente);

// The query of one document count: per period Num (documents), Val (the sum
// of calcola_sconto(price, four discounts) * quantity over their lines),
// Ordinamento and NomePeriodo. An offer counts once, with its latest
// revision; documents without lines count with value 0.
TzMacroQuery QueryDocumenti(Connection& db, Documenti documenti, Periodicita periodicita,
                            const QDate& inizio, const QDate& termine, const FrammentoSql& cliente);
// The articles of the orders in the period: per article, revision, line
// description and unit, the quantity and the value with the first discount
// only, ordered by article code.
TzMacroQuery QueryArticoliOrdinati(Connection& db, const QDate& inizio, const QDate& termine,
                                   const FrammentoSql& cliente);

// Sets the count and value of `documenti` in the periods whose key comes in
// the result; keys outside the periods are ignored.
void ApplicaRisultato(std::vector<Periodo>& periodi, Documenti documenti, const RowSet& risultato);

struct Parametri {
    Periodicita periodicita = Periodicita::Nessuna;
    QDate inizio;
    QDate termine;
    std::optional<QString> cliente;   // none: every customer ("Statistica Generale")
};

struct Risultato {
    std::vector<Periodo> periodi;
    RowSet articoli;
};

// A whole run: validation, the periods, the four document queries and the
// ordered articles.
Risultato Esegui(Connection& db, const Parametri& parametri);

}  // namespace statistiche
