#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QList>
#include <QString>
#include <map>
#include <optional>

class Connection;

// The prints of a job order (the window's menu "Stampa" and the serial
// labels of its panel "Gestione Serial Numbers"), without widgets: datasets,
// variables and the rules around them. The window feeds them to the stored
// templates through TFormKanvatra::StampaReport.
namespace stampeCommessa {

using Dataset = std::map<QString, RowSet>;

// The service of the purchasing subsystem that prints a production-lot label
// (lot id, preview, copies); reached through the window registry.
inline const QString ServizioEtichettaLottoProduzione =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaLottoProduzione");
using FirmaEtichettaLottoProduzione = void(int IdLotto, bool Anteprima, int Copie);

// ---- work tickets and data sheet ----

// "frxDBStaccati": one row per ticket of the job order with phase above 0,
// with the barcode texts AB/CB/SC/CC + ticket code; `area` empty = every
// activity, else only the activities of that area.
RowSet staccati(Connection& db, const QString& codiceCommessa, const QString& area);
// "frxDBMaterialiXStaccati": the job order's components with the quantity for its total.
RowSet materialiStaccati(Connection& db, const QString& codiceCommessa);
// "frxDBAttrezzatureCommessa": the tools of the bill of materials `idDistinta`.
RowSet attrezzatureCommessa(Connection& db, const QVariant& idDistinta);
// "frxDBPickingCard": the components of the job order's article revision.
RowSet pickingCard(Connection& db, const QString& codiceCommessa);
// "frxdbRisorseManutenzione": get_risorse_x_manutenzione of the article.
RowSet risorseManutenzione(Connection& db, const QString& codiceArticolo);
// "frxdbRigheOrdineAssociate": the customer-order rows that the job order's plannings serve.
RowSet righeOrdineAssociate(Connection& db, const QString& codiceCommessa);
// "RifOrdini": each row's riferimento_cliente followed by one blank.
QString rifOrdini(const RowSet& righeOrdine);
// The ticket report's own variables (ApriLavorazione ... RifOrdini).
std::map<QString, QString> variabiliStaccati(const RowSet& righeOrdine);
// "staccati_produzione.fr3" for serialised articles, else "staccati_produzione_no_sn.fr3".
QString reportStaccati(bool serializzata);

// ---- labels ----

// "Etichette di Produzione": the article, the job lot's company code and the
// own company's fiscal address, repeated once per label (the job order's
// total, which must be whole: otherwise "Errore: la quantità totale ... non è
// un numero intero" and nothing printed).
RowSet etichetteProduzione(Connection& db, const QString& codiceCommessa, const Decimal& quantitaTotale);
int copieEtichetteProduzione(const Decimal& quantitaTotale);
// "Etichette di Confezione": the lots of the planning's job orders whose
// article asks for labels (flag_richiede_stampa_etichette, quantita_x_confezione, id_lotto_materiale).
RowSet lottiEtichetteConfezione(Connection& db, int idPpp);
// Packages: the total over the package quantity rounded up; no package
// quantity (0 or empty) gives one label run.
int numeroConfezioni(const Decimal& quantitaTotale, const QVariant& quantitaPerConfezione);

// ---- serial labels ----

// The configuration value "Driver" (Stampa_SN, "*") as a boolean; missing or
// not a boolean raises an error naming the setting.
bool driverStampaSN(Connection& db);
// The same value where the setting is optional (a job order being shown):
// nothing when it is missing or not a boolean, and nothing raised.
std::optional<bool> driverStampaSNImpostato(Connection& db);
// Label code followed by the serial left-padded with "0" to 6 digits.
QString barCode(const QString& codiceEtichetta, int sn);

enum class SceltaSN { Intervallo, Primi, Selezione, Tutti };
struct FiltroSN {
    SceltaSN scelta = SceltaSN::Tutti;
    int da = 0;        // Intervallo: from, to; Primi: how many (da)
    int a = 0;
    QString daCustom{};  // the custom-label range ("Serial Numbers dal")
    QString aCustom{};
};
// The rows of the panel's list (leggiSN's columns) that the choice covers, in
// list order. Intervallo compares serials as numbers; Primi takes the lowest
// serial to lowest + N - 1; Selezione the ticked rows.
QList<int> righeFiltrate(const RowSet& lista, const FiltroSN& filtro);
// The same for custom labels: Intervallo compares custom_sn as texts from
// daCustom to aCustom; Primi takes the first custom text to the N-th row's.
QList<int> righeFiltrateCustom(const RowSet& lista, const FiltroSN& filtro);
// The chosen rows of the list, with "bar_code" (label code + padded serial,
// or the custom text when `custom`) for the serial-label reports.
RowSet righeEtichette(const RowSet& lista, const QList<int>& righe, const QString& codiceEtichetta, bool custom);
// The serials of the chosen rows.
QList<int> serialiDiRighe(const RowSet& lista, const QList<int>& righe);
// data_ora_stampa = now for the listed serials of the article, in one statement.
void marcaStampati(Connection& db, const QString& codiceArticolo, const QList<int>& sn);
// data_ora_stampa = now for the article's serials from `min` to `max`.
void marcaIntervallo(Connection& db, const QString& codiceArticolo, int min, int max);
// The serial-port range: Tutti the lowest to the highest, Intervallo the two
// values, Primi the lowest to lowest + N - 1.
std::pair<int, int> intervalloPorta(const RowSet& lista, const FiltroSN& filtro);

}  // namespace stampeCommessa
