#pragma once
#include <QByteArray>
#include <QString>

class Connection;

// One stored report definition, found by name in one of the three report
// tables. Callers create one object per print or edit: it reads the body at
// construction and writes it back with Salva.
//
// Bodies are bytea. They are read as CAST(report_body AS text), which gives
// the bytea output form of the session (escape on our connection), and
// written as a binary parameter, so a template with quotes, backslashes or
// accented text comes back as it was saved.
class TReportStructure {
public:
    enum Tipi { TipoStandard = 0, TipoPersonalizzato = 1, TipoLocale = 2, TipoDaTrovare = -1 };
    static const QString OrigineDatabase;   // "(DATABASE)"

    // tipo -1: the kind is looked up (local, then customised, else standard).
    // A name stored nowhere is no error: the body stays empty.
    TReportStructure(Connection& db, const QString& nomeReport, int tipo = TipoDaTrovare);

    QString NomeReport;
    int Tipo = TipoStandard;
    QString Origine;      // "(DATABASE)" once a row was read
    QByteArray Corpo;     // the template, UTF-8; empty when no row was found

    // 2 when report_locali has the name, else 1 when report_personalizzati
    // has it, else 0 (even when report_standard has no such row). The lookup
    // stays on the table of the kind found.
    int TrovaTipo(const QString& nome);
    // Looks the name up (ILIKE: letter case does not matter, "_" and "%" are
    // patterns) in the kind's table; when several rows match, an exact match
    // comes first. True when a row was found.
    bool ApriReport(const QString& nome, int tipo);
    static QString NomeTabella(int tipo);             // empty for an unknown kind
    static QString DescrizioneTipo(int tipo);         // "STANDARD", "Personalizzato", "(Locale)", "<Unknown>"
    QString DescrizioneTipo() const { return DescrizioneTipo(Tipo); }
    void CaricaCorpo(const QString& testo);
    QString TestoCorpo() const { return QString::fromUtf8(Corpo); }
    // Switches to the customised kind; nothing is written until Salva.
    void CopiaSuPersonalizzati();
    // Inserts the body into the current kind's table when the lookup found no
    // row, otherwise updates the row whose name is exactly NomeReport: a row
    // found only through another letter case is therefore not updated.
    // Runs in the caller's transaction state. Returns the rows written.
    int Salva();

    // The text of a bytea read through a text cast, in the escape form
    // ("\\" and "\ooo") or the hex form ("\x..."), back to the template text;
    // a "\047" left in the text by old writers becomes a quote.
    static QString TestoDaBytea(const QString& testoCast);

private:
    Connection& db_;
    int tabellaAperta_ = -1;      // kind of the last lookup; -1 none yet
    bool rigaTrovata_ = false;
    QString corpoTrovato_;
};
