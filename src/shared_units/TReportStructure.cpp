/*
 * Loads a report template from one of three PostgreSQL tables and writes it back to the table last
 * looked up. ApriReport is the centre: it runs the lookup and records the table, whether a row
 * exists and its body. The constructor decodes that body into Corpo, and Salva uses the recorded
 * table and row flag to choose between insert and update. A later TrovaTipo or ApriReport
 * therefore also changes where Salva writes.
 */
#include "shared_units/TReportStructure.h"
#include "db/Valori.h"
#include "db/Connection.h"

const QString TReportStructure::OrigineDatabase = QStringLiteral("(DATABASE)");

namespace {

// The table name is chosen among three literals: it never comes from text.
// An exact match goes first among the ILIKE matches, so "Fattura" does not
// load "fattura" while its own row exists.
TestoSql sqlLetturaReport(int tipo) {
    switch (tipo) {
    case TReportStructure::TipoStandard:
        // In PostgreSQL true sorts after false, so DESC puts the exact name first; report_name
        // then gives the other matches a fixed order.
        return "SELECT report_name,\n  CAST(report_body AS text) AS report_body\nFROM report_standard\n"
               "WHERE report_name ILIKE :report_name\nORDER BY report_name = :report_name DESC, report_name";
    case TReportStructure::TipoPersonalizzato:
        return "SELECT report_name,\n  CAST(report_body AS text) AS report_body\nFROM report_personalizzati\n"
               "WHERE report_name ILIKE :report_name\nORDER BY report_name = :report_name DESC, report_name";
    case TReportStructure::TipoLocale:
        return "SELECT report_name,\n  CAST(report_body AS text) AS report_body\nFROM report_locali\n"
               "WHERE report_name ILIKE :report_name\nORDER BY report_name = :report_name DESC, report_name";
    }
    // TipoDaTrovare ends here too: it must be resolved through TrovaTipo before a statement is
    // chosen.
    throw EKvaError(QStringLiteral("Tipo di report sconosciuto: %1").arg(tipo));
}

// Writing goes through server functions, one for each table, called with SELECT; the parameters
// are the same for insert and update, so Salva can bind one set for both.
TestoSql sqlInserimentoReport(int tipo) {
    switch (tipo) {
    case TReportStructure::TipoStandard:
        // Every kind of template is the administrators' (checked by the server).
        return "SELECT * FROM inserisci_report_standard(:report_name, :report_body)";
    case TReportStructure::TipoPersonalizzato:
        return "SELECT * FROM inserisci_report_personalizzati(:report_name, :report_body)";
    case TReportStructure::TipoLocale:
        return "SELECT * FROM inserisci_report_locali(:report_name, :report_body)";
    }
    throw EKvaError(QStringLiteral("Tipo di report sconosciuto: %1").arg(tipo));
}

TestoSql sqlAggiornamentoReport(int tipo) {
    switch (tipo) {
    case TReportStructure::TipoStandard:
        return "SELECT * FROM modifica_report_standard(:report_name, :report_body)";
    case TReportStructure::TipoPersonalizzato:
        return "SELECT * FROM modifica_report_personalizzati(:report_name, :report_body)";
    case TReportStructure::TipoLocale:
        return "SELECT * FROM modifica_report_locali(:report_name, :report_body)";
    }
    throw EKvaError(QStringLiteral("Tipo di report sconosciuto: %1").arg(tipo));
}

}  // namespace

TReportStructure::TReportStructure(Connection& db, const QString& nomeReport, int tipo)
    : NomeReport(nomeReport), db_(db) {
    if (tipo == TipoDaTrovare) {
        Tipo = TrovaTipo(nomeReport);   // leaves the lookup on the kind's table
    } else {
        Tipo = tipo;
        ApriReport(nomeReport, tipo);
    }
    // Without a row, Corpo stays null and Origine empty, which lets a caller tell a missing report
    // from a stored one with an empty body.
    if (rigaTrovata_) {
        CaricaCorpo(TestoDaBytea(corpoTrovato_));
        Origine = OrigineDatabase;
    }
}

int TReportStructure::TrovaTipo(const QString& nome) {
    // The order matters twice: the first kind that has the name wins, and since each lookup
    // overwrites the recorded state, the last one run must be the kind returned.
    if (ApriReport(nome, TipoLocale)) return TipoLocale;
    if (ApriReport(nome, TipoPersonalizzato)) return TipoPersonalizzato;
    ApriReport(nome, TipoStandard);
    return TipoStandard;
}

bool TReportStructure::ApriReport(const QString& nome, int tipo) {
    // The query comes before the assignments, so if it throws, the state of the previous lookup
    // stays whole.
    const RowSet righe = db_.query(sqlLetturaReport(tipo), {{"report_name", nome}});
    tabellaAperta_ = tipo;
    rigaTrovata_ = !righe.isEmpty();
    corpoTrovato_ = rigaTrovata_ ? righe.at(0, "report_body").asString() : QString();
    return rigaTrovata_;
}

QString TReportStructure::NomeTabella(int tipo) {
    switch (tipo) {
    case TipoStandard: return QStringLiteral("report_standard");
    case TipoPersonalizzato: return QStringLiteral("report_personalizzati");
    case TipoLocale: return QStringLiteral("report_locali");
    }
    // An unknown kind gives an empty name here, while the SQL functions above throw for it.
    return {};
}

QString TReportStructure::DescrizioneTipo(int tipo) {
    switch (tipo) {
    case TipoStandard: return QStringLiteral("STANDARD");
    case TipoPersonalizzato: return QStringLiteral("Personalizzato");
    case TipoLocale: return QStringLiteral("(Locale)");
    }
    return QStringLiteral("<Unknown>");
}

void TReportStructure::CaricaCorpo(const QString& testo) { Corpo = testo.toUtf8(); }

void TReportStructure::CopiaSuPersonalizzati() {
    Tipo = TipoPersonalizzato;
    // The new lookup tells Salva whether to insert or update in report_personalizzati. Corpo is
    // not reloaded, so the template in memory is kept, and saving it replaces the body of a
    // customised row that already has this exact name.
    ApriReport(NomeReport, Tipo);
}

int TReportStructure::Salva() {
    if (tabellaAperta_ < 0) ApriReport(NomeReport, Tipo);
    // A null QByteArray would bind NULL: an empty report is stored as an empty body.
    const QByteArray corpo = Corpo.isNull() ? QByteArray("") : Corpo;
    const Params valori{{"report_name", NomeReport}, {"report_body", corpo}};
    if (!rigaTrovata_) {
        // The table comes from tabellaAperta_, not from Tipo: assigning Tipo alone does not move
        // the save to another table.
        const int scritte = db_.exec(sqlInserimentoReport(tabellaAperta_), valori);
        // The row now exists: a second save updates it instead of inserting twice.
        rigaTrovata_ = true;
        return scritte;
    }
    return db_.exec(sqlAggiornamentoReport(tabellaAperta_), valori);
}

QString TReportStructure::TestoDaBytea(const QString& testoCast) {
    // The cast yields ASCII text for the bytes, so they are rebuilt first and only then read as
    // UTF-8: "\303\250" becomes the two bytes of one "è". Decoding each escape as a character of
    // its own would break accented text.
    QString testo = QString::fromUtf8(valori::byteDaBytea(testoCast.toUtf8().constData()));
    // The pattern is the four characters \047, not a quote. It is replaced after decoding because
    // the escape form doubles a stored backslash, so the sequence reads \\047 until then.
    testo.replace(QLatin1String("\\047"), QLatin1String("'"));
    return testo;
}
