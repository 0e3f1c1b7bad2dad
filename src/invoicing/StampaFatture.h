#pragma once
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "invoicing/CalcoliFattura.h"
#include <QByteArray>
#include <QList>
#include <QString>

class Connection;
class QWidget;

// The printed sales invoice: reads a stored invoice, works out its VAT
// summary by the editor's rule (CalcolaRiepilogoIva), the discount texts and
// the declaration-of-intent line, and prints the stored report
// "fatture_vendita.fr3" as a preview, on the default printer or into a PDF.
// Writes nothing. One object per job.
//
// Datasets: frxDBDatasetFattura, frxDBDatasetRigheFattura, frxDBDatasetClienti,
// frxDBDatasetScadenze, frxDBDatasetContabilita, frxDBDatasetBanche (the
// invoice's bank), frxDBDatasetNostraBanca (the same bank when it is the own
// company's), frxAzienda, frxLoghi.
class TMDStampaFatture {
public:
    explicit TMDStampaFatture(Connection& db);

    // Invoices from one id to another; ids without an invoice are skipped. A
    // single invoice is previewed through the owner's print routine (a
    // TFormKanvatra; the second page shown), several print one job each on
    // the default printer.
    void StampaFatture(QWidget* owner, int idDa, int idA);
    // The same on the listed invoices, in the order given: one alone is
    // previewed, several print one job each on the default printer.
    void StampaFatture(QWidget* owner, const QList<int>& idFatture);
    // The same by number within a year; a single number is previewed only
    // when `anteprima`, else printed.
    void StampaFatturePerNumero(QWidget* owner, int numeroDa, int numeroA, int anno, bool anteprima);
    // Each invoice of the range into "Fatt_<numero>_<anno>.pdf" of the
    // temporary folder; returns the last one's bytes (empty when none).
    QByteArray EsportaFatturaPdf(int idDa, int idA);

    // Reads one invoice and fills datasets and variables; false when no
    // invoice has the id.
    bool Prepara(int idFattura);

    KvaReport& Report() { return report_; }
    const RowSet& RigheStampa() const { return righe_; }
    const RowSet& Contabilita() const { return contabilita_; }
    bool Esente() const { return esente_; }
    const fatture::Riepilogo& Riepilogo() const { return riepilogo_; }

    static inline const QString NomeReport = QStringLiteral("fatture_vendita.fr3");

private:
    void leggiFattura(int idFattura);
    void preparaRiepilogo();
    void preparaRigheStampa();
    void impostaVariabili();
    void caricaModello();
    // One invoice previewed, or each printed on the default printer.
    void stampaElenco(QWidget* owner, const QList<int>& ids, bool anteprima);
    QString fileTemporaneo() const;

    Connection& db_;
    KvaReport report_;
    bool modelloCaricato_ = false;
    fatture::TabellaCodiciIva codici_;
    RowSet testata_, righe_, cliente_, scadenze_, contabilita_, banca_, nostraBanca_;
    QVariant minIdScadenza_;
    bool prevedeQac_ = false;
    bool esente_ = false;
    fatture::Riepilogo riepilogo_;
    std::vector<fatture::RigaImporto> importiRighe_;   // the rows' amounts, read once for summary and rows
    QString testoAggiuntivo_;
};
