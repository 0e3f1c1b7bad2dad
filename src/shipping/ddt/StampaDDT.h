#pragma once
#include <QDate>
#include "db/RowSet.h"
#include <QString>

class Connection;

// What the printed outgoing delivery note ("ddt_uscita") reads besides the
// window's own rows. No widget here.
namespace stampa_ddt {

inline const QString NomeReport = QStringLiteral("ddt_uscita");

// The rows as the window shows them, with rev, sconto_totale ("10+5") and
// codice_lotto_azienda: the company lot of the job orders planned for the
// row's order line and started by the DDT date (latest start, then highest
// job order, first lot), empty when none. Under a "consegna parte di" causal
// the last row ends with "\r\nconsegna parte di " and the description of the
// order row linked to the last row that has a customer order.
RowSet PreparaRigheStampa(Connection& db, const RowSet& righe, bool consegnaParteDi, const QDate& dataBolla);

// Configuration "TESTO AGGIUNTIVO" of "DDT USCITA" / "REPORT".
QString TestoAggiuntivo(Connection& db);

// `telefono` of the subject's address on `indirizzo` (empty when none).
QString TelefonoIndirizzo(Connection& db, const QString& codiceSoggetto, const QString& indirizzo);

// "ddt_n" + the note's number as a number + ".pdf".
QString NomeAllegato(const QString& codiceBolla);

}  // namespace stampa_ddt
